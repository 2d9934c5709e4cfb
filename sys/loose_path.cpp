#include "sys/loose_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace plat {

std::string ToForwardSlashes(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        char d = (c == '\\') ? '/' : c;
        if (d == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(d);
    }
    return out;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

namespace {

bool EntryExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to case; the
// smallest such name when several differ only in case, so the answer does not
// depend on the order of the directory.
bool FindNoCase(const std::string& dir, const std::string& name, std::string* found)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return false;
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        if (EqualsNoCase(entry, name) && (!any || entry < *found)) {
            *found = entry;
            any = true;
        }
    }
    ::closedir(d);
    return any;
}

std::vector<std::string> SplitComponents(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Resolves components one by one. Returns the number of leading components
// that exist; `out` receives the resolved prefix followed by the rest as given.
size_t Walk(const std::string& path, std::string* out)
{
    std::string norm = ToForwardSlashes(path);
    bool absolute = !norm.empty() && norm[0] == '/';
    std::vector<std::string> parts = SplitComponents(norm);
    std::string cur = absolute ? "/" : "";
    size_t resolved = 0;
    bool lost = false;
    for (const std::string& part : parts) {
        std::string next = cur.empty() || cur.back() == '/' ? cur + part : cur + "/" + part;
        if (!lost) {
            if (part == "." || part == ".." || EntryExists(next)) {
                ++resolved;
            } else {
                std::string found;
                if (FindNoCase(cur.empty() ? "." : cur, part, &found)) {
                    next = cur.empty() || cur.back() == '/' ? cur + found : cur + "/" + found;
                    ++resolved;
                } else {
                    lost = true;
                }
            }
        }
        cur = next;
    }
    if (norm.size() > 1 && norm.back() == '/' && !cur.empty() && cur.back() != '/')
        cur.push_back('/');
    *out = cur;
    return lost ? resolved : parts.size();
}

} // namespace

bool ResolveLoosePath(const std::string& path, std::string* out)
{
    if (path.empty())
        return false;
    std::string norm = ToForwardSlashes(path);
    if (EntryExists(norm)) {
        *out = norm;
        return true;
    }
    std::string walked;
    size_t total = SplitComponents(norm).size();
    if (Walk(norm, &walked) != total || !EntryExists(walked))
        return false;
    *out = walked;
    return true;
}

std::string MapLoosePath(const std::string& path)
{
    std::string norm = ToForwardSlashes(path);
    if (norm.empty() || EntryExists(norm))
        return norm;
    std::string walked;
    Walk(norm, &walked);
    return walked;
}

} // namespace plat
