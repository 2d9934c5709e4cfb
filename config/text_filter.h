#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/tiny_regexp.h"
#include "config/cfg_family.h"
#include "config/logic_cfg.h"
#include "config/string_tables.h"

// The text filter: decides whether a text that a player typed may be used
// and masks banned words in texts shown to others.
//
// Texts are 8-bit texts in the system's double-byte code page: a byte of
// 0x80 or above starts a two-byte character, whose second byte may look like
// an ASCII letter. Word searches step over two-byte characters as a whole and
// ignore the case of the letters A to Z in one-byte characters only.
//
// Three lists:
//   0  the general list: every tested text must pass it; SFilterText masks
//      its words;
//   1  the extra list for names (tested before list 0);
//   2  the watch list: never masked, never refusing; SFilterText reports
//      whether a text holds one of its words.

class STabCtrl;

// The filter file: a tab-separated text, lines 1 and 2 headers, then one
// entry a line: type, word or expression, list.
constexpr const char* kTextFilterPath = "./settings/chat/textfilter.txt";

constexpr int kFilterListCount = 3;
// Longest word or expression kept from the file, in bytes.
constexpr size_t kFilterMaxEntry = 255;
// Longest text that IsTextAllowed tests, in bytes.
constexpr size_t kFilterMaxTested = 1023;
// At most this many occurrences of one word are masked per SFilterText call.
constexpr int kFilterMaxMasksPerWord = 10;

// One word of a list: as written in the file, and in the form the search
// compares with (letters of one-byte characters in lower case).
struct SFilterWord {
    std::string text;
    std::string folded;
};

struct SFilterList {
    // Compiled expressions in file order, one reference each.
    std::vector<ITinyRegexp*> patterns;
    // Words by the unsigned value of their first byte, longest first once
    // loading has finished.
    std::vector<SFilterWord> buckets[256];
    int32_t nWordCount = 0;
};

constexpr const char* kTextFilterName = "TextFilter";

// One loaded version of the filter, registered as "TextFilter". It reads its
// file itself in Parse (ReadFile does nothing) and never changes after that.
class STextFilter : public SZenkarObject<ILogicCfg> {
public:
    STextFilter() = default;
    STextFilter(const STextFilter&) = delete;
    STextFilter& operator=(const STextFilter&) = delete;

    // Reads the filter file into this (empty) version; false when the file
    // cannot be read. A previous version is not looked at.
    bool Parse(ILogicCfg* previous) override;
    uint32_t GetMemSize() override { return 0; }

    // Adds one entry of the filter file. Type below 1: a plain word; 1: an
    // expression matched as written; 2 and above: an expression matched
    // without regard to letter case. A list outside 0..2 or an expression
    // that does not compile adds nothing (false). Texts are cut to 255 bytes.
    bool AddEntry(int type, const char* text, int list);
    // Sorts every bucket longest word first; run after the last AddEntry.
    void FinishLoading();
    // Adds the entries of lines 3 onwards of a filter file (an empty or
    // missing type or list cell reads 0), then FinishLoading.
    void AddEntries(const STabCtrl& tab);
    // Reads the filter file; false when it cannot be read.
    bool LoadFile(const char* path = kTextFilterPath);

    // 1 when the text is null or empty; 0 for a list number outside 0..2 or
    // without a filter; otherwise 1 when the first 1,023 bytes of the text
    // hold no word of the list (a word is looked for only when its exact
    // first byte occurs in the text) and match none of its patterns.
    static int IsTextAllowed(const char* text, STextFilter* filter, int list);

    const SFilterList& List(int n) const { return m_lists[n]; }

protected:
    ~STextFilter() override;

private:
    SFilterList m_lists[kFilterListCount];
};

class STextFilterCreator : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override;
};
extern STextFilterCreator gTextFilterCreator;

// 1 when the name is not empty and passes list 1 and then list 0 of the
// filter (the current "TextFilter" version); 0 otherwise.
int SIsValidNameWith(const char* name, STextFilter* filter);

// The "TextFilter" version the client core's reader block sees; null
// before the block is filled.
STextFilter* SGetTextFilter();
// 1 for a null or empty text; otherwise STextFilter::IsTextAllowed with the
// current filter (0 without one).
int SIsTextAllowed(const char* text, int list);
// SIsValidNameWith on the current filter.
int SIsValidName(const char* name);

// ---------------------------------------------------------------- name words

// Ten tables of one text column, "namgen_keyword": the words from which the
// role-creation screen composes a suggested name. Table n (1..10) is
// "namegen<n>" on "./settings/player/names/gen<n>.txt".
constexpr int kNameGenCount = 10;
constexpr const char* kNameGenNameForm = "namegen%d";
constexpr const char* kNameGenPathForm = "./settings/player/names/gen%d.txt";

class SNameGenCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
protected:
    ~SNameGenCfg() override = default;
};
class SNameGenAttrCreator : public STabCreatorOf<SNameGenCfg> {
public:
    SNameGenAttrCreator();
};
// Declarations 1..10 at indices 0..9; their paths are set at registration.
extern SNameGenAttrCreator gNameGenCreators[kNameGenCount];
// The family: numbers 1..10, stage 0, the first file that does not open
// ends it.
extern const SCfgFamilyDesc kNameGenFamily;

// Registers "namegen1", "namegen2", ... at stage 0 for as long as the word
// files open (the first missing one ends the list). False when there is no
// manager or it refuses a name.
bool SRegisterNameGenCfgs(ILogicCfgMgr* mgr);

// Position of the first occurrence of the word in the text, or null (also
// for a null argument). Walks the text character by character; a one-byte
// word never matches inside a two-byte character; letters of one-byte
// characters compare without regard to case (the two bytes of a two-byte
// character compare exactly). The whole text is searched, however long. An
// empty word matches at the first one-byte character.
const char* SFindFilterWord(const char* text, const char* word);

// Masks the words of list 0 in the text in place with the fill byte (at most
// 10 occurrences of each word per call) and returns bit 0 set when the text
// holds a word of list 2. 0 for a null or empty text or without a filter.
int SFilterText(char* text, STextFilter* filter, char fill);
