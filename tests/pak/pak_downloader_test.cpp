#include "pak/pak_downloader.h"
#include "base/log.h"
#include "pak/pak_manager.h"
#include "pak/pakfile.h"
#include "pak/update_pack.h"
#include "tests/pak/pak_test_util.h"
#include "tests/support/servers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Update packs and version files come from tools/update_pack_writer.py,
// archives from tools/spk_writer.py and the LZMA-alone streams from
// tools/lzma_alone_writer.py (Python's lzma module) or xz; the files are
// served by nginx on 127.0.0.1.

namespace {

using paktest::ReadAll;

using Clock = std::chrono::steady_clock;

std::map<std::string, std::string> ParseLines(const std::string& out)
{
    std::map<std::string, std::string> lines;
    std::istringstream in(out);
    std::string key, value;
    while (in >> key && std::getline(in, value))
        lines[key] = value.empty() ? "" : value.substr(1);
    return lines;
}

using zktest::RandomBytes;

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListDir(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Packs `in` into `out` as an LZMA-alone stream; the packed size.
int64_t WriteLzma(const std::string& in, const std::string& out, const std::vector<std::string>& options = {})
{
    std::vector<std::string> args = {in, out};
    args.insert(args.end(), options.begin(), options.end());
    zktest::CommandResult r = zktest::RunTool("lzma_alone_writer.py", args);
    EXPECT_EQ(r.exitCode, 0);
    return std::stoll(ParseLines(r.out)["packed_size"]);
}

// Writes an update pack of `data` to `file` with the writer's options; the
// CRC of the data.
uint32_t WritePack(const std::string& file, const std::string& data, const std::vector<std::string>& options = {})
{
    const std::string dataFile = file + ".data";
    zktest::WriteFile(dataFile, data);
    std::vector<std::string> args = {"pack", file, "--data-file", dataFile};
    args.insert(args.end(), options.begin(), options.end());
    zktest::CommandResult r = zktest::RunTool("update_pack_writer.py", args);
    EXPECT_EQ(r.exitCode, 0);
    ::unlink(dataFile.c_str());
    return static_cast<uint32_t>(std::stoul(ParseLines(r.out)["crc"]));
}

bool IsFinal(const SPakDownloadEvent& e) { return e.m_nKind == kPakDownReady || e.m_nKind == kPakDownFailed; }

// Takes events from `pop` until `finals` results came or the time is up.
template <class Pop>
std::vector<SPakDownloadEvent> CollectFinals(Pop pop, size_t finals, std::vector<SPakDownloadEvent>* progress = nullptr,
                                             int timeoutMs = 10000)
{
    std::vector<SPakDownloadEvent> out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < finals && Clock::now() < deadline) {
        const void* rec = pop();
        if (!rec) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        SPakDownloadEvent e;
        EXPECT_TRUE(SPakDownloadEvent::Decode(rec, &e));
        if (IsFinal(e))
            out.push_back(e);
        else if (progress)
            progress->push_back(e);
    }
    return out;
}

std::string Describe(const std::vector<SPakDownloadEvent>& events)
{
    std::string s;
    for (const auto& e : events)
        s += std::to_string(e.m_nKind) + ":" + e.m_strPath + " ";
    return s;
}

// ---------------------------------------------------------------- records

TEST(PakDownloadEvent, RecordLayoutIsLittleEndianAndFixed)
{
    SPakDownloadEvent e;
    e.m_nKind = kPakDownProgress;
    e.m_strPath = "settings/a.txt";
    e.m_nValueA = 0x0102030405060708ll;
    e.m_nValueB = -2;
    const SPakDownloadEvent::Record rec = e.Encode();
    ASSERT_EQ(rec.size(), 536u);
    EXPECT_EQ(rec[0], 2);
    EXPECT_EQ(rec[3], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 4)), "settings/a.txt");
    EXPECT_EQ(rec[520], 0x08);
    EXPECT_EQ(rec[527], 0x01);
    EXPECT_EQ(rec[528], 0xFE);
    EXPECT_EQ(rec[535], 0xFF);

    SPakDownloadEvent back;
    ASSERT_TRUE(SPakDownloadEvent::Decode(rec.data(), &back));
    EXPECT_EQ(back.m_nKind, e.m_nKind);
    EXPECT_EQ(back.m_strPath, e.m_strPath);
    EXPECT_EQ(back.m_nValueA, e.m_nValueA);
    EXPECT_EQ(back.m_nValueB, e.m_nValueB);

    // A path longer than the field is cut and still terminated.
    e.m_strPath = std::string(600, 'p');
    const SPakDownloadEvent::Record cut = e.Encode();
    EXPECT_EQ(cut[4 + 514], 'p');
    EXPECT_EQ(cut[4 + 515], 0);
    ASSERT_TRUE(SPakDownloadEvent::Decode(cut.data(), &back));
    EXPECT_EQ(back.m_strPath.size(), 515u);
    EXPECT_FALSE(SPakDownloadEvent::Decode(nullptr, &back));
}

// ---------------------------------------------------------------- LZMA

TEST(LzmaAloneUnpack, StreamsFromPythonAndXz)
{
    zktest::TempDir dir;
    const std::string data = RandomBytes(70000, 1) + std::string(100000, 'z');
    zktest::WriteFile(dir / "in.bin", data);
    zktest::WriteFile(dir / "empty.bin", "");

    struct Case {
        const char* label;
        std::string input;
        std::vector<std::string> options;
        bool ok;
    };
    const Case cases[] = {
        {"size unknown, end marker", "in.bin", {}, true},
        {"known size patched in", "in.bin", {"--known-size"}, true},
        {"empty data", "empty.bin", {"--known-size"}, true},
        {"cut short", "in.bin", {"--truncate", "2000"}, false},
        {"header only", "in.bin", {"--truncate", "13"}, false},
        {"damaged properties", "in.bin", {"--flip", "0"}, false},
        {"damaged data", "in.bin", {"--flip", "40"}, false},
        {"size above what an update pack can hold", "in.bin", {"--size", "0x100000000"}, false},
        {"size larger than the data", "in.bin", {"--size", "300000"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string packed = dir / "p.lzma";
        const std::string out = dir / "out.bin";
        WriteLzma(dir / c.input, packed, c.options);
        EXPECT_EQ(SUnpackLzmaAloneFile(packed.c_str(), out.c_str()), c.ok ? 1 : 0);
        if (c.ok)
            EXPECT_EQ(zktest::ReadFile(out), zktest::ReadFile(dir / c.input));
        else
            EXPECT_FALSE(Exists(out));  // a failure leaves nothing behind
        ::unlink(out.c_str());
    }

    // Not LZMA at all, a missing source, and the xz tool's own ".lzma".
    zktest::WriteFile(dir / "plain.bin", "this is not a packed stream at all");
    EXPECT_EQ(SUnpackLzmaAloneFile((dir / "plain.bin").c_str(), (dir / "o").c_str()), 0);
    EXPECT_EQ(SUnpackLzmaAloneFile((dir / "missing").c_str(), (dir / "o").c_str()), 0);
    EXPECT_EQ(SUnpackLzmaAloneFile(nullptr, (dir / "o").c_str()), 0);
    zktest::CommandResult xz = zktest::RunCommand({"/usr/bin/xz", "--format=lzma", "-c", dir / "in.bin"});
    ASSERT_EQ(xz.exitCode, 0);
    zktest::WriteFile(dir / "xz.lzma", xz.out);
    ASSERT_EQ(SUnpackLzmaAloneFile((dir / "xz.lzma").c_str(), (dir / "xz.out").c_str()), 1);
    EXPECT_EQ(zktest::ReadFile(dir / "xz.out"), data);
}

// ---------------------------------------------------------------- the object

TEST(PakDownloaderObject, InitStopAndRequestsWithoutAWorker)
{
    zktest::TempDir dir;
    {
        SPakDownloader d;  // never started: Stop and the destructor cope
        d.Stop();
        d.Stop();
        EXPECT_EQ(d.PopEvent(), nullptr);
        EXPECT_EQ(d.Request("settings/a.txt", 1), 1);  // queued, never run
        EXPECT_EQ(d.Request("", 1), 0);
        EXPECT_EQ(d.Request(nullptr, 0), 0);
    }
    {
        SPakDownloader d;
        EXPECT_EQ(d.Init(nullptr, "http://127.0.0.1:1"), 0);
        EXPECT_EQ(d.Init((dir / "dl").c_str(), nullptr), 0);
        // A ring that cannot hold a largest record is refused.
        EXPECT_EQ(d.Init((dir / "dl").c_str(), "http://127.0.0.1:1", 2 * SPakDownloader::kEventMaxRecord + 4), 0);
        d.Stop();
    }
    {
        SPakDownloader d;
        ASSERT_EQ(d.Init((dir / "deep/er/dl").c_str(), "http://127.0.0.1:1"), 1);
        EXPECT_TRUE(std::filesystem::is_directory(dir / "deep/er/dl"));
        EXPECT_EQ(d.GetSpeedCap(), -1);
        d.Stop();
        d.Stop();
        EXPECT_EQ(d.PopEvent(), nullptr);
    }
}

// ---------------------------------------------------------------- a game tree

// A game folder with paks/main.spk, a pack list naming the version folder
// "ver" and the download folder "dl", nginx serving the remote files, and
// a published manager whose downloader fetches from nginx.
class DownloadTree : public ::testing::Test {
protected:
    DownloadTree() : cwd(dir.path()) {}
    ~DownloadTree() override
    {
        SSetPakfileMgr(nullptr);
        if (mgr)
            mgr->Release();
    }

    static constexpr const char* kMembers =
        R"({"members": [{"name": "./settings/a.txt", "text": "old a", "version": [1, 0, 0, 0]},
                        {"name": "./settings/b.txt", "text": "old b", "version": [1, 0, 0, 0]}]})";

    void Start(const std::string& address = "", const std::string& downloadDir = "dl")
    {
        ASSERT_TRUE(web.ok()) << web.error();
        zktest::WriteFile(dir / "paks/main.spk", "");
        ASSERT_EQ(zktest::RunTool("spk_writer.py", {"build", dir / "paks/main.spk"}, kMembers).exitCode, 0);
        zktest::WriteFile(dir / "paklist.txt", "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n"
                                               "[AutoDownloadDir]\n" +
                                                   downloadDir + "\n[Paks]\nmain.spk\n\n[Local]\n0\n");
        mgr = SCreatePakfileMgr();
        ASSERT_EQ(mgr->Init("./paklist.txt", 0, (address.empty() ? web.Url("") : address).c_str()), 1);
        SSetPakfileMgr(mgr);
    }

    struct Remote {
        std::string name = "a.lzma";
        std::string folder = "files";
        std::string version = "2.0.0.0";
        std::vector<std::string> packOptions;  // update_pack_writer.py options
        std::vector<std::string> lzmaOptions;  // lzma_alone_writer.py options
        bool packed = true;                    // served LZMA-packed
        bool serve = true;                     // the server has the file
        std::string servedAs;                  // its path below the root, when not folder/name
    };

    // Writes the version file of `path` and puts the packed update pack of
    // `content` on the server. Returns the size of the served file.
    int64_t Publish(const std::string& path, const std::string& content, const Remote& r)
    {
        const std::string pack = dir / "work.ssk";
        const uint32_t crc = WritePack(pack, content, r.packOptions);
        char ver[kPathBufSize];
        EXPECT_EQ(SGetVersionFilePath(path.c_str(), SGetPakfileMgr(), ver), 1);
        zktest::WriteFile(dir / ver, "");
        EXPECT_EQ(zktest::RunTool("update_pack_writer.py",
                                  {"version", dir / ver, "--remote-name", r.name, "--crc", std::to_string(crc),
                                   "--version", r.version, "--remote-folder", r.folder})
                      .exitCode,
                  0);
        int64_t size = 0;
        if (r.serve) {
            const std::string served =
                web.root() + "/" + (r.servedAs.empty() ? r.folder + "/" + r.name : r.servedAs);
            std::filesystem::create_directories(std::filesystem::path(served).parent_path());
            if (r.packed) {
                size = WriteLzma(pack, served, r.lzmaOptions);
            } else {
                zktest::WriteFile(served, zktest::ReadFile(pack));
                size = static_cast<int64_t>(zktest::ReadFile(pack).size());
            }
        }
        ::unlink(pack.c_str());
        return size;
    }

    std::vector<SPakDownloadEvent> Finals(size_t n, std::vector<SPakDownloadEvent>* progress = nullptr,
                                          int timeoutMs = 10000)
    {
        return CollectFinals([this] { return mgr->PopDownloadEvent(); }, n, progress, timeoutMs);
    }

    // Waits for the first progress event of the running download.
    bool WaitProgress(std::vector<SPakDownloadEvent>* progress)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            const void* rec = mgr->PopDownloadEvent();
            if (!rec) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            SPakDownloadEvent e;
            SPakDownloadEvent::Decode(rec, &e);
            if (IsFinal(e)) {
                ADD_FAILURE() << "result before any progress: " << Describe({e});
                return false;
            }
            progress->push_back(e);
            if (e.m_nKind == kPakDownProgress)
                return true;
        }
        return false;
    }

    std::string UpdatePackOf(const char* path)
    {
        char name[kPathBufSize];
        EXPECT_EQ(SGetUpdatePackPath(path, name), 1);
        return name;
    }

    zktest::TempDir dir;
    zktest::ScopedCwd cwd;
    zktest::NginxServer web;
    IPakfileMgr* mgr = nullptr;
};

TEST_F(DownloadTree, ManagerStartsItOnlyWithAddressAndFolder)
{
    Start();
    auto* m = SGetPakfileMgr();
    EXPECT_TRUE(m->HasDownloader());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "dl"));
    EXPECT_EQ(mgr->RequestDownload("", 0), 0);
    mgr->Shutdown();
    EXPECT_FALSE(m->HasDownloader());

    // No download folder in the list: no downloader, whatever the address.
    SSetPakfileMgr(nullptr);
    mgr->Release();
    mgr = nullptr;
    Start("", "");
    EXPECT_FALSE(SGetPakfileMgr()->HasDownloader());
    EXPECT_EQ(mgr->RequestDownload("settings/a.txt", 0), 0);
}

TEST_F(DownloadTree, InstallsTheUpdatePackThatThePackFileThenServes)
{
    Start();
    Publish("settings/a.txt", "new a, fetched", Remote{});
    EXPECT_EQ(ReadAll("settings/a.txt"), "old a");
    EXPECT_EQ(mgr->NeedUpdate("settings/a.txt"), 1);

    ASSERT_EQ(mgr->RequestDownload("settings/a.txt", kPakDownloadAtBack), 1);
    std::vector<SPakDownloadEvent> finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].m_nKind, kPakDownReady);
    EXPECT_EQ(finals[0].m_strPath, "settings/a.txt");
    EXPECT_EQ(finals[0].m_nValueA, 0);

    EXPECT_EQ(ReadAll("settings/a.txt"), "new a, fetched");
    EXPECT_EQ(ReadAll("settings/b.txt"), "old b");
    EXPECT_EQ(mgr->NeedUpdate("settings/a.txt"), 0);
    // The download folder is left clean: no packed file, lock or unpacked copy.
    EXPECT_EQ(ListDir(dir / "dl"), std::vector<std::string>{});
    // Only the update pack beside the data, no temporary copy.
    EXPECT_EQ(ListDir(dir / "settings").size(), 1u);

    // Asked again, it is ready at once.
    ASSERT_EQ(mgr->RequestDownload("settings/a.txt", 0), 1);
    finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].m_nKind, kPakDownReady);
}

TEST_F(DownloadTree, InstalledPackIsServedEvenWhereTheFolderTimeStampStays)
{
    // The data folder exists with an old time stamp, so its listing is
    // cached by the open before the download. The install then puts the
    // time stamp back (as a file system with coarse times may leave it):
    // the next open still serves the new pack.
    Start();
    Publish("settings/a.txt", "new a, fetched", Remote{});
    zktest::WriteFile(dir / "settings/loose.txt", "loose");
    ASSERT_TRUE(zktest::AgeFolder(dir / "settings"));
    ASSERT_TRUE(zktest::AgeFolder(dir.path()));
    struct stat before;
    ASSERT_EQ(::stat((dir / "settings").c_str(), &before), 0);
    EXPECT_EQ(ReadAll("settings/a.txt"), "old a");

    ASSERT_EQ(mgr->RequestDownload("settings/a.txt", kPakDownloadAtBack), 1);
    std::vector<SPakDownloadEvent> finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u);
    ASSERT_EQ(finals[0].m_nKind, kPakDownReady);
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "settings").c_str(), times, 0), 0);
    EXPECT_EQ(ReadAll("Settings\\A.txt"), "new a, fetched");
    EXPECT_EQ(ReadAll("settings/loose.txt"), "loose");
}

TEST_F(DownloadTree, OutcomesOfOneRequest)
{
    Start();
    struct Case {
        const char* label;
        std::string path;
        Remote remote;
        bool publish;      // write a version file (and serve the file)
        int kind;          // the result
        bool installed;    // the new content is served afterwards
    };
    auto remote = [](auto change) {
        Remote r;
        change(r);
        return r;
    };
    const Case cases[] = {
        {"name and folder that need escaping in the URL", "settings/a.txt",
         remote([](Remote& r) { r.name = "v#1%2.lzma"; r.folder = "f&x/s?q"; }), true, kPakDownReady, true},
        {"no version file: nothing to fetch", "settings/nothing.txt", Remote{}, false, kPakDownReady, false},
        {"not on the server", "settings/a.txt", remote([](Remote& r) { r.serve = false; }), true, kPakDownFailed,
         false},
        {"trailer CRC differs from the data", "settings/a.txt",
         remote([](Remote& r) { r.packOptions = {"--crc", "0x12345678"}; }), true, kPakDownFailed, false},
        {"trailer magic wrong", "settings/a.txt", remote([](Remote& r) { r.packOptions = {"--magic", "1"}; }), true,
         kPakDownFailed, false},
        {"served unpacked", "settings/a.txt", remote([](Remote& r) { r.packed = false; }), true, kPakDownFailed,
         false},
        {"packed stream cut short", "settings/a.txt", remote([](Remote& r) { r.lzmaOptions = {"--truncate", "20"}; }),
         true, kPakDownFailed, false},
        {"remote name climbing out", "settings/a.txt",
         remote([](Remote& r) { r.name = "../escape.lzma"; r.serve = false; }), true, kPakDownFailed, false},
        // The next two are served where their URL leads and dl/sub exists,
        // so only the check of the name stops them.
        {"remote name with a folder", "settings/a.txt", remote([](Remote& r) { r.name = "sub/a.lzma"; }), true,
         kPakDownFailed, false},
        {"remote name with a backslash", "settings/a.txt",
         remote([](Remote& r) { r.name = "sub\\a.lzma"; r.servedAs = "files/sub/a.lzma"; }), true, kPakDownFailed,
         false},
        {"remote name \"..\"", "settings/a.txt", remote([](Remote& r) { r.name = ".."; r.serve = false; }), true,
         kPakDownFailed, false},
        {"remote folder \"..\"", "settings/a.txt",
         remote([](Remote& r) { r.folder = "files/../.."; r.serve = false; }), true, kPakDownFailed, false},
    };
    // A folder inside the download folder, where a remote name holding a
    // folder would lead.
    std::filesystem::create_directories(dir / "dl/sub");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(dir / "settings");
        std::filesystem::remove_all(dir / "ver");
        const std::string content = std::string("new for ") + c.label;
        if (c.publish)
            Publish(c.path, content, c.remote);
        ASSERT_EQ(mgr->RequestDownload(c.path.c_str(), 1), 1);
        std::vector<SPakDownloadEvent> finals = Finals(1);
        ASSERT_EQ(finals.size(), 1u);
        EXPECT_EQ(finals[0].m_nKind, c.kind);
        EXPECT_EQ(finals[0].m_strPath, c.path);
        if (c.installed) {
            EXPECT_EQ(ReadAll(c.path.c_str()), content);
        } else if (c.publish) {
            EXPECT_EQ(ReadAll(c.path.c_str()), "old a");
        }
        // No lock, packed or unpacked file is left in the download folder
        // (a failed transfer may leave its ".tmp", which the next one
        // starts afresh), and nothing lands outside it.
        for (const std::string& name : ListDir(dir / "dl"))
            EXPECT_TRUE(name == "sub" || name == c.remote.name + ".tmp") << name;
        EXPECT_EQ(ListDir(dir / "dl/sub"), std::vector<std::string>{});
        EXPECT_FALSE(Exists(dir / "escape.lzma"));
        EXPECT_FALSE(Exists(dir / "a.lzma"));
    }

    // A loose file is never updated: ready at once, though the version file
    // names a newer version.
    Publish("settings/b.txt", "new b", Remote{});
    zktest::WriteFile(dir / "settings/b.txt", "loose b");
    ASSERT_EQ(mgr->RequestDownload("settings/b.txt", 1), 1);
    std::vector<SPakDownloadEvent> finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].m_nKind, kPakDownReady);
    EXPECT_FALSE(Exists(dir / UpdatePackOf("settings/b.txt")));
}

TEST_F(DownloadTree, PasswordOfTheAddressIsNeverLogged)
{
    Start();
    Remote r;
    r.serve = false;  // the failure is logged with the URL
    Publish("settings/a.txt", "new a", r);

    SLog log((dir / "http.log").c_str());
    SPakDownloader d;
    d.SetHttpLog(&log);
    const std::string address = "http://keeper:s3cr3tPw@127.0.0.1:" + std::to_string(web.port());
    ASSERT_EQ(d.Init("dl2", address.c_str()), 1);
    ASSERT_EQ(d.Request("settings/a.txt", 1), 1);
    std::vector<SPakDownloadEvent> finals = CollectFinals([&] { return d.PopEvent(); }, 1);
    d.Stop();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].m_nKind, kPakDownFailed);
    const std::string text = zktest::ReadFile(dir / "http.log");
    EXPECT_NE(text.find("127.0.0.1:" + std::to_string(web.port()) + "/files/a.lzma"), std::string::npos) << text;
    EXPECT_EQ(text.find("s3cr3tPw"), std::string::npos) << text;
}

TEST_F(DownloadTree, SpeedCapHoldsTheTransferNearTheCap)
{
    Start();
    // Incompressible, so the served file is as large as the data.
    const int64_t served = Publish("settings/a.txt", RandomBytes(240 * 1024, 7), Remote{});
    const int32_t cap = 120 * 1024;
    mgr->SetDownloadSpeedCap(cap);
    const auto start = Clock::now();
    ASSERT_EQ(mgr->RequestDownload("settings/a.txt", 1), 1);
    std::vector<SPakDownloadEvent> progress;
    std::vector<SPakDownloadEvent> finals = Finals(1, &progress, 20000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].m_nKind, kPakDownReady);
    // About two seconds at the cap; without it the loopback takes a few ms.
    EXPECT_GE(seconds, 0.6 * static_cast<double>(served) / cap);
    EXPECT_LE(seconds, 15.0);

    // Progress counts the served (packed) file; speeds are whole numbers.
    bool sawProgress = false;
    for (const SPakDownloadEvent& e : progress) {
        EXPECT_EQ(e.m_strPath, "settings/a.txt");
        if (e.m_nKind == kPakDownProgress) {
            sawProgress = true;
            EXPECT_EQ(e.m_nValueB, served);
            EXPECT_GT(e.m_nValueA, 0);
            EXPECT_LE(e.m_nValueA, served);
        } else {
            EXPECT_EQ(e.m_nKind, kPakDownSpeed);
            EXPECT_GE(e.m_nValueA, 0);
            EXPECT_EQ(e.m_nValueB, 0);
        }
    }
    EXPECT_TRUE(sawProgress);
}

TEST_F(DownloadTree, RequestsWaitBehindTheRunningDownload)
{
    Start();
    Publish("settings/a.txt", RandomBytes(200 * 1024, 3), Remote{});
    mgr->SetDownloadSpeedCap(16 * 1024);  // slow until the others are queued
    ASSERT_EQ(mgr->RequestDownload("settings/a.txt", 1), 1);
    std::vector<SPakDownloadEvent> progress;
    ASSERT_TRUE(WaitProgress(&progress));

    // Neither needs an update, yet both wait for the download; the one
    // queued in front comes first.
    ASSERT_EQ(mgr->RequestDownload("settings/back.txt", kPakDownloadAtBack), 1);
    ASSERT_EQ(mgr->RequestDownload("settings/front.txt", 0), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Finals(1, &progress, 50).size(), 0u);

    mgr->SetDownloadSpeedCap(-1);
    std::vector<SPakDownloadEvent> finals = Finals(3);
    ASSERT_EQ(finals.size(), 3u) << Describe(finals);
    EXPECT_EQ(finals[0].m_strPath, "settings/a.txt");
    EXPECT_EQ(finals[0].m_nKind, kPakDownReady);
    EXPECT_EQ(finals[1].m_strPath, "settings/front.txt");
    EXPECT_EQ(finals[2].m_strPath, "settings/back.txt");
}

TEST_F(DownloadTree, CancelRunningQueuedAndNeedless)
{
    Start();
    Publish("settings/a.txt", RandomBytes(200 * 1024, 5), Remote{});
    Remote rb;
    rb.name = "b.lzma";
    Publish("settings/b.txt", "new b", rb);
    mgr->SetDownloadSpeedCap(16 * 1024);
    ASSERT_EQ(mgr->RequestDownload("settings/a.txt", 1), 1);
    std::vector<SPakDownloadEvent> progress;
    ASSERT_TRUE(WaitProgress(&progress));
    EXPECT_TRUE(Exists(dir / "dl/a.lzma.lok"));

    // b waits behind a and is dropped silently; "none" needs no update, so
    // its cancel does nothing and its request still runs.
    ASSERT_EQ(mgr->RequestDownload("settings/b.txt", 1), 1);
    ASSERT_EQ(mgr->RequestDownload("settings/none.txt", 1), 1);
    mgr->CancelDownload("settings/b.txt");
    mgr->CancelDownload("settings/none.txt");
    mgr->CancelDownload("settings/a.txt");

    std::vector<SPakDownloadEvent> finals = Finals(2);
    ASSERT_EQ(finals.size(), 2u) << Describe(finals);
    EXPECT_EQ(finals[0].m_strPath, "settings/a.txt");
    EXPECT_EQ(finals[0].m_nKind, kPakDownFailed);
    EXPECT_EQ(finals[1].m_strPath, "settings/none.txt");
    EXPECT_EQ(finals[1].m_nKind, kPakDownReady);
    EXPECT_EQ(Finals(1, nullptr, 300).size(), 0u);  // nothing for b
    EXPECT_EQ(ReadAll("settings/a.txt"), "old a");
    EXPECT_EQ(ReadAll("settings/b.txt"), "old b");
    EXPECT_FALSE(Exists(dir / "dl/a.lzma.lok"));
}

TEST_F(DownloadTree, LockFileHeldByAnotherClientRefusesTheDownload)
{
    Start();
    Publish("settings/a.txt", "new a", Remote{});
    // Another client holds the lock.
    const std::string lockPath = dir / "dl/a.lzma.lok";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(mgr->RequestDownload("settings/a.txt", 1), 1);
    std::vector<SPakDownloadEvent> finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].m_nKind, kPakDownFailed);
    EXPECT_EQ(ReadAll("settings/a.txt"), "old a");
    EXPECT_TRUE(Exists(lockPath));  // not ours to remove

    // Released, the file left behind is no obstacle: only a held lock is.
    ::close(fd);
    ASSERT_EQ(mgr->RequestDownload("settings/a.txt", 1), 1);
    finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].m_nKind, kPakDownReady);
    EXPECT_EQ(ReadAll("settings/a.txt"), "new a");
    EXPECT_FALSE(Exists(lockPath));
}

TEST_F(DownloadTree, OpenReaderKeepsTheOldPackWhileTheNewOneIsInstalled)
{
    Start();
    // An older update pack is in place and open.
    const std::string oldData = "older update pack " + std::string(5000, 'o');
    std::filesystem::create_directories(dir / "settings");
    WritePack(dir / UpdatePackOf("settings/a.txt"), oldData);
    Publish("settings/a.txt", "newest " + std::string(9000, 'n'), Remote{});
    EXPECT_EQ(mgr->NeedUpdate("settings/a.txt"), 1);

    SPakfile reader;
    ASSERT_EQ(reader.Open("settings/a.txt", nullptr, kPakfileRead, 1), 1);
    ASSERT_EQ(reader.GetKind(), SPakfile::kUpdatePack);
    std::string head(100, '\0');
    uint32_t got = 0;
    ASSERT_EQ(reader.Read(head.data(), 100, &got), 1);

    ASSERT_EQ(mgr->RequestDownload("settings/a.txt", 1), 1);
    std::vector<SPakDownloadEvent> finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].m_nKind, kPakDownReady);

    // The open reader goes on reading the whole old pack, never a mix.
    std::string rest(oldData.size(), '\0');
    ASSERT_EQ(reader.Read(rest.data(), static_cast<uint32_t>(rest.size()), &got), 1);
    rest.resize(got);
    EXPECT_EQ(head + rest, oldData);
    reader.Close();
    EXPECT_EQ(ReadAll("settings/a.txt"), "newest " + std::string(9000, 'n'));
    EXPECT_EQ(ListDir(dir / "settings").size(), 1u);
}

TEST_F(DownloadTree, InstallThatFailsIsRetriedUntilItSucceeds)
{
    Start();
    Publish("settings/a.txt", "new a", Remote{});
    // A folder where the update pack goes: the rename fails until it is gone.
    const std::string target = dir / UpdatePackOf("settings/a.txt");
    std::filesystem::create_directories(target + "/blocker");
    ASSERT_EQ(mgr->RequestDownload("settings/a.txt", 1), 1);
    // While the install keeps failing no result comes, and the file waits
    // unpacked and checked; how soon it gets there depends on the machine.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!Exists(dir / "dl/a.lzma.ctmp") && Clock::now() < deadline)
        ASSERT_EQ(Finals(1, nullptr, 20).size(), 0u);
    ASSERT_TRUE(Exists(dir / "dl/a.lzma.ctmp"));
    EXPECT_EQ(Finals(1, nullptr, 200).size(), 0u);

    std::filesystem::remove_all(target);
    std::vector<SPakDownloadEvent> finals = Finals(1);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].m_nKind, kPakDownReady);
    EXPECT_EQ(ReadAll("settings/a.txt"), "new a");
    EXPECT_EQ(ListDir(dir / "dl"), std::vector<std::string>{});
}

// ---------------------------------------------------------------- the ring

TEST(PakDownloaderRing, ResultsAreNeverDroppedWhenTheRingIsFull)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    // A manager without downloader of its own, for the update test.
    zktest::WriteFile(dir / "paklist.txt", "[PakDir]\npaks\n");
    SSmtPtr<IPakfileMgr> mgr(SCreatePakfileMgr());
    ASSERT_EQ(mgr->Init("./paklist.txt", 0, nullptr), 1);
    SSetPakfileMgr(mgr.Get());

    // Room for about eight records.
    SPakDownloader d;
    ASSERT_EQ(d.Init("dl", "http://127.0.0.1:1", 9000), 1);
    constexpr int kRequests = 40;
    for (int i = 0; i < kRequests; ++i)
        ASSERT_EQ(d.Request(("settings/f" + std::to_string(i) + ".txt").c_str(), 1), 1);
    // Nothing is read until every request was taken: most results find
    // the ring full.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (d.QueuedRequests() != 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(d.QueuedRequests(), 0u);
    EXPECT_FALSE(d.IsIdle()) << "results are waiting for room";

    std::vector<SPakDownloadEvent> finals = CollectFinals([&] { return d.PopEvent(); }, kRequests);
    ASSERT_EQ(finals.size(), static_cast<size_t>(kRequests)) << Describe(finals);
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(finals[i].m_nKind, kPakDownReady);
        EXPECT_EQ(finals[i].m_strPath, "settings/f" + std::to_string(i) + ".txt");
    }
    d.Stop();
    SSetPakfileMgr(nullptr);
}

} // namespace
