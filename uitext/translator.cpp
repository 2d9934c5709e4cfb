/*
 * Translates between the tagged link texts of the UI and SLOElemInfo elements. TextToElemInfo
 * reads "<tag=param", looks the tag up in a table built by the constructor, and the matching
 * reader fills the scratch element m_TmpElem with a game object type, ids, a color and a
 * description; a text that is not a tag becomes plain content. ElemInfoToText works the other way,
 * using a table keyed by game object type to pick a formatter and framing the result in 0xFF
 * bytes. Results are references to member elements or pointers into m_Result, so each call
 * overwrites what an earlier one returned. The remaining methods read item types, slash commands
 * and local date parts, and convert text through m_Pair using m_CodePage.
 */
#include "uitext/translator.h"

#include <algorithm>
#include <ctime>

#include "uitext/text_scan.h"

namespace {

// Ids are written as unsigned values, so -1 becomes "4294967295", which Low32 reads back as -1.
std::string Unsigned(int32_t v) { return std::to_string(static_cast<uint32_t>(v)); }

// Numbers separated by '|' into consecutive ids, kept as their low 32 bits;
// answers how many were read.
int ReadIds(SScan* s, SLOElemInfo* e, int count)
{
    for (int i = 0; i < count; ++i) {
        // The result goes unchecked because a failed Literal marks the scanner as failed, and the
        // following Low32 then fails and ends the loop at i.
        if (i > 0)
            s->Literal('|');
        int32_t v = 0;
        // Example: "5|7" with a count of 4 stores two ids and returns 2. Ids not read keep their
        // values from the reset.
        if (!s->Low32(&v))
            return i;
        e->attr.gameObjIds[i] = v;
    }
    return count;
}

// The rest of a parameter after a '|': at most 255 characters.
std::string Rest(SScan* s)
{
    if (!s->Literal('|'))
        return {};
    // The text after the '|' may itself contain '|'.
    return std::string(s->rest().substr(0, 255));
}

constexpr uint32_t kDefaultColorNum = 0xFF000000u;

} // namespace

SUITranslator::SUITranslator()
{
    m_Formatters = {
        {LOGOT_Countenance, &SUITranslator::FormatCountenance},
        {LOGOT_Group, &SUITranslator::FormatGroup},
        {LOGOT_Item, &SUITranslator::FormatItem},
        {LOGOT_Map, &SUITranslator::FormatMap},
        {LOGOT_Npc, &SUITranslator::FormatNpc},
        {LOGOT_Pos, &SUITranslator::FormatPos},
        {LOGOT_Quest, &SUITranslator::FormatQuest},
        {LOGOT_Skill, &SUITranslator::FormatSkill},
        {LOGOT_Creature, &SUITranslator::FormatCreature},
        {LOGOT_Achvmnt, &SUITranslator::FormatAchvmnt},
        {LOGOT_Title, &SUITranslator::FormatTitle},
        {LOGOT_Mount, &SUITranslator::FormatMount},
        {LOGOT_Power, &SUITranslator::FormatPower},
    };
    // The whole tag read by SReadTag is the lookup key, so "CI" and "I" reach different readers.
    m_TagHandlers = {
        {"CI", &SUITranslator::ReadItem},       {"I", &SUITranslator::ReadItemShort},
        {"G", &SUITranslator::ReadGroup},       {"C", &SUITranslator::ReadCountenance},
        {"M", &SUITranslator::ReadMap},         {"N", &SUITranslator::ReadNpc},
        {"PL", &SUITranslator::ReadPlayer},     {"P", &SUITranslator::ReadPos},
        {"Q", &SUITranslator::ReadQuest},       {"S", &SUITranslator::ReadSkill},
        {"CR", &SUITranslator::ReadCreature},   {"MT", &SUITranslator::ReadMount},
        {"ACH", &SUITranslator::ReadAchvmnt},   {"T", &SUITranslator::ReadTitle},
        {"replay", &SUITranslator::ReadReplay}, {"power", &SUITranslator::ReadPower},
    };
}

SUITranslator* SUITranslator::Instance()
{
    // The instance is created on first use and lasts until the program exits.
    static SUITranslator translator;
    return &translator;
}

void SUITranslator::SetCodePage(const char* name) { m_CodePage = name != nullptr ? name : ""; }

const char16_t* SUITranslator::AnsiToWide(const char* text) { return m_Pair.AnsiToWide(text, m_CodePage.c_str()); }

const char* SUITranslator::WideToAnsi(const char16_t* text, size_t units)
{
    return m_Pair.WideToAnsi(text, units, m_CodePage.c_str());
}

// ------------------------------------------------------------ text to element

SLOElemInfo& SUITranslator::TextToElemInfo(const char* text)
{
    m_TmpElem.Reset();
    // Empty or null input returns the freshly reset element.
    if (text == nullptr || text[0] == '\0')
        return m_TmpElem;
    std::string tag, param;
    // Example: "<Q=12>" gives tag "Q" and param "12". The text must start with '<' or a blank. A
    // tag longer than 255 characters leaves no '=' where one is needed, so the whole text becomes
    // content. A tag-shaped text with an unknown tag returns the reset element without content.
    if (SReadTag(text, 255, 255, &tag, &param)) {
        const auto it = m_TagHandlers.find(tag);
        if (it != m_TagHandlers.end()) {
            m_TmpElem.SetElemType(0);
            (this->*it->second)(param);
        }
        return m_TmpElem;
    }
    m_TmpElem.SetContent(text);
    return m_TmpElem;
}

void SUITranslator::ReadOneInt32(int32_t type, const std::string& p)
{
    m_TmpElem.SetGameObjType(type);
    SScan s(p);
    int64_t v = 0;
    // Values outside the int32 range become 0. For example, "3000000000" stores 0, while
    // ReadOneLow32 would store -1294967296.
    if (s.Decimal(&v))
        m_TmpElem.attr.gameObjIds[0] = v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : 0;
}

void SUITranslator::ReadOneLow32(int32_t type, const std::string& p)
{
    m_TmpElem.SetGameObjType(type);
    SScan s(p);
    ReadIds(&s, &m_TmpElem, 1);
}

void SUITranslator::ReadItem(const std::string& p)
{
    m_TmpElem.SetGameObjType(LOGOT_Item);
    SScan s(p);
    uint32_t color = kDefaultColorNum;
    // The color is taken only after all six ids. If any part is missing, the scanner fails and the
    // color stays at the default, so "1|2|3|4|5|6|255" gives color 255, but "1|2|3" gives the
    // default.
    if (ReadIds(&s, &m_TmpElem, 6) == 6) {
        s.Literal('|');
        s.Low32(&color);
    }
    m_TmpElem.SetColorNum(s.ok() ? color : kDefaultColorNum);
}

void SUITranslator::ReadFourIds(int32_t type, const std::string& p)
{
    m_TmpElem.SetGameObjType(type);
    SScan s(p);
    // When fewer than four ids are present, the rest keep their reset values.
    ReadIds(&s, &m_TmpElem, 4);
}

void SUITranslator::ReadIdAndRest(int32_t type, const std::string& p)
{
    m_TmpElem.SetGameObjType(type);
    SScan s(p);
    // Example: "7|some text" gives id 7 and the description "some text". The description is set
    // only when the id was read.
    if (ReadIds(&s, &m_TmpElem, 1) == 1)
        m_TmpElem.SetDescription(Rest(&s).c_str());
}

void SUITranslator::ReadColoured(int32_t type, const std::string& p)
{
    m_TmpElem.SetGameObjType(type);
    SScan s(p);
    uint32_t color = kDefaultColorNum;
    // Layout is three ids, a color and an optional '|' with a description. When the color cannot
    // be read, it falls back to the default and no description is set.
    if (ReadIds(&s, &m_TmpElem, 3) == 3) {
        s.Literal('|');
        if (s.Low32(&color))
            m_TmpElem.SetDescription(Rest(&s).c_str());
        else
            color = kDefaultColorNum;
    }
    m_TmpElem.SetColorNum(color);
}

void SUITranslator::ReadPower(const std::string& p)
{
    m_TmpElem.SetGameObjType(LOGOT_Power);
    SScan s(p);
    ReadIds(&s, &m_TmpElem, 3);
    // The description is always cleared, even when the parameter carries more text.
    m_TmpElem.SetDescription("");
}

// ------------------------------------------------------------ element to text

std::string SUITranslator::Description(const SLOElemInfo& e)
{
    // The description is converted with its stored length.
    return WideToAnsi(e.description.CStr(), e.description.Length());
}

std::string SUITranslator::FormatId0(const char* name, const SLOElemInfo& e)
{
    return name + Unsigned(e.attr.gameObjIds[0]);
}

std::string SUITranslator::FormatGroup(const SLOElemInfo& e) { return "G=" + Unsigned(e.attr.gameObjIds[0]) + "|" + Description(e); }

// Six ids are each followed by '|', and then the color is written in decimal.
std::string SUITranslator::FormatItem(const SLOElemInfo& e)
{
    std::string t = "CI=";
    for (int i = 0; i < 6; ++i)
        t += Unsigned(e.attr.gameObjIds[i]) + "|";
    return t + std::to_string(e.Get16HexColor());
}

std::string SUITranslator::FormatPos(const SLOElemInfo& e)
{
    std::string t = "P=";
    // Four ids are separated by '|' with no trailing separator.
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            t += '|';
        t += Unsigned(e.attr.gameObjIds[i]);
    }
    return t;
}

// This mirrors ReadColoured's layout: three ids, the color, '|' and then the description.
std::string SUITranslator::FormatColoured(const char* name, const SLOElemInfo& e)
{
    std::string t = name;
    for (int i = 0; i < 3; ++i)
        t += Unsigned(e.attr.gameObjIds[i]) + "|";
    return t + std::to_string(e.Get16HexColor()) + "|" + Description(e);
}

// Three ids are each followed by '|', with no description, which matches ReadPower clearing it.
std::string SUITranslator::FormatPower(const SLOElemInfo& e)
{
    std::string t = "power=";
    for (int i = 0; i < 3; ++i)
        t += Unsigned(e.attr.gameObjIds[i]) + "|";
    return t;
}

const char* SUITranslator::ElemInfoToText(const SLOElemInfo& elem)
{
    const auto it = m_Formatters.find(elem.GetGameObjType());
    if (it != m_Formatters.end()) {
        std::string body = (this->*it->second)(elem);
        // A 0xFF inside the body would end the piece early and let the rest
        // of a player's text pass for a link of its own.
        body.erase(std::remove(body.begin(), body.end(), '\xFF'), body.end());
        m_Result = '\xFF' + body + '\xFF';
    } else if (elem.GetGameObjType() == LOGOT_None) {
        m_Result = WideToAnsi(elem.text.CStr(), elem.text.Length());
    } else {
        m_Result.clear();
    }
    return m_Result.c_str();
}

const char* SUITranslator::GetAnsiContext(const SLOElemInfo& elem)
{
    // GetAnsiContext and GetAnsiDescription share m_Result, so calling either one overwrites the
    // text the other returned.
    m_Result = WideToAnsi(elem.text.CStr(), elem.text.Length());
    return m_Result.c_str();
}

const char* SUITranslator::GetAnsiDescription(const SLOElemInfo& elem)
{
    m_Result = Description(elem);
    return m_Result.c_str();
}

uint16_t SUITranslator::ElemInfoToUIntByIdx(const SLOElemInfo& elem, uint16_t index) const
{
    // An index past the end returns 0.
    return index < elem.text.Length() ? elem.text.At(index) : 0;
}

uint16_t SUITranslator::GetElemInfoUIntCount(const SLOElemInfo& elem) const
{
    // The length is cut to 16 bits, so a length of 70000 reports as 4464.
    return static_cast<uint16_t>(elem.text.Length());
}

SLOElemInfo& SUITranslator::GetTmpElem()
{
    // This is a separate element from m_TmpElem, so it does not overwrite the result of
    // TextToElemInfo.
    m_ScratchElem.ResetForReuse();
    return m_ScratchElem;
}

// ------------------------------------------------------------ small readers

SUITranslator::SItemType& SUITranslator::ParseItemType(const char* text)
{
    // Fields that are not read keep -1. For example, "3|12" gives Genre 3 and Detail 12, and Level
    // stays -1.
    m_ItemType = SItemType{-1, -1, -1, -1};
    SScan s(text != nullptr ? text : "");
    int32_t* fields[4] = {&m_ItemType.Genre, &m_ItemType.Detail, &m_ItemType.Particular, &m_ItemType.Level};
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            s.Literal('|');
        if (!s.Low32(fields[i]))
            break;
    }
    return m_ItemType;
}

int32_t SUITranslator::ParseCommand(const char* text)
{
    const std::string_view t = text != nullptr ? text : "";
    // An over-long text returns 0 before the earlier command and parameter are cleared.
    if (t.size() > 255)
        return 0;
    m_Command.clear();
    m_Param.clear();
    if (t.empty())
        return -1;
    SScan s(t);
    int32_t read = 0;
    // The '/' must be the first character. Only one word of parameter is read: "/say hello world"
    // gives "say" and "hello" and returns 2.
    if (s.Literal('/') && s.Word(255, &m_Command)) {
        ++read;
        if (s.Word(255, &m_Param))
            ++read;
    }
    return read;
}

const char* SUITranslator::GetLeftString(const char* text, const char* separator)
{
    const std::u16string wide = AnsiToWide(text);
    const std::u16string sep = AnsiToWide(separator);
    // Searching the wide form splits on characters rather than on bytes. A separator that is not
    // found keeps the whole text, and an empty separator gives an empty result.
    const size_t at = wide.find(sep);
    // Converted as a text of its own: the named-page conversion reads up to
    // the terminating 0, not up to a given length.
    const std::u16string left = wide.substr(0, at);
    m_Result = WideToAnsi(left.c_str(), left.size());
    return m_Result.c_str();
}

// The result is the length in bytes of the converted text before the match, or -1 when there is no
// match.
int32_t SUITranslator::FindSubStr(const char* text, const char* sub)
{
    std::u16string wide = AnsiToWide(text);
    const std::u16string part = AnsiToWide(sub);
    const size_t at = wide.find(part);
    if (at == std::u16string::npos)
        return -1;
    // The named-page conversion reads up to the terminating 0, so cut there.
    wide.resize(at);
    return static_cast<int32_t>(std::char_traits<char>::length(WideToAnsi(wide.c_str(), at)));
}

namespace {

bool LocalParts(int32_t time, std::tm* out)
{
    // Negative times are rejected, so the date getters return 0 for them. Otherwise the parts
    // follow the local time zone.
    if (time < 0)
        return false;
    const std::time_t t = time;
    return localtime_r(&t, out) != nullptr;
}

} // namespace

int32_t SUITranslator::GetYear(int32_t time) const
{
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets here and in GetMonth.
    return LocalParts(time, &tm) ? tm.tm_year + 1900 : 0;
}

int32_t SUITranslator::GetMonth(int32_t time) const
{
    std::tm tm{};
    return LocalParts(time, &tm) ? tm.tm_mon + 1 : 0;
}

int32_t SUITranslator::GetDay(int32_t time) const
{
    std::tm tm{};
    return LocalParts(time, &tm) ? tm.tm_mday : 0;
}
