#include "config/text_filter.h"

#include <algorithm>
#include <cstring>

namespace {

inline unsigned char FoldByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The compared form of a word: letters of one-byte characters lowered, the
// two bytes of a two-byte character kept as they are.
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

// The search over `length` bytes of text (no terminator needed).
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

} // namespace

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
        bool seen[256] = {};
        for (size_t i = 0; i < length; ++i) {
            auto b = static_cast<unsigned char>(copy[i]);
            if (seen[b])
                continue;
            for (const SFilterWord& w : l.buckets[b]) {
                if (FindFolded(copy, length, w.folded))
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
    // The walk sees the bytes that masking has changed.
    for (size_t pos = 0; pos < length; ++pos) {
        auto b = static_cast<unsigned char>(text[pos]);
        if (seen[b])
            continue;
        if (!(flags & 1)) {
            for (const SFilterWord& w : watch.buckets[b]) {
                if (FindFolded(text, length, w.folded)) {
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
                const char* hit = FindFolded(text + from, length - from, w.folded);
                if (!hit)
                    break;
                const size_t at = size_t(hit - text);
                std::memset(text + at, static_cast<unsigned char>(fill), wordLen);
                from = at + wordLen;
                if (fill == '\0')
                    length = at;  // the text now ends at the first masked byte
            }
        }
        seen[b] = true;
    }
    return flags;
}
