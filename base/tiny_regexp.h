#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/zenkar.h"

// A pattern that can be tested against many short texts.
class ITinyRegexp : public IZenkar {
public:
    // True when the pattern matches the text (for the small engine: anywhere
    // in it).
    virtual bool Match(const char* pszText) = 0;
};

// Compact backtracking engine for simple patterns: literals, ".", "^", "$",
// sets "[...]" and "[^...]", groups "( )" (at most 9), "|", the greedy
// quantifiers "*", "+", "?", and the word anchors "\<" and "\>". Patterns are
// compiled once into a byte program and then searched many times.

// Numbered error texts of the engine ("Unknown error" outside 1..24).
const char* STinyRegexpErrorText(int nCode);

// Holds the error text of a compiling pass, a search or a regexp object.
class SRegErrorHandler {
public:
    void SetError(int nCode) { m_strError = STinyRegexpErrorText(nCode); }
    void ClearError() { m_strError.clear(); }
    const std::string& GetError() const { return m_strError; }

protected:
    std::string m_strError;
};

// The compiled program record.
class STinyRegexpImp : public SRegErrorHandler {
public:
    // Compiles the pattern (byte string, NUL-terminated); IsCompiled tells
    // whether that worked and GetError why not.
    explicit STinyRegexpImp(const char* pszPattern);
    STinyRegexpImp(const STinyRegexpImp&) = delete;
    STinyRegexpImp& operator=(const STinyRegexpImp&) = delete;

    bool IsCompiled() const { return m_bCompiled; }
    // True when the pattern matches somewhere in the text.
    bool Search(const char* pszText);

    // The program and what the analysis found in it.
    const char* Program() const { return m_pProgram.get(); }
    uint32_t ProgramSize() const { return m_nProgramSize; }
    char StartChar() const { return m_cStart; }
    bool IsAnchored() const { return m_bAnchored != 0; }
    const char* MustLiteral() const { return m_pMust; }
    uint32_t MustLength() const { return m_nMustLen; }

private:
    uint32_t m_nProgramSize = 0;
    char m_cStart = 0;
    uint8_t m_bAnchored = 0;
    const char* m_pMust = nullptr;
    uint32_t m_nMustLen = 0;
    std::unique_ptr<char[]> m_pProgram;
    bool m_bCompiled = false;
};

class STinyRegexp : public SZenkarObject<ITinyRegexp> {
public:
    // Takes ownership of the program record (may be null).
    explicit STinyRegexp(STinyRegexpImp* pImp) : m_pImp(pImp) {}

    bool Match(const char* pszText) override;

    // Why the last Match failed, if it failed on an error (empty otherwise).
    const std::string& GetError() const;

protected:
    ~STinyRegexp() override = default;

private:
    SRegErrorHandler m_error;
    std::unique_ptr<STinyRegexpImp> m_pImp;
};

// A compiled pattern with count 1, or null when the pattern is null or does
// not compile. With bCaseSensitive false the pattern is first rewritten by
// STinyRegexpCaseless.
ITinyRegexp* SCreateTinyRegexp(const char* pszPattern, bool bCaseSensitive);

// The case-insensitive form of a pattern: outside bracket sections (from a
// "[" to the next "]") every letter c becomes "[Cc]".
std::string STinyRegexpCaseless(const char* pszPattern);
