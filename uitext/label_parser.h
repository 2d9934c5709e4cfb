#pragma once
// The label parser: reads one label of the UI's texts ('<' tag '='
// parameters '>', an item, a map position, a quest, a skill, a coloured
// text...) into a small record that the scripts read. One parser object per
// tag does the work; the single SUILableParser dispatches by tag.
#include <cstdint>
#include <map>
#include <string>

// Label types.
enum SUILableType : int32_t {
    SLT_None = -1,
    SLT_Countenance = 0,
    SLT_Item = 1,
    SLT_Map = 2,
    SLT_Npc = 3,
    SLT_Player = 4,
    SLT_Position = 5,
    SLT_Quest = 6,
    SLT_Script = 7,
    SLT_Skill = 8,
    SLT_Sound = 9,
    SLT_ColorText = 10,
    SLT_URL = 11,
    SLT_Num = 12,
};

// The result of one parse: six data values, the type and the text part.
struct SUILableInfo {
    uint32_t m_Data[6] = {};
    int32_t m_Type = SLT_None;
    std::string m_Content;

    // The value at the index as unsigned; 0 outside 0..5.
    uint32_t GetDataAsUInt(int32_t index) const;
    // The value at the index as signed; -1 outside 0..5.
    int32_t GetDataAsInt(int32_t index) const;
};

// One label kind: fills the record from the label's parameter.
class SUILableParseFunc {
public:
    explicit SUILableParseFunc(const char* tag) : m_Tag(tag) {}
    virtual ~SUILableParseFunc() = default;
    const std::string& Tag() const { return m_Tag; }
    virtual void Parse(SUILableInfo* info, const char* param, const char* codePage) const = 0;

private:
    std::string m_Tag;
};

class SUILableParser {
public:
    static SUILableParser* Instance();

    // Parses one label; the record is the parser's own and the next call
    // overwrites it. The code page (empty: the ANSI page) is the one the
    // labels with a text part are split in.
    SUILableInfo* ParseText(const char* label, const char* codePage);

private:
    SUILableParser();
    SUILableInfo m_Info;
    std::map<std::string, const SUILableParseFunc*> m_Parsers;
};
