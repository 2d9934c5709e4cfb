#include "config/text_filter.h"
#include "config/cfg_note.h"

#include "config/cfg_list.h"
#include "config/cfg_startup.h"
#include "pak/data_fault.h"
#include "sys/last_error.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <cstdio>
#include <memory>
#include <new>

#include "pak/tab_file.h"
#include "pak/pakfile.h"

namespace {

inline unsigned char FoldByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The compared form of a word: letters of one-byte characters lowered, the
// two bytes of a two-byte character kept as they are. A trail byte may lie
// in A..Z (0x41..0x5A) too, but lowering it would name another character:
// the word for one character would then match a different one.
std::string FoldWord(const char* word, size_t length)
{
    std::string out(word, length);
    for (size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 0x80)
            ++i;  // the trail byte stays
        else
            out[i] = static_cast<char>(FoldByte(c));
    }
    return out;
}

// True when the text at `t` holds the folded word. `t` is a character start
// with at least `length` bytes after it. Both sides are walked by the word's
// characters: as long as the bytes agree, a lead byte in the word is a lead
// byte in the text, so the trail bytes line up and are compared exactly.
bool EqualsFolded(const unsigned char* t, const unsigned char* w, size_t length)
{
    size_t j = 0;
    while (j < length) {
        if (w[j] >= 0x80) {
            if (t[j] != w[j])
                return false;
            if (j + 1 < length && t[j + 1] != w[j + 1])
                return false;
            j += 2;
        } else {
            if (FoldByte(t[j]) != w[j])
                return false;
            ++j;
        }
    }
    return true;
}

// The search over `length` bytes of text (no terminator needed). It looks
// at the whole text, not only at 255 bytes from where a search starts: a
// filter that lets a word through because it stands past byte 255 gives a
// wrong answer, and the text is already bounded by its caller.
const char* FindFolded(const char* text, size_t length, const std::string& folded)
{
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const auto* w = reinterpret_cast<const unsigned char*>(folded.data());
    const size_t wordLen = folded.size();
    const unsigned char first = wordLen ? w[0] : 0;
    size_t i = 0;
    while (i < length) {
        const bool twoByte = t[i] >= 0x80;
        const size_t compare = (twoByte && wordLen < 2) ? 2 : wordLen;
        if (length - i < compare)
            return nullptr;
        // A one-byte word is never compared with a two-byte character.
        if (compare <= wordLen) {
            if (wordLen == 0)
                return text + i;
            if ((first >= 0x80 ? t[i] : FoldByte(t[i])) == first && EqualsFolded(t + i, w, wordLen))
                return text + i;
        }
        i += twoByte ? 2 : 1;
    }
    return nullptr;
}

// Where each character of a text starts, grouped by the character's first
// byte (letters of one-byte characters folded), each group in text order.
// A word search then visits only the characters that can begin the word
// instead of walking the whole text once per word.
class TextIndex {
public:
    void Build(const char* text, size_t length)
    {
        const auto* t = reinterpret_cast<const unsigned char*>(text);
        uint32_t count[257] = {};
        for (size_t i = 0; i < length; i += t[i] >= 0x80 ? 2 : 1)
            ++count[Key(t[i]) + 1];
        for (int k = 1; k <= 256; ++k)
            count[k] += count[k - 1];
        std::memcpy(m_start, count, sizeof m_start);
        m_pos.resize(count[256]);
        for (size_t i = 0; i < length; i += t[i] >= 0x80 ? 2 : 1)
            m_pos[count[Key(t[i])]++] = uint32_t(i);
        m_length = length;
    }

    // The same search as FindFolded over the indexed text, from the
    // character start `from` on.
    const char* Find(const char* text, const std::string& folded, size_t from = 0) const
    {
        const auto* t = reinterpret_cast<const unsigned char*>(text);
        const auto* w = reinterpret_cast<const unsigned char*>(folded.data());
        const size_t wordLen = folded.size();
        if (wordLen == 0)
            return from <= m_length ? FindFolded(text + from, m_length - from, folded) : nullptr;
        const uint32_t* begin = m_pos.data() + m_start[w[0]];
        const uint32_t* end = m_pos.data() + m_start[w[0] + 1];
        if (from)
            begin = std::lower_bound(begin, end, uint32_t(from));
        for (const uint32_t* p = begin; p != end; ++p) {
            const size_t i = *p;
            // A one-byte word is never compared with a two-byte character.
            if (t[i] >= 0x80 && wordLen < 2)
                continue;
            // Later characters have even fewer bytes left.
            if (m_length - i < wordLen)
                return nullptr;
            if (EqualsFolded(t + i, w, wordLen))
                return text + i;
        }
        return nullptr;
    }

private:
    static unsigned Key(unsigned char c) { return c >= 0x80 ? c : FoldByte(c); }

    uint32_t m_start[257] = {};
    std::vector<uint32_t> m_pos;
    size_t m_length = 0;
};

} // namespace

STextFilterCreator gTextFilterCreator;
SNameGenAttrCreator gNameGenCreators[kNameGenCount];

ILogicCfg* STextFilterCreator::Create()
{
    return new (std::nothrow) STextFilter();
}

bool STextFilter::Parse(ILogicCfg* previous)
{
    if (LoadFile(kTextFilterPath))
        return true;
    return NoteFailure(SCannotReadNote(kTextFilterPath, SDescribeReadError(plat::GetLastError()).c_str()));
}

STextFilter::~STextFilter()
{
    for (auto& list : m_lists) {
        for (ITinyRegexp* p : list.patterns)
            p->Release();
        list.patterns.clear();
    }
}

bool STextFilter::AddEntry(int type, const char* text, int list)
{
    if (static_cast<unsigned>(list) >= kFilterListCount)
        return false;
    if (!text)
        text = "";
    const std::string entry(text, strnlen(text, kFilterMaxEntry));
    SFilterList& l = m_lists[list];
    if (type < 1) {
        auto bucket = static_cast<unsigned char>(entry.empty() ? 0 : entry[0]);
        l.buckets[bucket].push_back(SFilterWord{entry, FoldWord(entry.data(), entry.size())});
        ++l.nWordCount;
        return true;
    }
    ITinyRegexp* re = SCreateTinyRegexp(entry.c_str(), type == 1);
    if (!re)
        return false;
    l.patterns.push_back(re);
    return true;
}

void STextFilter::FinishLoading()
{
    for (auto& list : m_lists) {
        for (auto& bucket : list.buckets) {
            std::stable_sort(bucket.begin(), bucket.end(), [](const SFilterWord& a, const SFilterWord& b) {
                return a.text.size() > b.text.size();
            });
        }
    }
}

void STextFilter::AddEntries(const STabCtrl& tab)
{
    const int rows = tab.GetRowCount();
    for (int row = 3; row <= rows; ++row) {
        const char* cell = "";
        const int type = tab.GetCell(row, 1, &cell) ? ParseDecimalInt(cell) : 0;
        const char* text = "";
        if (!tab.GetCell(row, 2, &text))
            text = "";
        cell = "";
        const int list = tab.GetCell(row, 3, &cell) ? ParseDecimalInt(cell) : 0;
        AddEntry(type, text, list);
    }
    FinishLoading();
}

bool STextFilter::LoadFile(const char* path)
{
    STabFile tab;
    if (!path || !tab.Load(path))
        return false;
    AddEntries(tab);
    return true;
}

int STextFilter::IsTextAllowed(const char* text, STextFilter* filter, int list)
{
    if (!text || !*text)
        return 1;
    if (static_cast<unsigned>(list) >= kFilterListCount || !filter)
        return 0;
    char copy[kFilterMaxTested + 1];
    const size_t length = strnlen(text, kFilterMaxTested);
    std::memcpy(copy, text, length);
    copy[length] = '\0';

    const SFilterList& l = filter->m_lists[list];
    auto wordsPass = [&]() {
        TextIndex index;
        index.Build(copy, length);
        bool seen[256] = {};
        for (size_t i = 0; i < length; ++i) {
            auto b = static_cast<unsigned char>(copy[i]);
            if (seen[b])
                continue;
            for (const SFilterWord& w : l.buckets[b]) {
                if (index.Find(copy, w.folded))
                    return false;
            }
            seen[b] = true;
        }
        return true;
    };
    auto patternsPass = [&]() {
        for (ITinyRegexp* p : l.patterns) {
            if (p->Match(copy))
                return false;
        }
        return true;
    };
    // The cheaper test first.
    const bool ok = l.patterns.size() >= static_cast<size_t>(std::max(l.nWordCount, 0))
                        ? (wordsPass() && patternsPass())
                        : (patternsPass() && wordsPass());
    return ok ? 1 : 0;
}

const char* SFindFilterWord(const char* text, const char* word)
{
    if (!text || !word)
        return nullptr;
    return FindFolded(text, std::strlen(text), FoldWord(word, std::strlen(word)));
}

int SFilterText(char* text, STextFilter* filter, char fill)
{
    if (!text || !*text || !filter)
        return 0;
    int flags = 0;
    bool seen[256] = {};
    size_t length = std::strlen(text);
    const SFilterList& general = filter->List(0);
    const SFilterList& watch = filter->List(2);
    // With a one-byte fill, masking turns whole characters into one-byte
    // ones and leaves the characters after the mask where they were, so an
    // index rebuilt after each mask walks the text as a search from the end
    // of the mask would. Any other fill is searched the plain way.
    const bool indexed = static_cast<unsigned char>(fill) - 1u < 0x7Fu;
    TextIndex index;
    if (indexed)
        index.Build(text, length);
    auto find = [&](const std::string& folded, size_t from) -> const char* {
        if (indexed)
            return index.Find(text, folded, from);
        return from < length ? FindFolded(text + from, length - from, folded) : nullptr;
    };
    // The walk sees the bytes that masking has changed. The text keeps the
    // length it came with: a fill of 0 writes NULs into it, and the callers
    // hand the whole masked text on, so the words after such a mask are
    // masked and watched as well instead of staying readable behind it.
    for (size_t pos = 0; pos < length; ++pos) {
        auto b = static_cast<unsigned char>(text[pos]);
        if (seen[b])
            continue;
        if (!(flags & 1)) {
            for (const SFilterWord& w : watch.buckets[b]) {
                if (find(w.folded, 0)) {
                    flags |= 1;
                    break;
                }
            }
        }
        for (const SFilterWord& w : general.buckets[b]) {
            const size_t wordLen = w.folded.size();
            if (wordLen == 0)
                continue;
            size_t from = 0;
            for (int masked = 0; masked < kFilterMaxMasksPerWord && from < length; ++masked) {
                const char* hit = find(w.folded, from);
                if (!hit)
                    break;
                const size_t at = size_t(hit - text);
                std::memset(text + at, static_cast<unsigned char>(fill), wordLen);
                from = at + wordLen;
                if (indexed)
                    index.Build(text, length);
            }
        }
        seen[b] = true;
    }
    return flags;
}

int SIsValidNameWith(const char* name, STextFilter* filter)
{
    if (!name || !*name)
        return 0;
    return STextFilter::IsTextAllowed(name, filter, 1) && STextFilter::IsTextAllowed(name, filter, 0) ? 1 : 0;
}

STextFilter* SGetTextFilter() { return dynamic_cast<STextFilter*>(SGetFixedCfg(SCfgSlotOf(kTextFilterName))); }

int SIsTextAllowed(const char* text, int list)
{
    if (text == nullptr || *text == 0)
        return 1;
    return STextFilter::IsTextAllowed(text, SGetTextFilter(), list);
}

int SIsValidName(const char* name) { return SIsValidNameWith(name, SGetTextFilter()); }

SNameGenAttrCreator::SNameGenAttrCreator() : STabCreatorOf<SNameGenCfg>("")
{
    AddStrColumn("namgen_keyword");
}

const SCfgFamilyDesc kNameGenFamily = {kNameGenNameForm, kNameGenPathForm, 1, kNameGenCount, 0,
                                       ECfgFamilyRule::kOpens, -1, true};

bool SRegisterNameGenCfgs(ILogicCfgMgr* mgr) { return SRegisterCfgFamily(mgr, kNameGenFamily, gNameGenCreators); }
