#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Facts about the machine in fixed records (processor, memory, first disk,
// system and network adapters) and process-unique ids with their text form.
// The processor and system records are gathered once and cached; the
// process start-up fills both caches before other threads ask (the caches
// are guarded anyway). Every function returns 1 (0 only for a null record);
// a fact that cannot be read leaves its fields at 0 or empty.

struct SCpuInfo {
    char m_szBrand[49];   // brand string of extended leaves 0x80000002..4
    int32_t m_nFamily;    // bits 8..11 of the signature (Intel and AMD only)
    int32_t m_nStepping;  // bits 0..3 of the signature (Intel and AMD only)
    int32_t m_nReserved;  // always 0
    int32_t m_nCount;     // processors online, at most 32
};

struct SAdapterInfo {
    uint8_t m_aMac[6];    // hardware address
    char m_szMac[18];     // "%02X-%02X-%02X-%02X-%02X-%02X"
};

constexpr int kMaxAdapters = 4;

struct SOsInfo {
    // "<system> <release> " from uname, e.g. "Linux 6.1.0-18-amd64 " (cut to
    // 63 characters); empty when unknown.
    char m_szOsName[64];
    SAdapterInfo m_aAdapter[kMaxAdapters];  // the first adapters, by interface index
    int32_t m_nAdapters;  // entries filled, 0..4
    // System version numbers and a server-edition flag: Linux has no such
    // numbers, so they are 0.
    uint16_t m_nMinor;
    uint16_t m_nMajor;
    uint16_t m_nServer;
};

struct SMemoryInfo {
    uint32_t m_nTotalPhys;  // total physical memory in KB (cut to 32 bits)
    uint32_t m_nAvailPhys;  // available physical memory in KB (cut to 32 bits)
};

struct SDiskInfo {
    // "<product id>_<revision>" of the first physical disk, from sysfs (the
    // device is never opened); empty when the disk does not tell them.
    char m_szDevice[256];
};

struct SGuid {
    uint32_t m_nData1;      // 0
    uint32_t m_nCounter;    // process-wide counter
    uint16_t m_nData2;      // 0
    uint16_t m_nData3;      // 0x1000
    uint32_t m_nThreadId;   // low 16 bits of the calling thread's id
    uint32_t m_nProcessId;  // low 16 bits of the process id
    uint8_t m_aNode[6];     // hardware address of the first adapter
};

constexpr size_t kGuidTextSize = 50;  // 49 characters and a NUL

// Copies the cached record into `info` when info->m_nCount is 0.
int SGetCpuInfo(SCpuInfo* info);
int SGetMemoryInfo(SMemoryInfo* info);
int SGetDiskInfo(SDiskInfo* info);
// Copies the cached record into `info` when info->m_nAdapters is 0; the
// cache is gathered again while it holds no adapter.
int SGetOsInfo(SOsInfo* info);
int SMakeGuid(SGuid* guid);
// "%8.8x-%4.4x-%4.4x-%8.8x-%2.2x..(6)..-%4.4x%4.4x"; 0 when `cap` is below
// kGuidTextSize.
int SGuidToString(const SGuid* guid, char* text, size_t cap = kGuidTextSize);

// The pieces behind the records, for tests with made-up machines.
namespace machine_info_detail {

// Fills brand, family and stepping from the text of /proc/cpuinfo (the
// first processor's entries; the count is left alone).
void ParseCpuInfoText(const std::string& text, SCpuInfo* info);

// The disk text from a sysfs block folder laid out like /sys/block.
void ReadDiskInfoFrom(const std::string& sysBlock, SDiskInfo* info);

// Replaces the adapter list (hardware addresses in system order) with the
// given source; an empty function restores the real one.
using AdapterSource = std::function<std::vector<std::array<uint8_t, 6>>()>;
void SetAdapterSourceForTest(AdapterSource source);

} // namespace machine_info_detail
