/*
 * Compiles a small pattern language into a byte program and searches texts with it. The language
 * covers literals, ".", sets, "^", "$", "\<", "\>", groups, "|", "*", "+" and "?". The constructor
 * runs one recursive-descent parser twice. CRegValidator only counts bytes and checks syntax, then
 * SRegCompiler writes into a buffer of exactly that size, so both passes must emit in the same
 * order. The program is a magic byte followed by nodes that SRegProgramAccessor reads. SRegMatcher
 * walks the nodes with recursive backtracking, and Search uses a start character, an anchor or a
 * required literal noted at construction to skip hopeless positions.
 */
#include "base/tiny_regexp.h"

#include <cctype>
#include <cstring>

namespace {

// Opcodes of the program.
enum : char {
    END = 0,      // end of program: success
    BOL = 1,      // empty at the text start
    EOL = 2,      // empty at the text end
    ANY = 3,      // any one character
    ANYOF = 4,    // one character of the operand string
    ANYBUT = 5,   // one character not in the operand string
    BRANCH = 6,   // the operand, or else the next BRANCH of the chain
    BACK = 7,     // empty; its next offset points backwards
    EXACTLY = 8,  // the operand string
    NOTHING = 9,  // empty
    STAR = 10,    // the one-character operand node 0 or more times
    PLUS = 11,    // the one-character operand node 1 or more times
    WORDA = 12,   // empty at the start of a word
    WORDZ = 13,   // empty at the end of a word
    // Groups are numbered from 1, so only OPEN + 1..9 and CLOSE + 1..9 are emitted. The matcher
    // passes over them without recording where a group matched.
    OPEN = 20,    // OPEN + n: start of group n
    CLOSE = 30,   // CLOSE + n: end of group n
};

// Compile writes this as the first program byte, and Search checks it before matching.
constexpr unsigned char kMagic = 156;
constexpr int kMaxGroups = 10;          // group numbers 1..9
constexpr long kMaxProgramSize = 32767; // offsets are 16 bits

// Flags of a parsed atom, piece, branch or expression.
enum : int {
    WORST = 0,
    HASWIDTH = 1,  // cannot match the empty string
    SIMPLE = 2,    // matches exactly one character
    SPSTART = 4,   // starts with a repetition
};

// Error codes (texts in STinyRegexpErrorText).
enum : int {
    kErrNullText = 1,
    kErrBadMagic = 2,
    kErrBadOpcode = 3,
    kErrNullNode = 4,
    kErrBadRepeat = 5,
    kErrNullPattern = 10,
    kErrTooBig = 11,
    kErrTooManyGroups = 12,
    kErrUnterminatedGroup = 13,
    kErrUnmatchedGroup = 14,
    kErrJunkOnEnd = 15,
    kErrEmptyOperand = 16,
    kErrNestedQuantifier = 17,
    kErrBadRange = 18,
    kErrUnmatchedSet = 19,
    kErrUnexpectedEnd = 20,
    kErrQuantifierFollowsNothing = 21,
    kErrTrailingBackslash = 22,
    kErrNoProgram = 24,
};

bool IsQuantifier(char c) { return c == '*' || c == '+' || c == '?'; }

// Letters and digits as the C locale classifies them, plus underscore. The cast keeps bytes above
// 0x7F from reaching isalnum as negative values.
bool IsWordChar(char c)
{
    return c == '_' || std::isalnum(static_cast<unsigned char>(c));
}

} // namespace

const char* STinyRegexpErrorText(int nCode)
{
    static const char* const kTexts[] = {
        nullptr,
        "SNULL argument to regexec",
        "corrupted STinyRegexpImp",
        "STinyRegexpImp corruption",
        "corrupted pointers",
        "internal error: bad call of regrepeat",
        "corrupted opcode",
        "SNULL parm to regsub",
        "damaged STinyRegexpImp fed to regsub",
        "damaged match string",
        "SNULL argument to regcomp",
        "STinyRegexpImp too big",
        "too many ()",
        "unterminated ()",
        "unmatched ()",
        "internal error: junk on end",
        "*+ operand could be empty",
        "nested *?+",
        "invalid [] range",
        "unmatched []",
        "internal error: \\0|) unexpected",
        "?+* follows nothing",
        "trailing \\",
        "internal error: Strcspn 0",
        "SNULL STinyRegexpImp",
    };
    // Code n picks kTexts[n]; 0 and codes past the table give "Unknown error".
    if (nCode < 1 || nCode >= int(sizeof(kTexts) / sizeof(kTexts[0])))
        return "Unknown error";
    return kTexts[nCode];
}

// ---------------------------------------------------------------------------
// Reading a program. A node is an opcode, a 16-bit little-endian offset to
// the next node (0: none; BACK counts backwards) and its operand.

class SRegProgramAccessor : public SRegErrorHandler {
public:
    static char Op(const char* p) { return p[0]; }
    static const char* Operand(const char* p) { return p + 3; }
    static char* Operand(char* p) { return p + 3; }
    static int NextOffset(const char* p)
    {
        // Low byte first: bytes 0x05 and 0x01 give 261.
        return static_cast<unsigned char>(p[1]) | (static_cast<unsigned char>(p[2]) << 8);
    }
    static const char* Next(const char* p)
    {
        const int offset = NextOffset(p);
        // Offset 0 marks the last node of a chain; a newly emitted node keeps it until something
        // links it.
        if (offset == 0)
            return nullptr;
        return Op(p) == BACK ? p - offset : p + offset;
    }
    static char* Next(char* p) { return const_cast<char*>(Next(const_cast<const char*>(p))); }
};

// ---------------------------------------------------------------------------
// The parser, run twice: once to size the program, once to emit it.

class SRegCompilerBase : public SRegProgramAccessor {
public:
    virtual ~SRegCompilerBase() = default;

    // Parses the whole pattern; null on error (with the error text set).
    char* Compile(const char* pszPattern, int* pFlags)
    {
        // The magic byte goes first so that node positions are counted from the same base in both
        // passes.
        m_pParse = pszPattern;
        m_nNextGroup = 1;
        EmitByte(char(kMagic));
        return Reg(false, pFlags);
    }

protected:
    // In the validator these only count the bytes they would write and return a dummy node; in the
    // compiler they write and link.
    virtual void EmitByte(char b) = 0;
    virtual char* EmitNode(char op) = 0;
    virtual void InsertNode(char op, char* pOperand) = 0;
    virtual void LinkTail(char* p, const char* pTarget) = 0;
    virtual void LinkOperandTail(char* p, const char* pTarget) = 0;

private:
    char* Fail(int nCode)
    {
        SetError(nCode);
        return nullptr;
    }

    // expression: branch { "|" branch }, as a group when bParen.
    char* Reg(bool bParen, int* pFlags)
    {
        *pFlags = HASWIDTH;
        char* ret = nullptr;
        int group = 0;
        if (bParen) {
            // kMaxGroups is 10, so the tenth opening parenthesis fails with too many ().
            if (m_nNextGroup >= kMaxGroups)
                return Fail(kErrTooManyGroups);
            group = m_nNextGroup++;
            ret = EmitNode(char(OPEN + group));
        }

        int flags = 0;
        char* br = RegBranch(&flags);
        if (br == nullptr)
            return nullptr;
        // A group's chain starts at its OPEN node, which leads to the first BRANCH; at top level
        // the first BRANCH is the start itself.
        if (ret != nullptr)
            LinkTail(ret, br);
        else
            ret = br;
        // The expression keeps HASWIDTH only if every branch has it, and takes SPSTART if any
        // branch has it.
        if (!(flags & HASWIDTH))
            *pFlags &= ~HASWIDTH;
        *pFlags |= flags & SPSTART;
        while (*m_pParse == '|') {
            ++m_pParse;
            br = RegBranch(&flags);
            if (br == nullptr)
                return nullptr;
            // LinkTail walks to the chain's last node, so each new BRANCH goes after the previous
            // one.
            LinkTail(ret, br);
            if (!(flags & HASWIDTH))
                *pFlags &= ~HASWIDTH;
            *pFlags |= flags & SPSTART;
        }

        // Every branch converges on this node: END at top level, CLOSE + n for a group.
        char* ender = EmitNode(bParen ? char(CLOSE + group) : char(END));
        LinkTail(ret, ender);
        // Points the end of each branch's operand at the ender, so each alternative continues
        // after the expression. LinkOperandTail skips OPEN and the ender because they are not
        // BRANCH nodes. In the sizing pass the dummy node has no next, so the loop runs once.
        for (char* b = ret; b != nullptr; b = Next(b))
            LinkOperandTail(b, ender);

        if (bParen) {
            if (*m_pParse != ')')
                return Fail(kErrUnterminatedGroup);
            ++m_pParse;
        } else if (*m_pParse != '\0') {
            // At top level the whole pattern must be used: a stray ")" reports unmatched (), and
            // anything else reports junk on end.
            return Fail(*m_pParse == ')' ? kErrUnmatchedGroup : kErrJunkOnEnd);
        }
        return ret;
    }

    // branch: a BRANCH node whose operand is the pieces in order.
    char* RegBranch(int* pFlags)
    {
        *pFlags = WORST;
        // The BRANCH is emitted first so that the pieces follow it directly and form its operand.
        char* ret = EmitNode(BRANCH);
        char* chain = nullptr;
        while (*m_pParse != '\0' && *m_pParse != '|' && *m_pParse != ')') {
            int flags = 0;
            char* latest = RegPiece(&flags);
            if (latest == nullptr)
                return nullptr;
            *pFlags |= flags & HASWIDTH;
            // Only the first piece decides SPSTART; each later piece is linked after the one
            // before.
            if (chain == nullptr)
                *pFlags |= flags & SPSTART;
            else
                LinkTail(chain, latest);
            chain = latest;
        }
        // An empty branch, as in "a|" or "()", gets a NOTHING operand so the BRANCH still has
        // something to run.
        if (chain == nullptr)
            EmitNode(NOTHING);
        return ret;
    }

    // piece: atom, optionally followed by "*", "+" or "?".
    char* RegPiece(int* pFlags)
    {
        int flags = 0;
        char* ret = RegAtom(&flags);
        if (ret == nullptr)
            return nullptr;
        const char op = *m_pParse;
        if (!IsQuantifier(op)) {
            *pFlags = flags;
            return ret;
        }
        // A "*" or "+" over something that can match the empty string would repeat without
        // consuming, so "(a*)*" is refused. "?" does not repeat, so it is allowed.
        if (!(flags & HASWIDTH) && op != '?')
            return Fail(kErrEmptyOperand);
        *pFlags = op == '*' ? SPSTART : op == '+' ? (HASWIDTH | SPSTART) : WORST;

        // InsertNode shifts the one-character atom up three bytes and puts STAR in its place, so
        // ret now addresses the STAR node.
        if (op == '*' && (flags & SIMPLE)) {
            InsertNode(STAR, ret);
        } else if (op == '*') {
            // x* as (x&|), where & loops back to the BRANCH.
            InsertNode(BRANCH, ret);
            LinkOperandTail(ret, EmitNode(BACK));
            LinkOperandTail(ret, ret);
            LinkTail(ret, EmitNode(BRANCH));
            LinkTail(ret, EmitNode(NOTHING));
        } else if (op == '+' && (flags & SIMPLE)) {
            InsertNode(PLUS, ret);
        } else if (op == '+') {
            // x+ as x(&|), where & loops back to x.
            char* next = EmitNode(BRANCH);
            LinkTail(ret, next);
            LinkTail(EmitNode(BACK), ret);
            LinkTail(next, EmitNode(BRANCH));
            LinkTail(ret, EmitNode(NOTHING));
        } else {
            // x? as (x|).
            InsertNode(BRANCH, ret);
            LinkTail(ret, EmitNode(BRANCH));
            char* next = EmitNode(NOTHING);
            LinkTail(ret, next);
            LinkOperandTail(ret, next);
        }
        ++m_pParse;
        // A quantifier right after another, as in "a**" or "a+?", is refused.
        if (IsQuantifier(*m_pParse))
            return Fail(kErrNestedQuantifier);
        return ret;
    }

    char* RegAtom(int* pFlags)
    {
        *pFlags = WORST;
        char* ret = nullptr;
        // start keeps the atom's first character, backslash included, so LiteralRun can read it
        // again from there.
        const char* start = m_pParse;
        switch (*m_pParse++) {
        case '^':
            // "^" and "$" are accepted anywhere in the pattern but match only at the text's start
            // and end; they have no width.
            ret = EmitNode(BOL);
            break;
        case '$':
            ret = EmitNode(EOL);
            break;
        case '.':
            ret = EmitNode(ANY);
            *pFlags |= HASWIDTH | SIMPLE;
            break;
        case '[':
            ret = RegSet();
            if (ret == nullptr)
                return nullptr;
            *pFlags |= HASWIDTH | SIMPLE;
            break;
        // A group passes on width and SPSTART but never SIMPLE, so "(a)*" takes the BRANCH and
        // BACK form instead of STAR.
        case '(': {
            int flags = 0;
            ret = Reg(true, &flags);
            if (ret == nullptr)
                return nullptr;
            *pFlags |= flags & (HASWIDTH | SPSTART);
            break;
        }
        case '\0':
        case '|':
        case ')':
            return Fail(kErrUnexpectedEnd);
        case '?':
        case '+':
        case '*':
            return Fail(kErrQuantifierFollowsNothing);
        case '\\':
            if (*m_pParse == '\0')
                return Fail(kErrTrailingBackslash);
            // Any other escaped character is a literal, so "\." matches a dot.
            if (*m_pParse == '<' || *m_pParse == '>') {
                ret = EmitNode(*m_pParse == '<' ? WORDA : WORDZ);
                ++m_pParse;
                break;
            }
            return LiteralRun(start, pFlags);
        default:
            return LiteralRun(start, pFlags);
        }
        return ret;
    }

    // "[" has been read: the members up to "]" as an ANYOF or ANYBUT string.
    char* RegSet()
    {
        char* ret;
        if (*m_pParse == '^') {
            ret = EmitNode(ANYBUT);
            ++m_pParse;
        } else {
            ret = EmitNode(ANYOF);
        }
        // "]" or "-" right after "[" or "[^" is a member, so "[]a]" holds "]" and "a".
        if (*m_pParse == ']' || *m_pParse == '-')
            EmitByte(*m_pParse++);
        while (*m_pParse != '\0' && *m_pParse != ']') {
            if (*m_pParse == '-') {
                ++m_pParse;
                // A "-" before "]" or at the pattern's end is a plain member: "[a-]" holds "a" and
                // "-".
                if (*m_pParse == ']' || *m_pParse == '\0') {
                    EmitByte('-');
                } else {
                    // The range's first member is already in the string;
                    // bytes compare as signed values. A range from 0x80..0xFF
                    // up to 0x00..0x7F passes 0: the set string is
                    // NUL-terminated, so that byte is left out (the text's
                    // terminator never matches anyway) and the members after
                    // it stay in the set.
                    int from = static_cast<signed char>(m_pParse[-2]) + 1;
                    const int to = static_cast<signed char>(m_pParse[0]);
                    // A reversed range such as "[d-a]" fails. "[a-a]" passes and adds nothing
                    // beyond "a". For "[a-d]", "a" is already in, and the loop adds "b", "c" and
                    // "d".
                    if (from > to + 1)
                        return Fail(kErrBadRange);
                    for (; from <= to; ++from) {
                        if (from != 0)
                            EmitByte(static_cast<char>(from));
                    }
                    ++m_pParse;
                }
            } else {
                EmitByte(*m_pParse++);
            }
        }
        // The NUL ends the member string that strchr searches; the matcher never looks up the
        // text's own NUL.
        EmitByte('\0');
        if (*m_pParse != ']')
            return Fail(kErrUnmatchedSet);
        ++m_pParse;
        return ret;
    }

    // A run of literal characters (escapes included) as one EXACTLY node,
    // stopping before a character that a quantifier applies to alone.
    char* LiteralRun(const char* pStart, int* pFlags)
    {
        // For example, "abc*" gives EXACTLY "ab" here and leaves "c*". The single "c" then becomes
        // a SIMPLE atom and takes STAR.
        char* ret = EmitNode(EXACTLY);
        const char* p = pStart;  // where the current character is written
        int len = 0;
        for (;;) {
            const bool escaped = *p == '\\';
            const char c = escaped ? p[1] : p[0];
            const char* after = p + (escaped ? 2 : 1);
            const char n = *after;
            // These characters start another atom (a newline also ends the run), so the run ends
            // with the current character.
            if (n == '\0' || n == '\n' || std::strchr("$().[^|", n) != nullptr) {
                EmitByte(c);
                ++len;
                p = after;
                break;
            }
            if (IsQuantifier(n)) {
                if (len == 0) {
                    EmitByte(c);
                    ++len;
                    p = after;
                }
                // Otherwise the current character becomes an atom of its own
                // so that the quantifier applies to it alone.
                break;
            }
            EmitByte(c);
            ++len;
            p = after;
            // A backslash followed by NUL, "<" or ">" is left for RegAtom, which reports the
            // trailing backslash or emits a word assertion.
            if (n == '\\' && (after[1] == '\0' || after[1] == '<' || after[1] == '>'))
                break;  // the backslash starts the next atom
        }
        EmitByte('\0');
        // After a break at a quantifier, parsing resumes at the character that becomes its own
        // atom.
        m_pParse = p;
        *pFlags |= HASWIDTH;
        // Only a one-character run is SIMPLE, which lets STAR and PLUS wrap it directly.
        if (len == 1)
            *pFlags |= SIMPLE;
        return ret;
    }

    const char* m_pParse = nullptr;
    int m_nNextGroup = 1;
};

// Sizing pass: counts bytes and checks the syntax.
class CRegValidator : public SRegCompilerBase {
public:
    long Size() const { return m_nSize; }

protected:
    void EmitByte(char) override { ++m_nSize; }
    char* EmitNode(char) override
    {
        m_nSize += 3;
        // Every node is this dummy, a NOTHING with offset 0, so chain walks end at once and links
        // change nothing.
        return m_aDummy;
    }
    void InsertNode(char, char*) override { m_nSize += 3; }
    void LinkTail(char*, const char*) override {}
    void LinkOperandTail(char*, const char*) override {}

private:
    long m_nSize = 0;                     // the magic byte is counted by Compile
    char m_aDummy[3] = {NOTHING, 0, 0};   // stands for every node
};

// Emitting pass into a program of the size the validator found.
class SRegCompiler : public SRegCompilerBase {
public:
    // Bytes that would pass m_pEnd are dropped, and Overflowed reports it.
    SRegCompiler(char* pProgram, uint32_t nSize) : m_pCode(pProgram), m_pEnd(pProgram + nSize) {}
    bool Overflowed() const { return m_bOverflow; }

protected:
    void EmitByte(char b) override
    {
        if (m_pCode < m_pEnd)
            *m_pCode++ = b;
        else
            m_bOverflow = true;
    }
    char* EmitNode(char op) override
    {
        char* node = m_pCode;
        // On overflow the position is still returned so the parser can continue; the constructor
        // then discards the program.
        if (m_pEnd - m_pCode < 3) {
            m_bOverflow = true;
            return node;
        }
        *m_pCode++ = op;
        *m_pCode++ = 0;
        *m_pCode++ = 0;
        return node;
    }
    void InsertNode(char op, char* pOperand) override
    {
        if (m_pEnd - m_pCode < 3) {
            m_bOverflow = true;
            return;
        }
        // Moves the operand and everything emitted after it up three bytes, then writes the new
        // node in its place. Offsets inside the moved block stay right because they are relative
        // and all its nodes move together. The wrapped piece was just parsed, so nothing outside
        // it links into it yet.
        std::memmove(pOperand + 3, pOperand, size_t(m_pCode - pOperand));
        m_pCode += 3;
        pOperand[0] = op;
        pOperand[1] = 0;
        pOperand[2] = 0;
    }
    void LinkTail(char* p, const char* pTarget) override
    {
        char* scan = p;
        for (char* next; (next = Next(scan)) != nullptr;)
            scan = next;
        // A node at 10 linking to 25 stores 15 (bytes 0x0F, 0x00). A BACK at 40 linking to 10
        // stores 30, which Next subtracts.
        const long offset = Op(scan) == BACK ? scan - pTarget : pTarget - scan;
        scan[1] = static_cast<char>(offset & 0xff);
        scan[2] = static_cast<char>((offset >> 8) & 0xff);
    }
    void LinkOperandTail(char* p, const char* pTarget) override
    {
        if (p != nullptr && Op(p) == BRANCH)
            LinkTail(Operand(p), pTarget);
    }

private:
    char* m_pCode;
    char* m_pEnd;
    bool m_bOverflow = false;
};

// ---------------------------------------------------------------------------
// Matching: recursive backtracking over the program.

class SRegMatcher : public SRegProgramAccessor {
public:
    // m_pBol stays at the text start for "^" and "\<", while m_pInput moves as characters are
    // consumed.
    explicit SRegMatcher(const char* pszText) : m_pBol(pszText), m_pInput(pszText) {}

    bool TryAt(const char* pProgram, const char* pAt)
    {
        m_pInput = pAt;
        return MatchFrom(pProgram + 1);
    }

private:
    bool MatchFrom(const char* scan)
    {
        while (scan != nullptr) {
            const char* next = Next(scan);
            const char op = Op(scan);
            switch (op) {
            case BOL:
                if (m_pInput != m_pBol)
                    return false;
                break;
            case EOL:
                if (*m_pInput != '\0')
                    return false;
                break;
            case ANY:
                if (*m_pInput == '\0')
                    return false;
                ++m_pInput;
                break;
            case EXACTLY: {
                const char* s = Operand(scan);
                const size_t len = std::strlen(s);
                // Comparing the first character first avoids a strncmp call on most mismatches.
                if (*s != *m_pInput || std::strncmp(s, m_pInput, len) != 0)
                    return false;
                m_pInput += len;
                break;
            }
            case ANYOF:
                if (*m_pInput == '\0' || std::strchr(Operand(scan), *m_pInput) == nullptr)
                    return false;
                ++m_pInput;
                break;
            case ANYBUT:
                if (*m_pInput == '\0' || std::strchr(Operand(scan), *m_pInput) != nullptr)
                    return false;
                ++m_pInput;
                break;
            case NOTHING:
            case BACK:
                break;
            case WORDA:
                // "\<" needs a word character here and none just before it. "\>" needs only a
                // non-word character here, NUL included.
                if (!IsWordChar(*m_pInput) || (m_pInput != m_pBol && IsWordChar(m_pInput[-1])))
                    return false;
                break;
            case WORDZ:
                if (IsWordChar(*m_pInput))
                    return false;
                break;
            case BRANCH:
                // A BRANCH with no BRANCH after it has only one alternative, so the walk continues
                // into its operand without recursion. Otherwise each alternative is tried in turn,
                // and the input position is restored after each failure.
                if (next == nullptr || Op(next) != BRANCH) {
                    next = Operand(scan);  // no choice: avoid recursion
                } else {
                    do {
                        const char* save = m_pInput;
                        if (MatchFrom(Operand(scan)))
                            return true;
                        m_pInput = save;
                        scan = Next(scan);
                    } while (scan != nullptr && Op(scan) == BRANCH);
                    return false;
                }
                break;
            case STAR:
            case PLUS: {
                // When an EXACTLY node follows, only counts that leave its first character at the
                // input are tried. For "a*b" on "aaab", Repeat counts 3, and position 3 holds "b".
                const char nextCh = next != nullptr && Op(next) == EXACTLY ? *Operand(next) : '\0';
                const long min = op == STAR ? 0 : 1;
                const char* save = m_pInput;
                long count = Repeat(Operand(scan));
                // The search is greedy: it goes from the longest run down to the minimum, 0 for
                // STAR and 1 for PLUS.
                for (; count >= min; --count) {
                    m_pInput = save + count;
                    if (nextCh == '\0' || *m_pInput == nextCh)
                        if (MatchFrom(next))
                            return true;
                }
                return false;
            }
            case END:
                return true;
            default:
                // Group markers are passed over; no group positions are kept.
                if (op > OPEN && op < OPEN + kMaxGroups)
                    break;
                if (op > CLOSE && op < CLOSE + kMaxGroups)
                    break;
                SetError(kErrBadOpcode);
                return false;
            }
            scan = next;
        }
        // A chain that runs out of nodes before END is reported as an error and gives no match.
        SetError(kErrNullNode);
        return false;
    }

    // How many times in a row the one-character node matches at the input.
    long Repeat(const char* p)
    {
        const char* s = m_pInput;
        const char* opnd = Operand(p);
        switch (Op(p)) {
        case ANY:
            // ANY repeats to the end of the text.
            s += std::strlen(s);
            break;
        case EXACTLY:
            while (*opnd == *s && *s != '\0')
                ++s;
            break;
        case ANYOF:
            while (*s != '\0' && std::strchr(opnd, *s) != nullptr)
                ++s;
            break;
        case ANYBUT:
            while (*s != '\0' && std::strchr(opnd, *s) == nullptr)
                ++s;
            break;
        default:
            SetError(kErrBadRepeat);
            return 0;
        }
        return s - m_pInput;
    }

    const char* m_pBol;
    const char* m_pInput;
};

// ---------------------------------------------------------------------------

STinyRegexpImp::STinyRegexpImp(const char* pszPattern)
{
    if (pszPattern == nullptr) {
        SetError(kErrNullPattern);
        return;
    }

    int flags = 0;
    CRegValidator validator;
    // In the first pass a syntax error stops construction and keeps the validator's text.
    if (validator.Compile(pszPattern, &flags) == nullptr) {
        m_strError = validator.GetError();
        return;
    }
    // A program of kMaxProgramSize bytes or more, magic byte included, is refused before any
    // memory is allocated.
    if (validator.Size() >= kMaxProgramSize) {
        SetError(kErrTooBig);
        return;
    }

    m_nProgramSize = uint32_t(validator.Size());
    m_pProgram = std::make_unique<char[]>(m_nProgramSize);
    SRegCompiler compiler(m_pProgram.get(), m_nProgramSize);
    // The second pass writes into exactly that many bytes; on failure the object stays uncompiled
    // with no program.
    if (compiler.Compile(pszPattern, &flags) == nullptr || compiler.Overflowed()) {
        m_strError = compiler.GetError();
        m_pProgram.reset();
        m_nProgramSize = 0;
        return;
    }

    // With a single top-level branch, note what every match must start with
    // or contain, so that most attempts are skipped.
    const char* first = m_pProgram.get() + 1;  // the first BRANCH
    const char* afterFirst = SRegProgramAccessor::Next(first);
    // The first BRANCH's next is END only when the pattern has no top-level "|".
    if (afterFirst != nullptr && SRegProgramAccessor::Op(afterFirst) == END) {
        const char* scan = SRegProgramAccessor::Operand(first);
        // A leading literal gives the character every match starts with; a leading "^" restricts
        // matching to the text start.
        if (SRegProgramAccessor::Op(scan) == EXACTLY)
            m_cStart = *SRegProgramAccessor::Operand(scan);
        else if (SRegProgramAccessor::Op(scan) == BOL)
            m_bAnchored = 1;
        // After a leading repetition the start character is unknown. Instead, the longest EXACTLY
        // operand on the chain of next links is noted, with ties going to the later one. Search
        // drops any text that lacks it. m_pMust points into the program.
        if (flags & SPSTART) {
            const char* longest = nullptr;
            size_t len = 0;
            for (; scan != nullptr; scan = SRegProgramAccessor::Next(scan)) {
                if (SRegProgramAccessor::Op(scan) != EXACTLY)
                    continue;
                const char* s = SRegProgramAccessor::Operand(scan);
                if (std::strlen(s) >= len) {
                    longest = s;
                    len = std::strlen(s);
                }
            }
            m_pMust = longest;
            m_nMustLen = uint32_t(len);
        }
    }
    m_bCompiled = true;
}

bool STinyRegexpImp::Search(const char* pszText)
{
    if (pszText == nullptr) {
        SetError(kErrNullText);
        return false;
    }
    // A program that is missing or does not start with the magic byte is refused.
    if (!m_pProgram || static_cast<unsigned char>(m_pProgram[0]) != kMagic) {
        SetError(kErrBadMagic);
        return false;
    }
    if (m_pMust != nullptr && std::strstr(pszText, m_pMust) == nullptr)
        return false;

    SRegMatcher matcher(pszText);
    bool found = false;
    if (m_bAnchored) {
        found = matcher.TryAt(m_pProgram.get(), pszText);
    } else if (m_cStart != '\0') {
        found = matcher.TryAt(m_pProgram.get(), pszText);
        for (const char* s = pszText; !found && *s != '\0';) {
            s = std::strchr(s + 1, m_cStart);
            if (s == nullptr)
                break;
            found = matcher.TryAt(m_pProgram.get(), s);
        }
    } else {
        // Tries every position, including the terminating NUL, so "$" finds the end of "abc".
        const char* s = pszText;
        do {
            found = matcher.TryAt(m_pProgram.get(), s);
        } while (!found && *s++ != '\0');
    }
    // A matcher error is kept only when nothing matched.
    if (!found && !matcher.GetError().empty())
        m_strError = matcher.GetError();
    return found;
}

bool STinyRegexp::Match(const char* pszText)
{
    // Both error states are cleared so that GetError describes this call only.
    m_error.ClearError();
    if (m_pImp)
        m_pImp->ClearError();
    if (!m_pImp || !m_pImp->IsCompiled()) {
        m_error.SetError(kErrNoProgram);
        return false;
    }
    return m_pImp->Search(pszText);
}

const std::string& STinyRegexp::GetError() const
{
    // The wrapper's own error takes precedence; otherwise the compiled object's error is returned.
    if (!m_error.GetError().empty() || !m_pImp)
        return m_error.GetError();
    return m_pImp->GetError();
}

std::string STinyRegexpCaseless(const char* pszPattern)
{
    std::string out;
    if (pszPattern == nullptr)
        return out;
    out.reserve(4 * std::strlen(pszPattern) + 1);
    bool inSet = false;
    for (const char* p = pszPattern; *p != '\0'; ++p) {
        const char c = *p;
        // Set members are copied unchanged, so letters inside [] stay case-sensitive.
        if (inSet) {
            out += c;
            if (c == ']')
                inSet = false;
        } else if (c == '[') {
            out += c;
            inSet = true;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            // Each letter becomes a two-member set: "ab" becomes "[Aa][Bb]", up to four characters
            // per letter.
            out += '[';
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

ITinyRegexp* SCreateTinyRegexp(const char* pszPattern, bool bCaseSensitive)
{
    if (pszPattern == nullptr)
        return nullptr;
    // The rewritten pattern must stay alive until the constructor call that reads it.
    std::string caseless;
    if (!bCaseSensitive) {
        caseless = STinyRegexpCaseless(pszPattern);
        pszPattern = caseless.c_str();
    }
    auto imp = std::make_unique<STinyRegexpImp>(pszPattern);
    // A pattern that does not compile gives null, and its error text is lost with the object.
    if (!imp->IsCompiled())
        return nullptr;
    // The compiled object is released from the unique_ptr into the new wrapper, and the caller
    // receives a raw pointer.
    return new STinyRegexp(imp.release());
}
