#include "sys/loose_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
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

int64_t Nanoseconds(const struct timespec& t)
{
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Hash of the ASCII folding of `name`, without building the folded copy.
uint32_t FoldedHash(const char* name, size_t size)
{
    uint64_t h = 14695981039346656037ull;  // 64-bit FNV-1a
    for (size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(AsciiLower(name[i]));
        h *= 1099511628211ull;
    }
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Orders by folded name, then byte-wise by name: the spellings of one
// folding sit together, the smallest first.
bool FoldedLess(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(AsciiLower(a[i]));
        const unsigned char y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// One entry of a listing: its name and what readdir said it is.
struct Entry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

// One folder as read from disk. The folder is known by its identity and
// modification time when it was listed; any entry created, removed or
// renamed in it since changes the time.
//
// Looked up on every open of a data file, so it is laid out for that: the
// entries in one array in FoldedLess order, and an open-addressing index
// from the hash of a folding to the first entry with that folding.
class Listing {
public:
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t mtime = 0;

    void Add(const char* name, unsigned char type) { m_entries.push_back(Entry{name, type}); }

    // Once every entry was added.
    void Index()
    {
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return FoldedLess(a.name, b.name); });
        size_t slots = 16;
        while (slots < m_entries.size() * 2)
            slots *= 2;
        m_slots.assign(slots, Slot{});
        m_mask = slots - 1;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const std::string& name = m_entries[i].name;
            if (i > 0 && EqualsNoCase(name, m_entries[i - 1].name))
                continue;  // the group's first entry stands for it
            const uint32_t hash = FoldedHash(name.data(), name.size());
            size_t at = hash & m_mask;
            while (m_slots[at].first != 0)
                at = (at + 1) & m_mask;
            m_slots[at] = Slot{hash, static_cast<uint32_t>(i + 1)};
        }
    }

    bool Matches(const struct stat& st) const
    {
        return st.st_dev == dev && st.st_ino == ino && Nanoseconds(st.st_mtim) == mtime;
    }

    bool Find(const std::string& name, std::string* found) const
    {
        size_t first = 0, end = 0;
        if (!Spellings(name, &first, &end))
            return false;
        for (size_t i = first; i < end; ++i) {
            if (m_entries[i].name == name) {
                *found = name;
                return true;
            }
        }
        *found = m_entries[first].name;
        return true;
    }

    // True when the entry spelled exactly `name` is a regular file (not a
    // link, nor of a type the file system would not tell).
    bool IsRegularFile(const std::string& name) const
    {
        size_t first = 0, end = 0;
        if (!Spellings(name, &first, &end))
            return false;
        for (size_t i = first; i < end; ++i)
            if (m_entries[i].name == name)
                return m_entries[i].type == DT_REG;
        return false;
    }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t first = 0;  // index of the group's first entry + 1; 0 for a free slot
    };

    // The entries [first, end) whose names fold like `name`; false when none.
    bool Spellings(const std::string& name, size_t* first, size_t* end) const
    {
        if (m_slots.empty())
            return false;
        const uint32_t hash = FoldedHash(name.data(), name.size());
        for (size_t at = hash & m_mask; m_slots[at].first != 0; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.hash != hash || !EqualsNoCase(m_entries[slot.first - 1].name, name))
                continue;
            *first = slot.first - 1;
            size_t i = *first + 1;
            while (i < m_entries.size() && EqualsNoCase(m_entries[i].name, name))
                ++i;
            *end = i;
            return true;
        }
        return false;
    }

    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

// A folder changed less than this before it was listed may change again
// without its time stamp moving (time stamps advance in clock ticks, or in
// whole seconds on file systems without sub-second times), so such a listing
// is used once and not kept.
constexpr int64_t kSettleNs = 100 * 1000000LL;
constexpr int64_t kSettleWholeSecondsNs = 2 * 1000000000LL;

bool IsSettled(const struct stat& st, int64_t listedAt)
{
    const int64_t margin = st.st_mtim.tv_nsec == 0 ? kSettleWholeSecondsNs : kSettleNs;
    return listedAt - Nanoseconds(st.st_mtim) > margin;
}

// Reads the folder whose attributes `st` were taken just before; false
// when it cannot be opened.
bool ReadListing(const std::string& dir, const struct stat& st, Listing* out)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    out->dev = st.st_dev;
    out->ino = st.st_ino;
    out->mtime = Nanoseconds(st.st_mtim);
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        out->Add(e->d_name, e->d_type);
    }
    ::closedir(d);
    out->Index();
    return true;
}

// The cached listings by the folder's on-disk path. Bounded: when it grows
// past kMaxFolders it starts again empty.
class ListingCache {
public:
    // Looks `name` up in `dir`; `isFolder` tells whether `dir` is a folder
    // at all (it may be a missing path or a file). With `sibling`, the same
    // listing also tells whether the entry spelled exactly `sibling` is a
    // regular file (`siblingIsFile`).
    bool Find(const std::string& dir, const std::string& name, std::string* found, bool* isFolder,
              const std::string* sibling, bool* siblingIsFile)
    {
        const std::string key = dir.empty() ? "." : dir;
        struct stat st;
        *isFolder = ::stat(key.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (!*isFolder)
            return false;
        auto answer = [&](const Listing& listing) {
            if (sibling)
                *siblingIsFile = listing.IsRegularFile(*sibling);
            return listing.Find(name, found);
        };
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_folders.find(key);
            if (it != m_folders.end()) {
                if (it->second.Matches(st))
                    return answer(it->second);
                m_folders.erase(it);
            }
        }
        // Read outside the lock: a large folder takes a while.
        struct timespec now;
        ::clock_gettime(CLOCK_REALTIME, &now);
        Listing listing;
        if (!ReadListing(key, st, &listing))
            return false;
        const bool ok = answer(listing);
        if (IsSettled(st, Nanoseconds(now))) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_folders.size() >= kMaxFolders)
                m_folders.clear();
            m_folders[key] = std::move(listing);
        }
        return ok;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_folders.clear();
    }

private:
    static constexpr size_t kMaxFolders = 256;
    std::mutex m_mutex;
    std::unordered_map<std::string, Listing> m_folders;
};

ListingCache& Listings()
{
    static ListingCache* cache = new ListingCache;  // used until the very end
    return *cache;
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

struct WalkResult {
    size_t total = 0;           // components of the path
    size_t resolved = 0;        // leading components that exist
    bool lastParentIsFolder = false;  // when only the last one is missing
};

// Resolves the components of the "/" form `norm` one by one; `out` receives
// the resolved prefix followed by the rest as given.
WalkResult Walk(const std::string& norm, std::string* out)
{
    bool absolute = !norm.empty() && norm[0] == '/';
    std::vector<std::string> parts = SplitComponents(norm);
    std::string cur = absolute ? "/" : "";
    WalkResult r;
    r.total = parts.size();
    bool lost = false;
    for (const std::string& part : parts) {
        std::string next = cur.empty() || cur.back() == '/' ? cur + part : cur + "/" + part;
        if (!lost) {
            if (part == "." || part == ".." || EntryExists(next)) {
                ++r.resolved;
            } else {
                std::string found;
                bool isFolder = false;
                // An exact match in the listing is one the file system has
                // just denied: the listing is behind, the entry is gone.
                if (Listings().Find(cur, part, &found, &isFolder, nullptr, nullptr) && found != part) {
                    next = cur.empty() || cur.back() == '/' ? cur + found : cur + "/" + found;
                    ++r.resolved;
                } else {
                    lost = true;
                    r.lastParentIsFolder = isFolder;
                }
            }
        }
        cur = next;
    }
    if (norm.size() > 1 && norm.back() == '/' && !cur.empty() && cur.back() != '/')
        cur.push_back('/');
    *out = cur;
    return r;
}

} // namespace

LooseLookup LookUpLoosePath(const std::string& path, std::string* out)
{
    std::string norm = ToForwardSlashes(path);
    if (norm.empty())
        return LooseLookup::kMissingFile;
    if (EntryExists(norm)) {
        *out = norm;
        return LooseLookup::kFound;
    }
    std::string walked;
    const WalkResult r = Walk(norm, &walked);
    if (r.resolved + 1 == r.total)
        return r.lastParentIsFolder ? LooseLookup::kMissingFile : LooseLookup::kMissingFolder;
    if (r.resolved < r.total)
        return LooseLookup::kMissingFolder;
    if (EntryExists(walked)) {
        *out = walked;
        return LooseLookup::kFound;
    }
    // Every name matched, yet the whole does not exist ("file/" or "file/.."
    // over a file): whether the parent is a folder decides.
    while (norm.size() > 1 && norm.back() == '/')
        norm.pop_back();
    const size_t slash = norm.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : norm.substr(0, slash));
    std::string realParent;
    struct stat st;
    const bool parentIsFolder = ResolveLoosePath(parent, &realParent) && ::stat(realParent.c_str(), &st) == 0 &&
                                S_ISDIR(st.st_mode);
    return parentIsFolder ? LooseLookup::kMissingFile : LooseLookup::kMissingFolder;
}

bool ResolveLoosePath(const std::string& path, std::string* out)
{
    if (path.empty())
        return false;
    return LookUpLoosePath(path, out) == LooseLookup::kFound;
}

bool FindInFolderNoCase(const std::string& dir, const std::string& name, std::string* found, bool* isFolder,
                        const std::string* sibling, bool* siblingIsFile)
{
    bool folder = false;
    bool file = false;
    const bool ok = Listings().Find(dir, name, found, &folder, sibling, &file);
    if (isFolder)
        *isFolder = folder;
    if (siblingIsFile)
        *siblingIsFile = file;
    return ok;
}

void ForgetFolderListings()
{
    Listings().Clear();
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
