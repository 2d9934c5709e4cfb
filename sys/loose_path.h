#pragma once
#include <string>

// Loose files are named the Windows way: "\" or "/" as separators and names
// matched without regard to ASCII case. On Linux the exact name is tried
// first; when a component is missing, the folder is searched for a name that
// differs only in ASCII case.
namespace plat {

// "\" -> "/", runs of "/" collapsed.
std::string ToForwardSlashes(const std::string& path);

// ASCII-only case folding, whatever the locale.
char AsciiLower(char c);
bool EqualsNoCase(const std::string& a, const std::string& b);

// The on-disk path of an existing file or folder; false (and `out` untouched)
// when no such entry exists under any spelling.
bool ResolveLoosePath(const std::string& path, std::string* out);

// Like ResolveLoosePath, but the components that do not exist are kept as
// given: the path to use when creating a file whose parent folders may exist
// under another case.
std::string MapLoosePath(const std::string& path);

} // namespace plat
