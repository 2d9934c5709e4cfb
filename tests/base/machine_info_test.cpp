/*
 * Checks the machine description functions: processor, memory, system name with network adapters,
 * disk model, and GUIDs built from an adapter address. Where a result depends on the host, only
 * its form and bounds are checked; the parsers are also fed fixed text, or a temporary folder laid
 * out like /sys/block, through machine_info_detail hooks. The adapter list is replaced with
 * SetAdapterSourceForTest and put back with an empty AdapterSource afterwards, because that source
 * is process state that later tests read. A null record makes the Get functions return 0, and the
 * tests show records already filled being left alone.
 */
#include "base/machine_info.h"

#include "tests/support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using machine_info_detail::AdapterSource;
using Mac = std::array<uint8_t, 6>;

// Restores the real adapter list when a test that made one up ends.
class FakeAdapters {
public:
    // Installs a source that hands back a copy of the given list on each call, so the list cannot
    // grow afterwards.
    explicit FakeAdapters(std::vector<Mac> macs)
    {
        machine_info_detail::SetAdapterSourceForTest([macs] { return macs; });
    }
    // An empty AdapterSource puts the real adapter list back for the tests that follow.
    ~FakeAdapters() { machine_info_detail::SetAdapterSourceForTest(AdapterSource()); }
};

std::string GuidText(const SGuid& g)
{
    // kGuidTextSize must hold the 49 characters of the text plus the NUL, since a 49-byte buffer
    // is refused further down.
    char text[kGuidTextSize];
    EXPECT_EQ(SGuidToString(&g, text), 1);
    return text;
}

// The brand, family and stepping come from the processor and differ between
// machines (a virtual machine may name its processor unlike the kernel's
// list), so only their form is checked here; the parser has its own cases.
TEST(MachineInfoTest, CpuRecordIsFilledAndCached)
{
    SCpuInfo cpu{};
    // Filling the brand with 'x' and the other fields with -1 shows which ones SGetCpuInfo really
    // wrote: an unterminated brand or a leftover -1 fails the checks below.
    std::memset(cpu.m_szBrand, 'x', sizeof cpu.m_szBrand);
    cpu.m_nFamily = cpu.m_nStepping = cpu.m_nReserved = -1;
    EXPECT_EQ(SGetCpuInfo(&cpu), 1);
    EXPECT_GE(cpu.m_nCount, 1);
    EXPECT_LE(cpu.m_nCount, 32);
    // The count is the number of online processors capped at 32, so a 64-processor host must
    // report 32.
    EXPECT_EQ(cpu.m_nCount, std::min<long>(::sysconf(_SC_NPROCESSORS_ONLN), 32));
    EXPECT_EQ(cpu.m_nReserved, 0);
    size_t len = ::strnlen(cpu.m_szBrand, sizeof cpu.m_szBrand);
    ASSERT_LT(len, sizeof cpu.m_szBrand);
    for (size_t i = 0; i < len; ++i)
        EXPECT_TRUE(cpu.m_szBrand[i] >= 0x20 && cpu.m_szBrand[i] < 0x7F) << "brand byte " << i;
    EXPECT_GE(cpu.m_nFamily, 0);
    EXPECT_LE(cpu.m_nFamily, 15);
    EXPECT_GE(cpu.m_nStepping, 0);
    EXPECT_LE(cpu.m_nStepping, 15);

    // Asked again, the same record comes back.
    SCpuInfo again{};
    EXPECT_EQ(SGetCpuInfo(&again), 1);
    EXPECT_STREQ(again.m_szBrand, cpu.m_szBrand);
    EXPECT_EQ(again.m_nFamily, cpu.m_nFamily);
    EXPECT_EQ(again.m_nStepping, cpu.m_nStepping);
    EXPECT_EQ(again.m_nCount, cpu.m_nCount);

    // A record with a count is left alone.
    SCpuInfo mine{};
    // A nonzero m_nCount marks the record as filled, so neither the count nor the brand is
    // replaced.
    mine.m_nCount = 77;
    std::strcpy(mine.m_szBrand, "mine");
    EXPECT_EQ(SGetCpuInfo(&mine), 1);
    EXPECT_EQ(mine.m_nCount, 77);
    EXPECT_STREQ(mine.m_szBrand, "mine");
    EXPECT_EQ(SGetCpuInfo(nullptr), 0);
}

struct CpuTextCase {
    const char* name;
    const char* text;
    const char* brand;
    int32_t family;
    int32_t stepping;
};

TEST(MachineInfoTest, ParseCpuInfoText)
{
    // Family 25 from an AMD text is reported as 15, and a vendor that is neither GenuineIntel nor
    // AuthenticAMD gets 0 for family and stepping even though its text gives them.
    const CpuTextCase cases[] = {
        {"intel", "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
                  "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\nstepping\t: 10\n",
         "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", 6, 10},
        {"amd extended family", "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 25\n"
                                "model name\t: AMD Ryzen 7 5800X\nstepping\t: 0\n",
         "AMD Ryzen 7 5800X", 15, 0},
        {"other vendor", "processor\t: 0\nvendor_id\t: CentaurHauls\ncpu family\t: 6\n"
                         "model name\t: VIA Nano\nstepping\t: 3\n",
         "VIA Nano", 0, 0},
        {"first processor only", "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n"
                                 "model name\t: First\nstepping\t: 1\n\nprocessor\t: 1\n"
                                 "vendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel name\t: Second\nstepping\t: 2\n",
         "First", 6, 1},
        {"no brand", "processor\t: 0\nCPU implementer\t: 0x41\n", "", 0, 0},
    };
    // m_nCount is preset to 3 and must come through unchanged, because the parser fills only
    // brand, family and stepping.
    for (const CpuTextCase& c : cases) {
        SCpuInfo cpu{};
        cpu.m_nCount = 3;
        machine_info_detail::ParseCpuInfoText(c.text, &cpu);
        EXPECT_STREQ(cpu.m_szBrand, c.brand) << c.name;
        EXPECT_EQ(cpu.m_nFamily, c.family) << c.name;
        EXPECT_EQ(cpu.m_nStepping, c.stepping) << c.name;
        EXPECT_EQ(cpu.m_nCount, 3) << c.name;
    }
    SCpuInfo cpu{};
    // An 80-character model name is cut to 48 characters in the brand.
    machine_info_detail::ParseCpuInfoText("model name\t: " + std::string(80, 'B') + "\n", &cpu);
    EXPECT_EQ(std::strlen(cpu.m_szBrand), 48u);
}

TEST(MachineInfoTest, MemoryIsPlausible)
{
    SMemoryInfo mem{};
    EXPECT_EQ(SGetMemoryInfo(&mem), 1);
    EXPECT_GT(mem.m_nTotalPhys, 0u);
    EXPECT_GT(mem.m_nAvailPhys, 0u);
    uint64_t pages = static_cast<uint64_t>(::sysconf(_SC_PHYS_PAGES));
    uint64_t bytes = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    // Total memory is in KiB truncated to 32 bits: 16 GiB is 17179869184 bytes, which shifted
    // right by 10 gives 16777216.
    EXPECT_EQ(mem.m_nTotalPhys, static_cast<uint32_t>(bytes >> 10));
    if (mem.m_nTotalPhys == static_cast<uint32_t>(bytes >> 10) && (bytes >> 10) <= UINT32_MAX) {
        EXPECT_LE(mem.m_nAvailPhys, mem.m_nTotalPhys);
    }
}

TEST(MachineInfoTest, SystemRecord)
{
    SOsInfo os{};
    EXPECT_EQ(SGetOsInfo(&os), 1);
    std::string name = os.m_szOsName;
    EXPECT_THAT(name, ::testing::StartsWith("Linux "));
    // The name starts with "Linux " and ends with a space, and the version fields below stay 0.
    EXPECT_THAT(name, ::testing::EndsWith(" "));
    EXPECT_EQ(os.m_nMajor, 0);
    EXPECT_EQ(os.m_nMinor, 0);
    EXPECT_EQ(os.m_nServer, 0);
    EXPECT_GE(os.m_nAdapters, 0);
    EXPECT_LE(os.m_nAdapters, kMaxAdapters);
    for (int i = 0; i < os.m_nAdapters; ++i) {
        const SAdapterInfo& a = os.m_aAdapter[i];
        char expected[18];
        // Each adapter's text is its six address bytes in uppercase hex joined by dashes, 17
        // characters plus the NUL, hence the buffer of 18.
        std::snprintf(expected, sizeof expected, "%02X-%02X-%02X-%02X-%02X-%02X", a.m_aMac[0], a.m_aMac[1],
                      a.m_aMac[2], a.m_aMac[3], a.m_aMac[4], a.m_aMac[5]);
        EXPECT_STREQ(a.m_szMac, expected);
    }
    EXPECT_EQ(SGetOsInfo(nullptr), 0);
}

TEST(MachineInfoTest, AdaptersAreCutToFourInSystemOrder)
{
    std::vector<Mac> macs;
    // Six addresses that differ only in the last byte, E1 to E6.
    for (uint8_t i = 1; i <= 6; ++i)
        macs.push_back({0x00, 0x1A, 0x2B, 0x3C, 0x4D, static_cast<uint8_t>(0xE0 + i)});
    FakeAdapters fake(macs);
    SOsInfo os{};
    SGetOsInfo(&os);
    // Only the first four are kept, in the order the source gave them, E1 through E4.
    ASSERT_EQ(os.m_nAdapters, 4);
    EXPECT_STREQ(os.m_aAdapter[0].m_szMac, "00-1A-2B-3C-4D-E1");
    EXPECT_STREQ(os.m_aAdapter[3].m_szMac, "00-1A-2B-3C-4D-E4");

    // A record that already holds adapters is not overwritten.
    os.m_aAdapter[0].m_szMac[0] = 'Z';
    SGetOsInfo(&os);
    EXPECT_EQ(os.m_aAdapter[0].m_szMac[0], 'Z');
}

TEST(MachineInfoTest, GuidTextAndCounter)
{
    // A single adapter fixes the node bytes of each GUID to a known address.
    FakeAdapters fake({{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xEF}});
    SGuid a{}, b{};
    ASSERT_EQ(SMakeGuid(&a), 1);
    ASSERT_EQ(SMakeGuid(&b), 1);
    // Two GUIDs made in a row on this thread differ in their counter by exactly 1.
    EXPECT_EQ(b.m_nCounter - a.m_nCounter, 1u);
    EXPECT_EQ(a.m_nData1, 0u);
    EXPECT_EQ(a.m_nData2, 0);
    EXPECT_EQ(a.m_nData3, 0x1000);
    // Process and thread ids keep only their low 16 bits.
    EXPECT_EQ(a.m_nProcessId, static_cast<uint32_t>(::getpid()) & 0xFFFF);
    EXPECT_EQ(a.m_nThreadId, static_cast<uint32_t>(::gettid()) & 0xFFFF);

    std::string text = GuidText(a);
    // Groups of 8, 4, 4, 8, 12 and 8 lowercase hex digits with five dashes: 44 digits plus 5
    // dashes make 49.
    ASSERT_EQ(text.size(), 49u);
    char counter[9];
    std::snprintf(counter, sizeof counter, "%08x", a.m_nCounter);
    char ids[9];
    // The last group puts the thread id before the process id, each as four hex digits.
    std::snprintf(ids, sizeof ids, "%04x%04x", a.m_nThreadId, a.m_nProcessId);
    EXPECT_EQ(text, std::string("00000000-0000-1000-") + counter + "-001a2b3c4def-" + ids);
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 27 || i == 40;
        EXPECT_TRUE(dash ? text[i] == '-' : std::isxdigit(static_cast<unsigned char>(text[i])) && !std::isupper(text[i]))
            << text << " at " << i;
    }

    SGuid fixed{};
    fixed.m_nCounter = 0xDEADBEEF;
    fixed.m_nData3 = 0x1000;
    fixed.m_nThreadId = 0xABCD;
    fixed.m_nProcessId = 0x0012;
    std::memcpy(fixed.m_aNode, "\x01\x02\x03\xFA\xFB\xFC", 6);
    // Each field prints at its own width: the counter as deadbeef, the node bytes in order, then
    // thread abcd and process 0012.
    EXPECT_EQ(GuidText(fixed), "00000000-0000-1000-deadbeef-010203fafbfc-abcd0012");

    char small[49] = "x";
    // A 49-byte buffer leaves no room for a NUL after 49 characters, so the call returns 0 and
    // leaves an empty string.
    EXPECT_EQ(SGuidToString(&a, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

TEST(MachineInfoTest, GuidsFromManyThreadsNeverRepeat)
{
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<uint32_t>> counters(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only its own vector, so collecting needs no lock; the set below then
        // shows all 2000 counters are distinct.
        threads.emplace_back([&counters, t] {
            for (int i = 0; i < kEach; ++i) {
                SGuid g{};
                SMakeGuid(&g);
                counters[t].push_back(g.m_nCounter);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    std::set<uint32_t> all;
    for (const auto& v : counters)
        all.insert(v.begin(), v.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

TEST(MachineInfoTest, NoAdaptersGiveZeroAddressUntilOneAppears)
{
    // A shared vector lets the installed lambda see adapters pushed later, which the copy held by
    // FakeAdapters could not.
    auto macs = std::make_shared<std::vector<Mac>>();
    machine_info_detail::SetAdapterSourceForTest([macs] { return *macs; });
    SOsInfo os{};
    SGetOsInfo(&os);
    EXPECT_EQ(os.m_nAdapters, 0);
    SGuid g{};
    SMakeGuid(&g);
    // With no adapters, the node is six zero bytes.
    EXPECT_EQ(Mac(), (Mac{g.m_aNode[0], g.m_aNode[1], g.m_aNode[2], g.m_aNode[3], g.m_aNode[4], g.m_aNode[5]}));
    EXPECT_THAT(GuidText(g), ::testing::HasSubstr("-000000000000-"));

    // Gathered again while empty: an adapter that shows up later is used.
    macs->push_back({0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x01});
    // The adapter list was empty, so it is gathered again and this GUID takes the new address.
    SMakeGuid(&g);
    EXPECT_THAT(GuidText(g), ::testing::HasSubstr("-aabbccddee01-"));
    // Restores the real source by hand, since this test did not use FakeAdapters.
    machine_info_detail::SetAdapterSourceForTest(AdapterSource());
}

TEST(MachineInfoTest, DiskInfoOnThisMachine)
{
    SDiskInfo disk;
    // Filling with 'x' makes an unterminated device string show up in the strnlen below.
    std::memset(&disk, 'x', sizeof disk);
    EXPECT_EQ(SGetDiskInfo(&disk), 1);
    size_t len = ::strnlen(disk.m_szDevice, sizeof disk.m_szDevice);
    EXPECT_LT(len, sizeof disk.m_szDevice);
    if (len > 0) {
        // A non-empty result joins model and revision with an underscore.
        EXPECT_NE(std::string(disk.m_szDevice).find('_'), std::string::npos);
    }
}

TEST(MachineInfoTest, DiskInfoFromSysfsLayout)
{
    struct Disk {
        std::string name;
        bool device;
        std::string removable, model, rev, firmwareRev;
    };
    struct Case {
        const char* label;
        std::vector<Disk> disks;
        std::string expected;
    } cases[] = {
        {"scsi disk after virtual ones",
         {{"loop0", false, "0", "", "", ""}, {"sda", true, "0", "ACME DISK       \n", "1.0 \n", ""},
          {"zram0", false, "0", "", "", ""}},
         "ACME DISK_1.0"},
        {"nvme firmware revision", {{"nvme0n1", true, "0", "Fast NVMe 1TB\n", "", "3B2QGXA7\n"}},
         "Fast NVMe 1TB_3B2QGXA7"},
        {"removable skipped", {{"sda", true, "1", "Card Reader\n", "1\n", ""}, {"sdb", true, "0", "Disk\n", "2\n", ""}},
         "Disk_2"},
        {"first disk tells nothing", {{"vda", true, "0", "", "", ""}, {"vdb", true, "0", "Other\n", "1\n", ""}}, ""},
        {"no disks", {{"loop0", false, "0", "", "", ""}}, ""},
        {"long model cut", {{"sda", true, "0", std::string(300, 'M'), "9", ""}}, std::string(255, 'M')},
    };
    // Trailing spaces and newlines are trimmed before model and revision are joined with '_', and
    // firmware_rev serves when there is no rev. A removable disk is skipped, while a first disk
    // with no model ends the search empty instead of moving on to vdb. A 300-character model
    // leaves 255 characters and no revision.
    for (const Case& c : cases) {
        zktest::TempDir root;
        // Every entry gets a removable file, but only entries with a device folder count as disks,
        // so loop0 and zram0 are passed over.
        for (const Disk& d : c.disks) {
            std::string dir = root / d.name;
            zktest::WriteFile(dir + "/removable", d.removable);
            if (!d.device)
                continue;
            ASSERT_EQ(::mkdir((dir + "/device").c_str(), 0755), 0);
            if (!d.model.empty())
                zktest::WriteFile(dir + "/device/model", d.model);
            if (!d.rev.empty())
                zktest::WriteFile(dir + "/device/rev", d.rev);
            if (!d.firmwareRev.empty())
                zktest::WriteFile(dir + "/device/firmware_rev", d.firmwareRev);
        }
        SDiskInfo disk;
        std::memset(&disk, 'x', sizeof disk);
        machine_info_detail::ReadDiskInfoFrom(root.path(), &disk);
        EXPECT_EQ(std::string(disk.m_szDevice), c.expected) << c.label;
    }
    SDiskInfo disk;
    // A folder that does not exist gives an empty device string.
    machine_info_detail::ReadDiskInfoFrom("/nonexistent/sys/block", &disk);
    EXPECT_STREQ(disk.m_szDevice, "");
}

} // namespace
