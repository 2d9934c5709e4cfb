/*
 * Turns one UI label into an SUILableInfo record. ParseText resets the record's data and type,
 * splits the label into tag and parameter with SReadTag, looks the tag up in the map that the
 * singleton's constructor fills once, and hands the parameter to that tag's parser object. The
 * decimal-only kinds share SUIParseDecimals with a type and a field count. M reads two decimals
 * and a word, PL keeps the parameter whole, and S, CT and URL go through SUIParseWideText, which
 * splits the text in UTF-16. The parsers are const globals, so the map holds pointers it does not
 * own, and every call writes into the same record.
 */
#include "uitext/label_parser.h"

#include "uitext/code_page.h"
#include "uitext/text_scan.h"

uint32_t SUILableInfo::GetDataAsUInt(int32_t index) const { return index >= 0 && index <= 5 ? m_Data[index] : 0; }

int32_t SUILableInfo::GetDataAsInt(int32_t index) const
{
    // The 32 stored bits are reinterpreted, so a stored 0xFFFFFFFF also reads back as -1, the same
    // as an out-of-range index.
    return index >= 0 && index <= 5 ? static_cast<int32_t>(m_Data[index]) : -1;
}

namespace {

// Decimals separated by '|' into values 0, 1, ...; reading stops at the first
// field that cannot be read. Each value keeps the 32 bits of the number.
void ReadDecimals(SScan* s, SUILableInfo* info, int count)
{
    for (int i = 0; i < count; ++i) {
        // The separator is read only before the second and later fields, and its result is not
        // checked.
        if (i > 0)
            s->Literal('|');
        // Fields after the one that fails keep their earlier value; ParseText zeroes all six
        // before dispatch, so they read 0.
        if (!s->Low32(&info->m_Data[i]))
            return;
    }
}

// The labels of decimals only.
class SUIParseDecimals : public SUILableParseFunc {
public:
    // m_count is the number of leading m_Data values filled and must stay within the six slots;
    // the subclasses use 1, 4 and 6.
    SUIParseDecimals(const char* tag, int32_t type, int count) : SUILableParseFunc(tag), m_type(type), m_count(count) {}
    void Parse(SUILableInfo* info, const char* param, const char*) const override
    {
        info->m_Type = m_type;
        SScan s(param);
        ReadDecimals(&s, info, m_count);
    }

private:
    int32_t m_type;
    int m_count;
};

class SUIParseCountenance : public SUIParseDecimals {
public:
    SUIParseCountenance() : SUIParseDecimals("C", SLT_Countenance, 1) {}
};
class SUIParseItem : public SUIParseDecimals {
public:
    SUIParseItem() : SUIParseDecimals("I", SLT_Item, 6) {}
};
class SUIParseNpc : public SUIParseDecimals {
public:
    SUIParseNpc() : SUIParseDecimals("N", SLT_Npc, 1) {}
};
class SUIParsePosition : public SUIParseDecimals {
public:
    SUIParsePosition() : SUIParseDecimals("P", SLT_Position, 4) {}
};
class SUIParseQuest : public SUIParseDecimals {
public:
    SUIParseQuest() : SUIParseDecimals("Q", SLT_Quest, 1) {}
};
class SUIParseScript : public SUIParseDecimals {
public:
    // Tags are matched whole by the std::map lookup, so SC and SND do not collide with S.
    SUIParseScript() : SUIParseDecimals("SC", SLT_Script, 6) {}
};
class SUIParseSound : public SUIParseDecimals {
public:
    SUIParseSound() : SUIParseDecimals("SND", SLT_Sound, 1) {}
};

class SUIParseMap : public SUILableParseFunc {
public:
    SUIParseMap() : SUILableParseFunc("M") {}
    void Parse(SUILableInfo* info, const char* param, const char*) const override
    {
        info->m_Type = SLT_Map;
        SScan s(param);
        // If the decimals stop early, the '|' and the word are still read from wherever the scan
        // stopped; 511 is passed as the word's limit.
        ReadDecimals(&s, info, 2);
        std::string word;
        s.Literal('|');
        s.Word(511, &word);
        info->m_Content = word;
    }
};

class SUIParsePlayer : public SUILableParseFunc {
public:
    SUIParsePlayer() : SUILableParseFunc("PL") {}
    void Parse(SUILableInfo* info, const char* param, const char*) const override
    {
        info->m_Type = SLT_Player;
        // The whole parameter is stored unsplit, and all six data values stay 0.
        info->m_Content = param;
    }
};

// The labels whose text part may hold double-byte characters: the parameter
// is split on wide characters, so a trail byte equal to '|' stays inside its
// character.
class SUIParseWideText : public SUILableParseFunc {
public:
    using SUILableParseFunc::SUILableParseFunc;
    void Parse(SUILableInfo* info, const char* param, const char* codePage) const override
    {
        info->m_Type = Type();
        const std::u16string wide = SAnsiToWide(param, codePage);
        SWideScan s(wide);
        std::u16string text;
        // Only when a text part up to the first '|' can be read (1023 is passed as its limit) are
        // the separator, the blanks and the numbers read.
        if (s.RunNot(u"|", 1023, &text)) {
            s.SkipSome(u"| ");
            ReadNumbers(&s, info);
        }
        // The text is converted back in the same code page even when it is empty; c_str() supplies
        // the terminating 0 that a named page converts up to.
        info->m_Content = SWideToAnsi(text.c_str(), text.size(), codePage);
    }

protected:
    // Each subclass supplies its label type and its own number format through these two hooks.
    virtual int32_t Type() const = 0;
    virtual void ReadNumbers(SWideScan* s, SUILableInfo* info) const = 0;
};

class SUIParseSkill : public SUIParseWideText {
public:
    SUIParseSkill() : SUIParseWideText("S") {}

protected:
    int32_t Type() const override { return SLT_Skill; }
    void ReadNumbers(SWideScan* s, SUILableInfo* info) const override
    {
        // The && chain stops at the first failing step, so the second value is read only after the
        // first number and a '|' were; a value left unread stays 0.
        s->Low32(&info->m_Data[0]) && s->Literal(u'|') && s->Low32(&info->m_Data[1]);
    }
};

class SUIParseColorText : public SUIParseWideText {
public:
    SUIParseColorText() : SUIParseWideText("CT") {}

protected:
    int32_t Type() const override { return SLT_ColorText; }
    void ReadNumbers(SWideScan* s, SUILableInfo* info) const override
    {
        // The colour is read in hexadecimal and the second value in decimal.
        s->Hex(&info->m_Data[0]) && s->Literal(u'|') && s->Low32(&info->m_Data[1]);
    }
};

class SUIParseURL : public SUIParseWideText {
public:
    SUIParseURL() : SUIParseWideText("URL") {}

protected:
    int32_t Type() const override { return SLT_URL; }
    void ReadNumbers(SWideScan* s, SUILableInfo* info) const override
    {
        // Both values are read in hexadecimal.
        s->Hex(&info->m_Data[0]) && s->Literal(u'|') && s->Hex(&info->m_Data[1]);
    }
};

// The twelve parsers, built at program start.
const SUIParseCountenance g_parseCountenance;
const SUIParseItem g_parseItem;
const SUIParseMap g_parseMap;
const SUIParseNpc g_parseNpc;
const SUIParsePlayer g_parsePlayer;
const SUIParsePosition g_parsePosition;
const SUIParseQuest g_parseQuest;
const SUIParseScript g_parseScript;
const SUIParseSkill g_parseSkill;
const SUIParseSound g_parseSound;
const SUIParseColorText g_parseColorText;
const SUIParseURL g_parseURL;

} // namespace

SUILableParser::SUILableParser()
{
    // Each parser is keyed by its own Tag(); if a tag were repeated, operator[] would keep the
    // last parser.
    for (const SUILableParseFunc* p : std::initializer_list<const SUILableParseFunc*>{
             &g_parseCountenance, &g_parseItem, &g_parseMap, &g_parseNpc, &g_parsePlayer, &g_parsePosition,
             &g_parseQuest, &g_parseScript, &g_parseSkill, &g_parseSound, &g_parseColorText, &g_parseURL})
        m_Parsers[p->Tag()] = p;
}

SUILableParser* SUILableParser::Instance()
{
    // Built on the first call and shared by every caller afterwards.
    static SUILableParser parser;
    return &parser;
}

SUILableInfo* SUILableParser::ParseText(const char* label, const char* codePage)
{
    for (uint32_t& v : m_Info.m_Data)
        v = 0;
    m_Info.m_Type = SLT_None;
    std::string tag, param;
    // A null label is read as the empty text; 255 and 1023 are the limits passed for the tag and
    // the parameter.
    if (!SReadTag(label != nullptr ? label : "", 255, 1023, &tag, &param))
        return &m_Info;
    const auto it = m_Parsers.find(tag);
    if (it == m_Parsers.end())
        return &m_Info;
    // A null code page becomes the empty name, which means the ANSI code page.
    it->second->Parse(&m_Info, param.c_str(), codePage != nullptr ? codePage : "");
    return &m_Info;
}
