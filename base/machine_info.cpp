/*
 * Gathers machine facts from cpuid or /proc/cpuinfo, /proc/meminfo, sysfs, getifaddrs and uname
 * into fixed-size records. The processor and system records live in a single Caches object guarded
 * by one mutex; they are gathered on first use and gathered again while they hold no processor
 * count or no adapter. SMakeGuid takes its hardware address from the system record and keeps it in
 * the same cache. The test hooks swap the adapter source and clear the system and id caches, so
 * the next call gathers again.
 */
#include "base/machine_info.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <mutex>
#include <net/if.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
// Only x86 builds can run cpuid; any other build parses /proc/cpuinfo instead.
#define ZK_HAVE_CPUID 1
#endif

namespace {

using Mac = std::array<uint8_t, 6>;

std::string Trim(const std::string& s)
{
    // A string that is all blanks trims to an empty string.
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool ReadSmallFile(const std::string& path, std::string* out)
{
    // False only when the file cannot be opened; an empty file gives true and empty text.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

// cap must be at least 1. The text is cut to cap-1 bytes and always ends in a NUL; a 17-character
// address fills an 18-byte field exactly.
void CopyCut(char* dst, size_t cap, const std::string& s)
{
    size_t n = std::min(s.size(), cap - 1);
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

bool IsKnownVendor(const std::string& vendor) { return vendor == "GenuineIntel" || vendor == "AuthenticAMD"; }

int32_t ProcessorCount()
{
    // Zero when the system cannot tell; above 32 the count is held at 32.
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (n <= 0)
        return 0;
    return static_cast<int32_t>(std::min<long>(n, 32));
}

void GatherCpu(SCpuInfo* info)
{
    // Zeroing first leaves at 0 every field that cannot be read.
    std::memset(info, 0, sizeof *info);
#ifdef ZK_HAVE_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        char vendor[13];
        // The vendor string comes from leaf 0 in the register order EBX, EDX, ECX, which gives 12
        // characters.
        std::memcpy(vendor, &b, 4);
        std::memcpy(vendor + 4, &d, 4);
        std::memcpy(vendor + 8, &c, 4);
        vendor[12] = '\0';
        if (IsKnownVendor(vendor) && __get_cpuid(1, &a, &b, &c, &d)) {
            // Tracing a signature of 0x000906EA: (a >> 8) & 0xF gives family 6, and a & 0xF gives
            // stepping 10.
            info->m_nFamily = static_cast<int32_t>((a >> 8) & 0xF);
            info->m_nStepping = static_cast<int32_t>(a & 0xF);
        }
    }
    // The brand needs extended leaves up to 0x80000004; their three 16-byte answers make 48
    // characters, and the NUL goes in byte 48.
    if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000004) {
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            unsigned r[4] = {};
            __get_cpuid(0x80000002 + leaf, &r[0], &r[1], &r[2], &r[3]);
            std::memcpy(info->m_szBrand + leaf * 16, r, 16);
        }
        info->m_szBrand[48] = '\0';
    }
#else
    std::string text;
    if (ReadSmallFile("/proc/cpuinfo", &text))
        machine_info_detail::ParseCpuInfoText(text, info);
#endif
    info->m_nReserved = 0;
    // The processor count is filled on every path, including when cpuid answered nothing.
    info->m_nCount = ProcessorCount();
}

std::string MacText(const Mac& mac)
{
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return buf;
}

// Network interfaces with a 6-byte hardware address, loopback excluded, in
// the order of their interface index.
std::vector<Mac> SystemAdapters()
{
    // Each address keeps its interface index; the stable sort orders by index and keeps the list's
    // order when two indexes are equal.
    std::vector<std::pair<int, Mac>> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // Only AF_PACKET entries carry the link-layer address; entries with no address and
        // loopback interfaces are skipped.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        const sockaddr_ll* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        if (ll->sll_halen != 6)
            continue;
        Mac mac;
        std::memcpy(mac.data(), ll->sll_addr, 6);
        found.emplace_back(ll->sll_ifindex, mac);
    }
    ::freeifaddrs(list);
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<Mac> out;
    for (const auto& f : found)
        out.push_back(f.second);
    return out;
}

// One mutex guards every cached record, the id address and the adapter source.
struct Caches {
    std::mutex lock;
    SCpuInfo cpu{};
    bool cpuBuilt = false;
    SOsInfo os{};
    bool osBuilt = false;
    Mac guidMac{};
    machine_info_detail::AdapterSource adapterSource;
};

Caches& State()
{
    static Caches caches;
    return caches;
}

// The first id gets counter 1; after 2^32 ids the counter wraps.
std::atomic<uint32_t> g_guidCounter{0};

void GatherOs(Caches& s, SOsInfo* info)
{
    std::memset(info, 0, sizeof *info);
    // An empty test source means the system's adapters are used.
    std::vector<Mac> adapters = s.adapterSource ? s.adapterSource() : SystemAdapters();
    for (const Mac& mac : adapters) {
        // At most kMaxAdapters adapters are kept; any beyond that are dropped. The version fields
        // stay 0 from the memset.
        if (info->m_nAdapters >= kMaxAdapters)
            break;
        SAdapterInfo& a = info->m_aAdapter[info->m_nAdapters++];
        std::memcpy(a.m_aMac, mac.data(), 6);
        CopyCut(a.m_szMac, sizeof a.m_szMac, MacText(mac));
    }
    utsname u;
    if (::uname(&u) == 0)
        CopyCut(info->m_szOsName, sizeof info->m_szOsName, std::string(u.sysname) + " " + u.release + " ");
}

} // namespace

int SGetCpuInfo(SCpuInfo* info)
{
    if (!info)
        return 0;
    Caches& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // A cached count of 0 means the first gathering found nothing, so it is tried again on each
    // call.
    if (!s.cpuBuilt || s.cpu.m_nCount == 0) {
        GatherCpu(&s.cpu);
        s.cpuBuilt = true;
    }
    // The cache is copied only into a record whose count is still 0; a record the caller already
    // filled is left as it is, yet the result is still 1.
    if (info->m_nCount == 0)
        *info = s.cpu;
    return 1;
}

int SGetOsInfo(SOsInfo* info)
{
    if (!info)
        return 0;
    Caches& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // A machine with no adapters gathers again on every call.
    if (!s.osBuilt || s.os.m_nAdapters == 0) {
        GatherOs(s, &s.os);
        s.osBuilt = true;
    }
    if (info->m_nAdapters == 0)
        *info = s.os;
    return 1;
}

int SGetMemoryInfo(SMemoryInfo* info)
{
    if (!info)
        return 0;
    info->m_nTotalPhys = 0;
    info->m_nAvailPhys = 0;
    uint64_t totalKb = 0, availKb = 0, freeKb = 0;
    bool haveAvail = false;
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long v = 0;
        // /proc/meminfo gives sizes in kB; MemAvailable is preferred, MemFree is used when it is
        // missing, and sysconf is used when MemTotal is missing.
        if (std::sscanf(line.c_str(), "MemTotal: %llu", &v) == 1)
            totalKb = v;
        else if (std::sscanf(line.c_str(), "MemAvailable: %llu", &v) == 1) {
            availKb = v;
            haveAvail = true;
        } else if (std::sscanf(line.c_str(), "MemFree: %llu", &v) == 1)
            freeKb = v;
    }
    if (!haveAvail)
        availKb = freeKb;
    if (totalKb == 0) {
        long pages = ::sysconf(_SC_PHYS_PAGES), avail = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
        if (pages > 0 && size > 0) {
            // For example, 4,194,304 pages of 4096 bytes shifted right by 10 gives 16,777,216 KB.
            totalKb = (static_cast<uint64_t>(pages) * static_cast<uint64_t>(size)) >> 10;
            if (avail > 0)
                availKb = (static_cast<uint64_t>(avail) * static_cast<uint64_t>(size)) >> 10;
        }
    }
    // Values are cut to 32 bits, so any size above 2^32 KB keeps only its low bits.
    info->m_nTotalPhys = static_cast<uint32_t>(totalKb);
    info->m_nAvailPhys = static_cast<uint32_t>(availKb);
    return 1;
}

int SGetDiskInfo(SDiskInfo* info)
{
    if (!info)
        return 0;
    // The result is 1 even when no disk was found; the record is then empty.
    machine_info_detail::ReadDiskInfoFrom("/sys/block", info);
    return 1;
}

int SMakeGuid(SGuid* guid)
{
    if (!guid)
        return 0;
    Caches& s = State();
    Mac mac;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        mac = s.guidMac;
    }
    // The gathering runs outside the lock because SGetOsInfo takes the same mutex, which cannot be
    // locked twice. While there is no adapter the address stays all zeros and is looked up again
    // on the next id.
    if (mac == Mac{}) {
        SOsInfo os{};
        SGetOsInfo(&os);
        if (os.m_nAdapters > 0)
            std::memcpy(mac.data(), os.m_aAdapter[0].m_aMac, 6);
        std::lock_guard<std::mutex> guard(s.lock);
        s.guidMac = mac;
    }
    std::memset(guid, 0, sizeof *guid);
    guid->m_nData1 = 0;
    guid->m_nCounter = g_guidCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    guid->m_nData2 = 0;
    guid->m_nData3 = 0x1000;
    // Only the low 16 bits of the thread and process ids are kept, so each prints as exactly four
    // hex digits.
    guid->m_nThreadId = static_cast<uint32_t>(::gettid()) & 0xFFFF;
    guid->m_nProcessId = static_cast<uint32_t>(::getpid()) & 0xFFFF;
    std::memcpy(guid->m_aNode, mac.data(), 6);
    return 1;
}

int SGuidToString(const SGuid* guid, char* text, size_t cap)
{
    // When there is any room, a refused call still leaves an empty string in `text`.
    if (!guid || !text || cap < kGuidTextSize) {
        if (text && cap > 0)
            text[0] = '\0';
        return 0;
    }
    const uint8_t* n = guid->m_aNode;
    // Widths 8+4+4+8+12+4+4 plus five dashes make 49 characters, so a buffer of kGuidTextSize fits
    // the text and its NUL.
    std::snprintf(text, cap, "%8.8x-%4.4x-%4.4x-%8.8x-%2.2x%2.2x%2.2x%2.2x%2.2x%2.2x-%4.4x%4.4x", guid->m_nData1,
                  static_cast<unsigned>(guid->m_nData2), static_cast<unsigned>(guid->m_nData3), guid->m_nCounter,
                  n[0], n[1], n[2], n[3], n[4], n[5], guid->m_nThreadId, guid->m_nProcessId);
    return 1;
}

namespace machine_info_detail {

void ParseCpuInfoText(const std::string& text, SCpuInfo* info)
{
    std::string vendor, brand;
    long family = -1, stepping = -1;
    bool seenProcessor = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = Trim(line.substr(0, colon));
        std::string value = Trim(line.substr(colon + 1));
        // A second "processor" key ends the scan, and the first value seen for each key is the one
        // kept.
        if (key == "processor") {
            if (seenProcessor)
                break;  // the first processor's entries only
            seenProcessor = true;
        } else if (key == "vendor_id" && vendor.empty()) {
            vendor = value;
        } else if (key == "model name" && brand.empty()) {
            brand = value;
        } else if (key == "cpu family" && family < 0) {
            family = std::strtol(value.c_str(), nullptr, 10);
        } else if (key == "stepping" && stepping < 0) {
            stepping = std::strtol(value.c_str(), nullptr, 10);
        }
    }
    CopyCut(info->m_szBrand, sizeof info->m_szBrand, brand);
    info->m_nFamily = 0;
    info->m_nStepping = 0;
    // The brand is kept for any vendor, but family and stepping only for Intel and AMD. A listed
    // family of 25 is stored as 15, and a stepping of 0 or one that did not parse stays 0.
    if (IsKnownVendor(vendor)) {
        // The listed family adds the extended family bits once the base
        // family is 15; the record keeps the 4-bit base family.
        if (family > 0)
            info->m_nFamily = static_cast<int32_t>(std::min<long>(family, 15));
        if (stepping > 0)
            info->m_nStepping = static_cast<int32_t>(stepping & 0xF);
    }
}

void ReadDiskInfoFrom(const std::string& sysBlock, SDiskInfo* info)
{
    std::memset(info, 0, sizeof *info);
    DIR* d = ::opendir(sysBlock.c_str());
    if (!d)
        return;
    std::vector<std::string> names;
    // Names starting with '.' are skipped, which drops "." and "..".
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    }
    ::closedir(d);
    // Sorting makes the choice repeatable; "nvme0n1" sorts before "sda", for example.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string dir = sysBlock + "/" + name;
        struct stat st;
        if (::stat((dir + "/device").c_str(), &st) != 0)
            continue;  // virtual block devices (loop, ram, zram, dm) have no device
        std::string removable;
        if (ReadSmallFile(dir + "/removable", &removable) && Trim(removable) == "1")
            continue;  // optical drives and card readers are not the system disk
        // The first physical disk is the answer, whether or not it tells.
        std::string model, rev;
        if (!ReadSmallFile(dir + "/device/model", &model))
            return;
        // firmware_rev is read only when rev is absent; when neither can be read the record stays
        // empty and no later disk is tried.
        if (!ReadSmallFile(dir + "/device/rev", &rev) && !ReadSmallFile(dir + "/device/firmware_rev", &rev))
            return;
        // A model of "DISK01  " with revision "1.0" gives "DISK01_1.0", since both parts are
        // trimmed.
        CopyCut(info->m_szDevice, sizeof info->m_szDevice, Trim(model) + "_" + Trim(rev));
        return;
    }
}

void SetAdapterSourceForTest(AdapterSource source)
{
    Caches& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.adapterSource = std::move(source);
    // Clearing osBuilt and the id address makes the next system record and id use the new source;
    // the processor cache is untouched.
    s.osBuilt = false;
    s.guidMac = Mac{};
}

} // namespace machine_info_detail
