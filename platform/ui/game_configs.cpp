/*
 * Keeps the game's settings as sections of key-value texts in memory and moves them to and from an
 * INI file. Open resolves the folder, reads and parses the file, and then tests the folder for
 * writing. The getters and setters touch only the in-memory map, through Find and Store. Save
 * serializes a snapshot under the lock, then writes it outside the lock to a temporary file that
 * is renamed over the target. Every member that reads or changes m_path, m_keepFile, m_saidFor or
 * m_sections holds m_lock; the *Locked helpers expect the caller to hold it already.
 */
#include "platform/ui/game_configs.h"

#include "base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that already passed IsHex; anything else falls through to the
// uppercase-letter branch.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// `name` selects the stricter rule of section and key names.
std::string Escape(const std::string& text, bool name)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        // Bytes below 0x20, DEL and the backslash itself are always escaped. A value therefore
        // never holds a raw newline that would end its line early, and every backslash in the file
        // starts an escape that Unescape undoes.
        bool raw = b >= 0x20 && b != 0x7F && c != '\\';
        // In names the INI syntax characters are escaped too: key "a=b" becomes "a\x3Db", so
        // ParseLocked's first '=' still splits the key from the value.
        if (name && (c == '=' || c == '[' || c == ']' || c == ';' || c == '#'))
            raw = false;
        if (raw) {
            out += c;
        } else {
            out += "\\x";
            // High nibble then low nibble, in uppercase: a newline (0x0A) becomes "\x0A".
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        }
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a complete backslash, 'x' and two hex digits is decoded. "\x4" at the end of the
        // text or "\xZZ" is copied byte for byte, so hand-written backslashes survive a read.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && IsHex(text[i + 2]) &&
            IsHex(text[i + 3])) {
            out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 3;
        } else {
            out += text[i];   // a stray backslash is kept as it is
        }
    }
    return out;
}

bool ParseInt32(const std::string& text, int32_t* value)
{
    if (text.empty())
        return false;
    // errno is cleared first because strtoll sets it only on overflow, where it answers the
    // clamped LLONG_MIN or LLONG_MAX.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // Accepts what strtoll reads in base 10, leading spaces and a sign included, only when nothing
    // follows and the value fits in 32 bits: " 12" gives 12, while "12x" and "3000000000" fail.
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool ValidStoreName(const char* name)
{
    // Rejects null, empty and names starting with '.' (which covers "." and ".."), and any '/', so
    // the file always lands directly in the folder.
    return name != nullptr && name[0] != '\0' && name[0] != '.' && std::strchr(name, '/') == nullptr;
}

// mkdir -p with mode 0700 for the folders it creates; errno tells why not.
bool MakeFolders(const std::string& folder)
{
    // errno is set here because callers read it to say why the call failed.
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string part;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Each turn takes one more path component. For "/home/u/cfg" the prefixes are "/home",
        // then "/home/u", then the whole path once find answers npos. Searching from pos + 1 keeps
        // a leading '/' from giving an empty prefix.
        pos = folder.find('/', pos + 1);
        part = folder.substr(0, pos);
        if (part.empty())
            continue;
        // EEXIST is accepted for every prefix, even when the entry is a file, so the stat below is
        // what proves that the last component is a folder.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        // stat succeeded and left errno as it was, so the reason is set here.
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// Whether a file can be made in the folder (made first when missing): a
// real file is made and removed, so whatever stops the writes (a file in
// the way, a read-only mount, no room, no right) is found, not guessed from
// permission bits. 0, or the errno value of the failure.
int FolderWriteError(const std::string& folder)
{
    if (!MakeFolders(folder))
        return errno != 0 ? errno : EIO;
    std::string probe = folder + "/.settings-probe.XXXXXX";
    // mkstemp replaces XXXXXX with a unique suffix and creates the file exclusively, so no
    // existing file is touched.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
}

void SayOnStandardError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

} // namespace

void SIniConfigStore::Open(const char* name, const char* path, int32_t flags)
{
    // The folder is resolved before m_lock is taken, so GetGameConfigsFolder's own lock is never
    // held inside this one.
    std::string folder = (path != nullptr && path[0] != '\0') ? std::string(path) : GetGameConfigsFolder();
    std::lock_guard<std::mutex> hold(m_lock);
    // State is reset first, so every early return leaves an empty store; with m_path empty, Save
    // then fails.
    m_sections.clear();
    m_path.clear();
    m_keepFile = false;
    if (!ValidStoreName(name))
        return;
    if (folder.empty()) {
        SayOnceLocked("(no folder)", "no settings folder: neither XDG_CONFIG_HOME nor HOME names one; the "
                                     "settings of this run are not kept");
        return;
    }
    m_path = folder + "/" + name + ".ini";
    // A folder opens as a file here but reads as nothing.
    struct stat where {};
    const bool folderInTheWay = ::stat(m_path.c_str(), &where) == 0 && S_ISDIR(where.st_mode);
    std::ifstream in;
    if (!folderInTheWay)
        in.open(m_path, std::ios::binary);
    if (!in.is_open() || !in) {
        // The reason is read from errno right after the failed open, before lstat can change it.
        const int readError = folderInTheWay ? EISDIR : errno;
        struct stat st {};
        // lstat succeeds for any entry at the path, a dangling symbolic link included. Only a file
        // that is truly absent lets this run go on and create one later; an existing but
        // unreadable file sets m_keepFile, and Save then refuses to write.
        m_keepFile = ::lstat(m_path.c_str(), &st) == 0;
        if (m_keepFile) {
            SayOnceLocked(m_path, "cannot read the settings file " + m_path + ": " + SErrnoText(readError) +
                                      "; it is left as it is, and the settings of this run are not kept");
            return;
        }
    } else {
        std::ostringstream text;
        text << in.rdbuf();
        ParseLocked(text.str());
    }
    // The write test runs even after a good read, so an unwritable folder is reported at Open. It
    // leaves m_path set, so Save still tries later.
    if (const int error = FolderWriteError(folder))
        SayOnceLocked(m_path, "cannot write the settings folder " + folder + ": " + SErrnoText(error) +
                                  "; the settings of this run are not kept");
}

void SIniConfigStore::SayOnceLocked(const std::string& path, const std::string& line)
{
    // Only the last reported path is remembered: repeats for the same file stay silent, but
    // reports that alternate between two files are each printed.
    if (m_saidFor == path)
        return;
    m_saidFor = path;
    SayOnStandardError(line);
}

bool SIniConfigStore::Save()
{
    std::string text;
    std::string path;
    {
        // The text is copied under the lock and written without it, so other calls are not held up
        // by disk I/O. A Store made meanwhile reaches only the next Save.
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_path.empty() || m_keepFile)
            return false;
        text = SerializeLocked();
        path = m_path;
    }
    // The folder is everything before the last '/' that Open put into m_path.
    std::string folder = path.substr(0, path.rfind('/'));
    // A failed save is said (once for the file; not again when the folder
    // was already said to be unwritable at Open).
    auto failed = [&](int error) {
        // The lock is taken again because SayOnceLocked changes m_saidFor; if Open already
        // reported this path, nothing new is printed.
        std::lock_guard<std::mutex> hold(m_lock);
        SayOnceLocked(path, "cannot save the settings file " + path + ": " + SErrnoText(error != 0 ? error : EIO));
        return false;
    };
    if (!MakeFolders(folder))
        return failed(errno);
    // The temporary file sits next to the target, so the rename stays within one file system and
    // replaces the file in a single step.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return failed(errno);
    ::fchmod(fd, 0600);
    const char* p = text.data();
    size_t left = text.size();
    bool ok = true;
    int error = 0;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        // An interrupted write is retried; a zero-byte write counts as ENOSPC, so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // fsync before the rename makes the data reach the disk before the settings name points at it.
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    // close always runs, but its error counts only when nothing failed earlier, so the first error
    // is the one reported.
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return failed(error);
    }
    return ok;
}

bool SIniConfigStore::Find(const char* section, const char* key, std::string* value) const
{
    if (section == nullptr || key == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    auto s = m_sections.find(section);
    if (s == m_sections.end())
        return false;
    auto k = s->second.find(key);
    if (k == s->second.end())
        return false;
    *value = k->second;
    return true;
}

void SIniConfigStore::Store(const char* section, const char* key, std::string value)
{
    if (section == nullptr || key == nullptr)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    // operator[] creates a missing section and key; storing the same key again replaces its value.
    m_sections[section][key] = std::move(value);
}

int32_t SIniConfigStore::GetInt(const char* section, const char* key, int32_t defaultValue)
{
    std::string text;
    int32_t value = 0;
    // A stored text that is not a whole decimal int32, such as "1.5" or "true", answers the
    // default.
    if (Find(section, key, &text) && ParseInt32(text, &value))
        return value;
    return defaultValue;
}

int32_t SIniConfigStore::GetValue(const char* section, const char* key, int32_t defaultValue)
{
    return GetInt(section, key, defaultValue);
}

std::string SIniConfigStore::GetString(const char* section, const char* key, const char* defaultValue)
{
    std::string text;
    if (Find(section, key, &text))
        return text;
    // A null default answers an empty text instead of building a std::string from null.
    return defaultValue != nullptr ? defaultValue : "";
}

bool SIniConfigStore::GetBool(const char* section, const char* key, bool defaultValue)
{
    std::string text;
    if (!Find(section, key, &text))
        return defaultValue;
    // Only these exact spellings are read; "yes", "on" or " 1" answer the default.
    if (text == "1" || text == "true" || text == "TRUE" || text == "True")
        return true;
    if (text == "0" || text == "false" || text == "FALSE" || text == "False")
        return false;
    return defaultValue;
}

void SIniConfigStore::SetInt(const char* section, const char* key, int32_t value)
{
    Store(section, key, std::to_string(value));
}

void SIniConfigStore::SetValue(const char* section, const char* key, int32_t value)
{
    Store(section, key, std::to_string(value));
}

void SIniConfigStore::SetString(const char* section, const char* key, const char* value)
{
    Store(section, key, value != nullptr ? value : "");
}

void SIniConfigStore::SetBool(const char* section, const char* key, bool value)
{
    // Stored as "1" and "0", so GetInt reads them back as 1 and 0 too.
    Store(section, key, value ? "1" : "0");
}

std::string SIniConfigStore::FilePath() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_path;
}

std::string SIniConfigStore::Serialize() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return SerializeLocked();
}

void SIniConfigStore::Parse(const std::string& text)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_sections.clear();
    ParseLocked(text);
}

std::string SIniConfigStore::SerializeLocked() const
{
    std::string out;
    // std::map iteration writes sections and keys in sorted byte order, so the same content always
    // gives the same text. Each section ends with an empty line.
    for (const auto& [section, keys] : m_sections) {
        out += '[';
        out += Escape(section, true);
        out += "]\n";
        for (const auto& [key, value] : keys) {
            out += Escape(key, true);
            out += '=';
            out += Escape(value, false);
            out += '\n';
        }
        out += "\n";
    }
    return out;
}

void SIniConfigStore::ParseLocked(const std::string& text)
{
    std::string section;
    bool inSection = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        // pos moves past the '\n'. On a last line without one it passes the size, which ends the
        // loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Escaped names never hold a raw ']', so the first one ends the name and anything
            // after it is ignored. A line with no ']' is skipped, and the current section stays in
            // force.
            size_t close = line.find(']');
            if (close == std::string::npos)
                continue;
            section = Unescape(line.substr(1, close - 1));
            inSection = true;
            continue;
        }
        size_t eq = line.find('=');
        // Pairs before the first section header and lines without '=' are dropped. The first '='
        // splits the line, so a value may hold a raw '='.
        if (!inSection || eq == std::string::npos)
            continue;
        // A duplicate key keeps the last line's value. Parse clears the map first, and Open clears
        // it itself before calling ParseLocked.
        m_sections[section][Unescape(line.substr(0, eq))] = Unescape(line.substr(eq + 1));
    }
}
