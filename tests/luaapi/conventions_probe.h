#pragma once
// A small bound class for the binding conventions: every kind of argument,
// result, variable, an overload and an array of records.
#include <cstdint>
#include <cstring>

struct SConvRecord {
    int Score = 0;
    int Rank = 0;
};

class SConvOther {
public:
    int Tag = 99;
    int Extra[8] = {};
};

class SConvProbe {
public:
    int GetLevel() const { return m_nLevel; }
    int SetLevel(int level) { m_nLevel = level; return level; }
    unsigned int TakeUInt(unsigned int value) { m_uLast = value; return value; }
    unsigned int GetAllOnes() { return 0xffffffffu; }
    int TakeBool(int value) { m_nLastBool = value; return value != 0 ? 1 : 0; }
    int Optional(int a, int b = 7) { m_nLastB = b; return a + b; }
    // Two signatures under one name: the one declared second is tried first.
    int Pick(int a) { m_nPicked = 1; return a; }
    int Pick(const char* text, int b) { m_nPicked = 2; return static_cast<int>(std::strlen(text)) + b; }
    SConvProbe* Nothing() { return nullptr; }

    int m_nValue = 0;
    unsigned int m_uFlags = 0;
    char Name[32] = "probe";
    SConvRecord PlayerInfo[5];

    int m_nLevel = 3;
    unsigned int m_uLast = 0;
    int m_nLastBool = -1;
    int m_nLastB = 0;
    int m_nPicked = 0;
};

// The probe as a const object.
const SConvProbe* GetConstProbe();

int tolua_zk_test_conventions_open(struct lua_State* L);
