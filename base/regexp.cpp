/*
 * Implements the regular-expression interface on Boost.Regex in Perl syntax, with optional case
 * folding. Every operation catches all exceptions and turns them into "no match" or into a partial
 * result. Objects are created only through SCreateRegexp, which compiles the first pattern and
 * releases the object if that fails. SetPattern replaces the pattern later, and the
 * group-returning operations share one helper that appends the whole match and then each group.
 */
#include "base/regexp.h"

#include <boost/regex.hpp>

#include <cstring>
#include <iterator>

// Implementation of IRegexp; reached through SCreateRegexp.
class SRegexp : public SZenkarObject<IRegexp> {
public:
    SRegexp() = default;

    // The pattern is compiled into a local object and swapped in only on success, so an invalid
    // pattern, which makes Boost throw, leaves the old expression in force.
    bool Compile(const char* pszPattern, bool bCaseSensitive)
    {
        if (pszPattern == nullptr)
            return false;
        try {
            const auto flags = bCaseSensitive ? boost::regex::perl : (boost::regex::perl | boost::regex::icase);
            boost::regex compiled(pszPattern, flags);
            m_regex.swap(compiled);
            return true;
        } catch (...) {
            return false;
        }
    }

    bool Match(const char* pszText) override
    {
        if (pszText == nullptr)
            return false;
        try {
            // regex_match succeeds only when the whole text matches; Find uses regex_search for a
            // match anywhere.
            return boost::regex_match(pszText, m_regex);
        } catch (...) {
            return false;
        }
    }

    bool SetPattern(const char* pszPattern, bool bCaseSensitive) override
    {
        return Compile(pszPattern, bCaseSensitive);
    }

    bool MatchGroups(const char* pszText, std::vector<std::string>& groups) override
    {
        if (pszText == nullptr)
            return false;
        try {
            boost::cmatch m;
            // On any failure the caller's group list is left untouched; groups are appended only
            // after a successful match.
            if (!boost::regex_match(pszText, m, m_regex))
                return false;
            AppendGroups(m, groups);
            return true;
        } catch (...) {
            return false;
        }
    }

    bool Find(const char* pszText) override
    {
        if (pszText == nullptr)
            return false;
        try {
            return boost::regex_search(pszText, m_regex);
        } catch (...) {
            return false;
        }
    }

    bool Search(const char* pszText, std::vector<std::string>& groups) override
    {
        if (pszText == nullptr)
            return false;
        try {
            boost::cmatch m;
            if (!boost::regex_search(pszText, m, m_regex))
                return false;
            AppendGroups(m, groups);
            return true;
        } catch (...) {
            return false;
        }
    }

    size_t Split(std::string& text, std::vector<std::string>& pieces) override
    {
        const size_t before = pieces.size();
        try {
            // regex_split erases the processed front of text. An exception keeps the pieces
            // already pushed, and the returned count includes them.
            boost::regex_split(std::back_inserter(pieces), text, m_regex);
        } catch (...) {
        }
        return pieces.size() - before;
    }

    bool SplitOrFail(const std::string& text, std::vector<std::string>& pieces) override
    {
        // Splitting into local copies means an exception leaves both the caller's text and the
        // piece list unchanged.
        std::vector<std::string> found;
        std::string rest = text;
        try {
            boost::regex_split(std::back_inserter(found), rest, m_regex);
        } catch (...) {
            return false;
        }
        pieces.insert(pieces.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        return true;
    }

    void Replace(const char* pszInput, const char* pszFormat, std::string& result) override
    {
        // The result is cleared first, so null arguments yield an empty string. An exception
        // during replacement leaves whatever output had already been produced.
        result.clear();
        if (pszInput == nullptr || pszFormat == nullptr)
            return;
        try {
            boost::regex_replace(std::back_inserter(result), pszInput, pszInput + std::strlen(pszInput),
                                 m_regex, pszFormat);
        } catch (...) {
        }
    }

protected:
    // The destructor is protected, so the object can be destroyed only through Release.
    ~SRegexp() override = default;

private:
    static void AppendGroups(const boost::cmatch& m, std::vector<std::string>& groups)
    {
        // m[i].str() is empty for a group that did not take part.
        for (size_t i = 0; i < m.size(); ++i)
            groups.push_back(m[i].str());
    }

    boost::regex m_regex;  // a shared handle to the compiled expression
};

IRegexp* SCreateRegexp(bool bCaseSensitive, const char* pszPattern)
{
    auto* re = new SRegexp;
    // On failure the object's single reference is released, which destroys it.
    if (!re->Compile(pszPattern, bCaseSensitive)) {
        re->Release();
        return nullptr;
    }
    return re;
}

bool SRegexpSearch(const char* pszPattern, const char* pszText, std::vector<std::string>& groups)
{
    // This performs a whole-text MatchGroups, not a search anywhere in the text.
    IRegexp* re = SCreateRegexp(true, pszPattern);
    if (re == nullptr)
        return false;
    const bool found = re->MatchGroups(pszText, groups);
    re->Release();
    return found;
}
