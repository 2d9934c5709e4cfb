#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Path, file and short-text helpers used by the pack files, the downloaders
// and the tables.
//
// Paths use "/" as separator; every function that builds a path turns "\"
// into "/". Paths given to the file functions are looked up leniently,
// because the game data name files with "\" and in any letter case: "\" is
// accepted and, when the exact name is missing, a name differing only in
// ASCII case is used.
//
// Functions that write text into a caller's buffer take its capacity; the
// default is the 256 bytes that callers traditionally provide. A built path
// that does not fit makes the call fail with the buffer untouched; copies of
// given text (SCopyPath, SSplitStr, SFormatTime) are cut to fit.
//
// Failure is reported by result (0, -1, the invalid handle) and, where the
// system refused an operation, by the thread's last-error value with the
// Windows numbers (sys/last_error.h). Checks of the arguments
// themselves (null pointers, the invalid handle) leave the last error alone.

constexpr size_t kPathBufSize = 256;

// ---------------------------------------------------------------- paths

// Every "\" becomes "/"; a null text is ignored.
void SToSlashes(char* text);

// Copies `src` into `dst` (at most cap - 1 characters and the terminator),
// then SToSlashes on `dst`. Returns 1, or 0 (dst untouched) for a null
// argument or a zero capacity. A longer source is cut.
int SCopyPath(const char* src, char* dst, size_t cap = kPathBufSize);

// Appends `name` to the path in `dir` with exactly one "/" between them
// (one trailing "/" of `dir` is dropped when `name` begins with "/"), then
// SToSlashes on the result. Nothing happens for a null argument or an empty
// `dir`. Returns 1 when joined, 0 otherwise; the result must fit in `cap`
// bytes or `dir` is left as it was.
int SJoinPath(const char* name, char* dir, size_t cap = kPathBufSize);
// The same on strings: dir + "/" + name with the same rules.
std::string SJoinPath(const std::string& dir, const std::string& name);

// `path` up to and including its last "/" ("\" counts too); "./" when it has
// none. Returns 1, or 0 (dst untouched) for a null argument or a result that
// does not fit.
int SGetDirPart(char* dst, const char* path, size_t cap = kPathBufSize);

// `path` before its last "/" and 1; 0 and nothing written when it has none
// (or when the result does not fit).
int SGetParentDir(char* dst, const char* path, size_t cap = kPathBufSize);

// Makes a fresh temporary file and writes its name: the file lives in this
// process's private folder (created with mkdtemp, mode 0700, under $TMPDIR or
// /tmp, removed at exit), is named `prefix`, six random characters and
// ".tmp", and exists (empty, mode 0600) when the call returns, so no other
// user can predict or take the name. Every call gives a new name. Returns 1,
// or 0 with an empty buffer on failure. `prefix` may be null; it must not
// hold "/".
int SMakeTempName(char* buf, const char* prefix, size_t cap = kPathBufSize);

// 0 for a null path or when the entry is missing (under any spelling) or a
// component of the path is not a folder; 1 otherwise (other errors, such as
// denied access, count as existing).
int SPathExists(const char* path);

// ---------------------------------------------------------------- files

// A file handle: a POSIX file descriptor, or kInvalidFileHandle (all bits set).
using SFileHandle = intptr_t;
constexpr SFileHandle kInvalidFileHandle = -1;

enum : uint32_t {
    kOpenRead = 1,
    kOpenWrite = 2,
    kOpenTruncate = 8,  // only together with kOpenWrite
};

// Opens an existing file (never creates one) for reading (1), writing (2)
// or both; with 2, flag 8 empties the file. Folders cannot be opened (last
// error 5). Missing file: last error 2; missing folder on the way: 3.
SFileHandle SOpenFile(uint32_t flags, const char* path);

// Creates the file, or empties an existing one, for reading and writing.
// Missing folders on the way are not created (last error 3).
SFileHandle SCreateFile(const char* path);

// Closes the handle; 1 on success, 0 for the invalid handle or on failure.
int SCloseFile(SFileHandle h);

// 1 and the count transferred (less than asked only at the end of the
// file); 0 and count 0 on failure. `count` may be null.
int SReadFile(SFileHandle h, void* buf, uint32_t* count, uint32_t toRead);
int SWriteFile(SFileHandle h, const void* buf, uint32_t* count, uint32_t toWrite);

// origin: 0 start, 1 current, 2 end. The new position, or -1 (invalid
// handle, bad origin, or a position before the start: last error 131).
int64_t SSeekFile(SFileHandle h, int origin, int64_t offset);
int64_t STellFile(SFileHandle h);
// -1 for the invalid handle or when the size cannot be read.
int64_t SGetFileSize(SFileHandle h);
// 0 while the position is below the size; otherwise 1 (also for the invalid
// handle and when the size cannot be read).
int SIsEof(SFileHandle h);

// ---------------------------------------------------------------- folders

// Creates the folder and every missing parent (deleting whatever is at
// `path` first when `deleteFirst` is set). 1 when the last folder was
// created; 0 when it exists already (last error 183) or could not be made.
int SMakeDirs(const char* path, int deleteFirst);

// Deletes a file or a whole folder tree; 1 on success. Symbolic links are
// removed as links: what they point to is never touched.
int SDeletePath(const char* path);

// Copies a file or a whole folder tree; 1 when everything was copied. A
// file is not copied over an existing one unless `overwrite` is set (last
// error 80); for a folder, `overwrite` deletes an existing destination tree
// first. Symbolic links are copied as links (never followed); entries other
// than files, folders and links (fifos, devices, sockets) are not copied and
// make the result 0. A folder is never copied into itself.
int SCopyFileOrDir(const char* src, const char* dst, int overwrite);

// Calls `fn(name, context)` for every entry of the folder except "." and
// "..". 1 when the walk reached the end, 0 when it could not start or failed.
using SForEachFileCallback = void (*)(const char* name, void* context);
int SForEachFile(const char* dir, SForEachFileCallback fn, void* context);
int SForEachFile(const char* dir, const std::function<void(const char* name)>& fn);

// ---------------------------------------------------------------- text

// ASCII letters to lower case in place, whatever the locale.
void SStrToLower(char* text);

constexpr size_t kSplitParts = 5;

// Splits `text` at `sep` into at most 5 parts (the fifth keeps the rest,
// separators included), each copied into one of the caller's 256-byte
// buffers (cut to 255 characters). Returns the number of parts (1 when there
// is no separator), 0 for a null text or array.
int SSplitStr(const char* text, char sep, char (*parts)[kPathBufSize]);

// Appends to `out` the non-empty runs of `text` between characters of
// `separators`; when no separator follows the last position the rest is
// appended even when empty, so an empty text gives one empty string and a
// text of separators only gives none.
void SplitString(const char* text, const char* separators, std::vector<std::string>& out);
void SplitString(const std::string& text, const std::string& separators, std::vector<std::string>& out);

// Two upper-case hexadecimal digits per byte and a NUL; returns the number
// of characters. 0 and an empty buffer when 2 * len + 1 exceeds `cap`.
int SBytesToHex(char* buf, int len, const void* bytes, size_t cap = kPathBufSize);

// 1 when the text holds four integers "%d,%d,%d,%d" (blanks before a number
// are skipped, anything after the fourth number is ignored), with the values
// in values[0..3]; 0 otherwise (values untouched). Independent of the
// locale; values beyond the 32-bit range are clamped to it.
int SParseIntQuad(const char* text, int32_t* values);

// ---------------------------------------------------------------- time

// A broken-down local date and time.
struct SDateTime {
    int32_t m_nYear = 0;     // full year, e.g. 2013
    int32_t m_nMonth = 0;    // 1..12
    int32_t m_nDay = 0;      // 1..31
    int32_t m_nHour = 0;     // 0..23
    int32_t m_nMinute = 0;
    int32_t m_nSecond = 0;
    int32_t m_nWeekday = 0;  // 0 = Sunday

    // Fills the record from seconds since 1970-01-01 UTC in the local time
    // zone; an unrepresentable time gives an all-zero record.
    void FromTime(int64_t t);
    // The record read as local standard time (daylight saving time taken as
    // not in force); the weekday is not used. Fields outside their ranges
    // carry over as mktime carries them (month 13 is January of the next
    // year, day 0 the last day of the month before), whatever their size.
    // -1 when the result cannot be represented.
    int64_t ToTime() const;
};

// The local time as "YYYY-MM-DD hh:mm:ss" (19 characters); returns buf.
char* SFormatTime(char* buf, int64_t t, size_t cap = kPathBufSize);
