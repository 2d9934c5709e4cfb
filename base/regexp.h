#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/tiny_regexp.h"

// Full regular expressions (Perl syntax) for the places that need more than
// the small engine. Texts are 8-bit strings. Group lists are owned by the
// caller and only appended to; a group that took no part in a match is
// appended as an empty string. No operation throws: an error of the library
// while matching (such as its backtracking limits) makes the operation
// report no match, or stop with what it produced so far.
class IRegexp : public ITinyRegexp {
public:
    // ITinyRegexp::Match: true when the whole text matches.

    // Compiles a new pattern in place of the old one. An invalid pattern
    // returns false and keeps the old one.
    virtual bool SetPattern(const char* pszPattern, bool bCaseSensitive) = 0;
    // Whole-text match; on success appends the whole match, then groups 1..n.
    virtual bool MatchGroups(const char* pszText, std::vector<std::string>& groups) = 0;
    // True when a match occurs anywhere in the text.
    virtual bool Find(const char* pszText) = 0;
    // First match anywhere; on success appends the whole match, then groups 1..n.
    virtual bool Search(const char* pszText, std::vector<std::string>& groups) = 0;
    // Splits the text at the matches: with groups the group texts of every
    // match are appended, without groups the texts between the matches
    // (and what follows the last). The processed front of `text` is erased.
    // Returns the number of pieces appended.
    virtual size_t Split(std::string& text, std::vector<std::string>& pieces) = 0;
    // Split of a whole text that tells a library error from no match: false,
    // with nothing appended, when the library stopped with an error (such as
    // its complexity or stack limit); else true, pieces appended as by Split.
    virtual bool SplitOrFail(const std::string& text, std::vector<std::string>& pieces) = 0;
    // result = the input with every match replaced by the expanded format
    // ("$&", "$1"...), the rest copied.
    virtual void Replace(const char* pszInput, const char* pszFormat, std::string& result) = 0;
};

// A compiled pattern with count 1, or null when the pattern is null or
// invalid. With bCaseSensitive false the expression ignores case.
IRegexp* SCreateRegexp(bool bCaseSensitive, const char* pszPattern);

// Compiles the pattern case-sensitively for one MatchGroups on the text.
// False for an invalid pattern.
bool SRegexpSearch(const char* pszPattern, const char* pszText, std::vector<std::string>& groups);
