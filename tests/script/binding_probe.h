/*
 * Each Take method stores its argument in a matching last field and returns a value, so a test
 * sees what the binding passed in and what came back. TakeText returns the length and stores null
 * as "<null>" with textWasNull set. m_nValue is a plain field for member access.
 */
#pragma once
#include <cstdint>
#include <string>

// A small bound class that exercises what the generated bindings convert.
class SBindingProbe {
public:
    int TakeInt(int value) { lastInt = value; return value; }
    unsigned int TakeUInt(unsigned int value) { lastUInt = value; return value; }
    float TakeFloat(float value) { lastFloat = value; return value; }
    int TakeBool(int value) { lastBool = value != 0; return value; }
    int TakeText(const char* text)
    {
        textWasNull = text == nullptr;
        lastText = text ? text : "<null>";
        return static_cast<int>(lastText.size());
    }
    int m_nValue = 0;

    int lastInt = 0;
    unsigned int lastUInt = 0;
    float lastFloat = 0;
    bool lastBool = false;
    bool textWasNull = false;
    std::string lastText;
};

int tolua_zk_test_binding_open(struct lua_State* L);
