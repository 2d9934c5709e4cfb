/*
 * Reads a tooltip description text into a layout element and a list of attribute elements, and
 * writes them back out. ParseTooltip clears the generator, splits the text on "##" into entries,
 * and lets each entry's name choose a target: Layout updates the embedded layout element in place,
 * while FixedAttr and RangeAttr append a newly allocated element to the list. GeneratorFormateStr
 * writes the layout entry and then every listed element into m_Result, so the returned pointer
 * lasts only until the next call. Elements leave the list through DeleteElem, which destroys them,
 * or RemoveElem, which moves them to the detached list; Admit keeps any pointer from being listed
 * twice. One generator lives in a file-level pointer that SGetTooltipGenerator creates and Release
 * clears.
 */
#include "uitext/tooltip.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>

#include "uitext/text_scan.h"

const char* const kTooltipLayoutName = "Layout";
const char* const kTooltipFixedAttrName = "FixedAttr";
const char* const kTooltipRangeAttrName = "RangeAttr";

// ------------------------------------------------------------ elements

int32_t STooltipElement::Release()
{
    // Nothing is counted, so every pointer to the element dangles after this call; Clear and
    // DeleteElem take the pointer out of m_Elems before they release it.
    delete this;
    return 0;
}

// Example for FixedAttr: "3|120|0|15" gives type 3, value 120, pcnt 0 and description id 15.
// "3|120" sets only the type and the value, and pcnt and the id keep their earlier values.
void STooltipElement::ParseAttrFields(const char* value, int32_t* const* fields, int count)
{
    SScan s(value != nullptr ? value : "");
    int64_t type = -1;
    // The type is read as a full 64-bit value, so 4294967295 stays out of range here instead of
    // wrapping to -1 the way the Low32 fields do.
    if (!s.Decimal(&type))
        return;
    if (type >= ZNK_AttrType_None && type < ZNK_AttrType_Num)
        m_nAttrType = static_cast<int32_t>(type);
    // Each field must follow a '|'. At the first field that fails, the scanner stops, and that
    // field, the later fields and the description id all keep their values.
    for (int i = 0; i < count; ++i)
        if (!s.Literal('|') || !s.Low32(fields[i]))
            return;
    // The description id is read only after all `count` fields were read, and it is optional.
    if (s.Literal('|'))
        s.Low32(&m_nDescID);
}

// All fields and the id are always written as signed decimals, for example "FixedAttr=3|120|0|15",
// which ParseAttrFields reads back unchanged.
std::string STooltipElement::GenerateAttrFields(const char* name, const int32_t* const* fields, int count) const
{
    std::string t(name);
    t += '=';
    t += std::to_string(m_nAttrType);
    for (int i = 0; i < count; ++i) {
        t += '|';
        t += std::to_string(*fields[i]);
    }
    t += '|';
    t += std::to_string(m_nDescID);
    return t;
}

void SLayoutElem::Parse(const char* value)
{
    SScan s(value != nullptr ? value : "");
    int32_t height = 0;
    // The height is read as a 32-bit decimal and then cut to 8 bits, so "300|ff" stores 44. The
    // color is read only when the height was read.
    if (s.Low32(&height)) {
        m_nLineExtHeight = static_cast<uint8_t>(height);
        if (s.Literal('|'))
            s.Hex(&m_nColor);
    }
    // The element becomes active even when the value cannot be read, so the begin and end markup
    // are written after any Layout entry.
    m_bActive = 1;
}

std::string SLayoutElem::Generate() const
{
    char buf[64];
    // The color is written as lowercase hexadecimal without leading zeros, for example
    // "Layout=0|ff000000". Hex reads up to 8 digits, so the entry parses back to the same values.
    std::snprintf(buf, sizeof buf, "%s=%u|%" PRIx32, kTooltipLayoutName, static_cast<unsigned>(m_nLineExtHeight),
                  m_nColor);
    return buf;
}

std::string SLayoutElem::GenerateLayoutBegin() const
{
    if (!m_bActive)
        return {};
    char buf[256];
    // The bytes are written in the order bits 16, 8, 0 and then the top byte. For example,
    // 0xFF102030 becomes "c=16,32,48,255".
    std::snprintf(buf, sizeof buf, "<Seg f=wrap le=%d c=%d,%d,%d,%d><Obj>", static_cast<int>(m_nLineExtHeight),
                  static_cast<int>((m_nColor >> 16) & 0xFF), static_cast<int>((m_nColor >> 8) & 0xFF),
                  static_cast<int>(m_nColor & 0xFF), static_cast<int>(m_nColor >> 24));
    return buf;
}

std::string SLayoutElem::GenerateLayoutEnd() const { return m_bActive ? "</Obj></Seg>" : ""; }

// Clear calls this so that each parse starts inactive, with the default color and a height of 0.
void SLayoutElem::Reset()
{
    m_nLineExtHeight = 0;
    m_nColor = 0xFF000000u;
    m_bActive = 0;
}

void SFixedAttrElem::Parse(const char* value)
{
    // The order matches the entry: value and then pcnt, after the type.
    int32_t* const fields[] = {&m_nValue, &m_nPcnt};
    ParseAttrFields(value, fields, 2);
}

std::string SFixedAttrElem::Generate() const
{
    const int32_t* const fields[] = {&m_nValue, &m_nPcnt};
    return GenerateAttrFields(kTooltipFixedAttrName, fields, 2);
}

void SRangeAttrElem::Parse(const char* value)
{
    // Example: "4|10|0|20|0|16" gives type 4, low 10/0, high 20/0 and description id 16.
    int32_t* const fields[] = {&m_nLowValue, &m_nLowPcnt, &m_nHighValue, &m_nHighPcnt};
    ParseAttrFields(value, fields, 4);
}

std::string SRangeAttrElem::Generate() const
{
    const int32_t* const fields[] = {&m_nLowValue, &m_nLowPcnt, &m_nHighValue, &m_nHighPcnt};
    return GenerateAttrFields(kTooltipRangeAttrName, fields, 4);
}

// ------------------------------------------------------------ the generator

namespace {

STooltipGenerator* g_generator = nullptr;

} // namespace

// Trace of "a###b": the first two '#' close "a". The third is held as pending and then kept before
// 'b', so the entries are "a" and "#b". A single trailing '#' is dropped, so "a#" yields "a".
void STooltipGenerator::SplitEntries(const char* text, std::vector<std::string>* entries)
{
    std::string current;
    bool pending = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '#') {
            if (!pending) {
                pending = true;
                continue;
            }
            if (!current.empty())
                entries->push_back(current);
            current.clear();
            pending = false;
            continue;
        }
        if (pending)
            current.push_back('#');
        current.push_back(*p);
        pending = false;
    }
    if (!current.empty())
        entries->push_back(current);
}

namespace {

template <class Elem>
void AppendParsed(std::vector<STooltipElement*>* list, const std::string& value)
{
    // When allocation fails, the entry is skipped without notice. Otherwise the list owns the
    // parsed element.
    Elem* e = new (std::nothrow) Elem();
    if (e == nullptr)
        return;
    e->Parse(value.c_str());
    list->push_back(e);
}

} // namespace

STooltipGenerator* SGetTooltipGenerator()
{
    // After Release clears g_generator, the next call creates a fresh instance.
    if (g_generator == nullptr)
        g_generator = new (std::nothrow) STooltipGenerator();
    return g_generator;
}

STooltipGenerator* STooltipGenerator::Current() { return g_generator; }

STooltipGenerator* STooltipGenerator::Instance() { return SGetTooltipGenerator(); }

// Listed elements are freed by Clear, and detached ones are freed here. m_Layout is a member, so
// it goes with the object. g_generator is cleared only when it points to this instance.
int32_t STooltipGenerator::Release()
{
    Clear();
    for (STooltipElement* e : m_Detached)
        e->Release();
    m_Detached.clear();
    if (g_generator == this)
        g_generator = nullptr;
    delete this;
    return 0;
}

void STooltipGenerator::Clear()
{
    m_Entries.clear();
    // Each element is popped before it is released, so the list never holds a freed pointer. Null
    // entries, which PushBackElem allows, are skipped.
    while (!m_Elems.empty()) {
        STooltipElement* e = m_Elems.back();
        m_Elems.pop_back();
        if (e != nullptr)
            e->Release();
    }
    m_Layout.Reset();
}

// Example: "FixedAttr=3|120|0|15" gives the name "FixedAttr" and the value "3|120|0|15". Because
// blanks count as separators, a name cannot contain one. An entry with no separator, with nothing
// after the separators or with an unknown name is ignored.
void STooltipGenerator::ReadEntry(const std::string& entry)
{
    // The name, one or more separators ('=' or blanks), the value up to the
    // end of the entry.
    SScan s(entry);
    std::string name;
    if (!s.RunNot("= \t", entry.size(), &name) || !s.SkipSome("= \t"))
        return;
    // Only the first 255 characters of the value are passed on.
    const std::string value(s.rest().substr(0, 255));
    if (value.empty())
        return;
    name.resize(std::min<size_t>(name.size(), 255));
    if (name == kTooltipLayoutName)
        m_Layout.Parse(value.c_str());
    else if (name == kTooltipFixedAttrName)
        AppendParsed<SFixedAttrElem>(&m_Elems, value);
    else if (name == kTooltipRangeAttrName)
        AppendParsed<SRangeAttrElem>(&m_Elems, value);
}

void STooltipGenerator::ParseTooltip(const char* text)
{
    // Clearing first releases earlier elements and resets the layout, so the layout is active only
    // when this text has a Layout entry. m_Entries serves only as scratch space.
    Clear();
    SplitEntries(text != nullptr ? text : "", &m_Entries);
    for (const std::string& entry : m_Entries)
        ReadEntry(entry);
    m_Entries.clear();
}

const char* STooltipGenerator::GeneratorFormateStr()
{
    // The layout entry is always written, even when the element is inactive. The output starts
    // with "##", and each entry ends with "##".
    m_Result = "##" + m_Layout.Generate() + "##";
    for (const STooltipElement* e : m_Elems)
        if (e != nullptr)
            m_Result += e->Generate() + "##";
    return m_Result.c_str();
}

STooltipElement* STooltipGenerator::GetElem(uint32_t index) const
{
    // This also returns null for a null entry in the list.
    return index < m_Elems.size() ? m_Elems[index] : nullptr;
}

bool STooltipGenerator::Holds(const STooltipElement* elem, int32_t elemType) const
{
    if (elem == nullptr)
        return false;
    // Elements are compared by address only. The layout element always counts as held.
    const bool held = elem == &m_Layout || std::find(m_Elems.begin(), m_Elems.end(), elem) != m_Elems.end() ||
                      std::find(m_Detached.begin(), m_Detached.end(), elem) != m_Detached.end();
    return held && (elemType == ZNK_ElemType_None || elem->GetElemType() == elemType);
}

bool STooltipGenerator::Admit(STooltipElement* elem)
{
    // A null pointer is admitted, so the list can hold null entries.
    if (elem == nullptr)
        return true;
    if (elem == &m_Layout || std::find(m_Elems.begin(), m_Elems.end(), elem) != m_Elems.end())
        return false;
    const auto it = std::find(m_Detached.begin(), m_Detached.end(), elem);
    // Taking the element off the detached list keeps Release from freeing it a second time. An
    // element the generator never saw is admitted and from then on is owned by it.
    if (it != m_Detached.end())
        m_Detached.erase(it);
    return true;
}

void STooltipGenerator::PushBackElem(STooltipElement* elem)
{
    if (Admit(elem))
        m_Elems.push_back(elem);
}

void STooltipGenerator::InsertElem(uint32_t index, STooltipElement* elem)
{
    // An index equal to the size appends the element. A larger index is ignored.
    if (index > m_Elems.size() || !Admit(elem))
        return;
    m_Elems.insert(m_Elems.begin() + index, elem);
}

STooltipElement* STooltipGenerator::RemoveElem(uint32_t index)
{
    if (index >= m_Elems.size())
        return nullptr;
    STooltipElement* e = m_Elems[index];
    m_Elems.erase(m_Elems.begin() + index);
    // The generator still frees the element at Release unless it is put back into the list.
    if (e != nullptr)
        m_Detached.push_back(e);
    return e;
}

void STooltipGenerator::DeleteElem(uint32_t index)
{
    if (index >= m_Elems.size())
        return;
    STooltipElement* e = m_Elems[index];
    m_Elems.erase(m_Elems.begin() + index);
    // The element is destroyed at once, so any pointer a caller kept to it dangles.
    if (e != nullptr)
        e->Release();
}
