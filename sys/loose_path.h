#pragma once
#include <string>

// Loose files are named the Windows way: "\" or "/" as separators and names
// matched without regard to ASCII case. On Linux the exact name is tried
// first; when a component is missing, the folder is searched for a name that
// differs only in ASCII case.
//
// Those searches go through a per-folder listing cache: a folder is read once
// and its listing reused while the folder's identity and modification time
// stay the same, so a file created, renamed or removed in it is seen at the
// next lookup. A listing taken too soon after the folder's last change (the
// file system's time stamps are coarser than the changes) is not kept.
namespace plat {

// "\" -> "/", runs of "/" collapsed.
std::string ToForwardSlashes(const std::string& path);

// ASCII-only case folding, whatever the locale.
char AsciiLower(char c);
bool EqualsNoCase(const std::string& a, const std::string& b);

// The on-disk path of an existing file or folder; false (and `out` untouched)
// when no such entry exists under any spelling.
bool ResolveLoosePath(const std::string& path, std::string* out);

// What a lookup found: the entry, or which part of the path is missing.
enum class LooseLookup {
    kFound,          // `out` holds the on-disk path
    kMissingFile,    // the folder exists, the last component does not
    kMissingFolder,  // a folder on the way is missing (or is not a folder)
};

// ResolveLoosePath that also tells a missing file from a missing folder, from
// the one walk (the Windows errors "file not found" and "path not found").
LooseLookup LookUpLoosePath(const std::string& path, std::string* out);

// The entry of the on-disk folder `dir` ("" for the working directory) whose
// name equals `name` without regard to case: the exact name when it exists,
// else the smallest of the names that differ only in case. Answered from the
// listing cache.
// `isFolder` (may be null) tells whether `dir` is a folder at all.
// With `sibling`, `siblingIsFile` tells from the same listing (so without a
// further system call) whether `dir` holds an entry spelled exactly
// `sibling` that is a regular file; false when the listing cannot tell (a
// link, a file system without entry types).
bool FindInFolderNoCase(const std::string& dir, const std::string& name, std::string* found,
                        bool* isFolder = nullptr, const std::string* sibling = nullptr,
                        bool* siblingIsFile = nullptr);

// Drops every cached listing: for writers that have just changed a folder
// and want the next lookup to read it again whatever its time stamp says.
void ForgetFolderListings();

// Like ResolveLoosePath, but the components that do not exist are kept as
// given: the path to use when creating a file whose parent folders may exist
// under another case.
std::string MapLoosePath(const std::string& path);

} // namespace plat
