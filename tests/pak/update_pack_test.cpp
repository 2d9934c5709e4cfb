/*
 * Checks update packs and version files against files made by the Python writer tools. It covers
 * the names built from a path, which packs open and pass their CRC check, and that a sound pack is
 * read instead of an older loose or archived file. It also covers what NeedUpdate decides from a
 * version file, and how packs are installed or moved from the pack folder. The UpdateTree fixture
 * works in its own temporary working folder. Its Start builds paks/main.spk from a JSON manifest,
 * writes paklist.txt, and inits and publishes a manager, and each fixture test calls it before
 * anything else. Tool output is read as "key value" lines.
 */
#include "pak/update_pack.h"
#include "pak/pak_manager.h"
#include "pak/pakfile.h"
#include "sys/last_error.h"
#include "tests/pak/pak_test_util.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Update packs and version files are written by tools/update_pack_writer.py
// and archives by tools/spk_writer.py, both from the formats; names are
// checked against the writer's own computation.

namespace {

using paktest::ReadAll;

using Lines = std::map<std::string, std::string>;

Lines ParseLines(const std::string& out)
{
    Lines lines;
    std::istringstream in(out);
    std::string key, value;
    // The >> reads the key word, and getline reads the rest of the line, which starts with the
    // separating blank. substr(1) drops that blank, so "hashes 1 2 3" gives key "hashes" and value
    // "1 2 3". Reading stops at the first line with no key.
    while (in >> key && std::getline(in, value))
        lines[key] = value.empty() ? "" : value.substr(1);
    return lines;
}

Lines PeerNames(const std::string& path)
{
    // The version folder "ver" and the pack folder "./paks" match the paklist.txt that Start
    // writes.
    zktest::CommandResult r = zktest::RunTool("update_pack_writer.py", {"name", path, "--version-folder", "ver",
                                                                        "--pack-folder", "./paks"});
    EXPECT_EQ(r.exitCode, 0) << path;
    return ParseLines(r.out);
}

// Writes an update pack with the writer's options; returns its data CRC.
uint32_t WritePack(const std::string& file, const std::vector<std::string>& options)
{
    // The file is created empty before the writer fills it.
    zktest::WriteFile(file, "");
    std::vector<std::string> args = {"pack", file};
    args.insert(args.end(), options.begin(), options.end());
    zktest::CommandResult r = zktest::RunTool("update_pack_writer.py", args);
    EXPECT_EQ(r.exitCode, 0);
    // std::stoul throws if the writer printed no crc line.
    return static_cast<uint32_t>(std::stoul(ParseLines(r.out)["crc"]));
}

void WriteVersionFile(const std::string& file, const std::string& name, uint32_t crc, const std::string& version,
                      const std::string& folder = "remote")
{
    zktest::WriteFile(file, "");
    // Writes one row naming the remote file, the CRC, the four-part version and the remote folder.
    ASSERT_EQ(zktest::RunTool("update_pack_writer.py", {"version", file, "--remote-name", name, "--crc",
                                                        std::to_string(crc), "--version", version,
                                                        "--remote-folder", folder})
                  .exitCode,
              0);
}

class UpdateTree : public ::testing::Test {
protected:
    // dir is declared before cwd, so the folder exists before the working directory moves into it.
    UpdateTree() : cwd(dir.path()) {}
    ~UpdateTree() override
    {
        // Unpublishing comes first so that no global pointer is left to the released manager. The
        // destructor body also runs while cwd still holds the temporary folder.
        SSetPakfileMgr(nullptr);
        if (mgr)
            mgr->Release();
    }

    // paks/main.spk built from the manifest, and a published manager.
    SPakfileMgr* Start(const std::string& manifest, const std::string& versionDir = "ver")
    {
        zktest::WriteFile(dir / "paks/main.spk", "");
        EXPECT_EQ(zktest::RunTool("spk_writer.py", {"build", dir / "paks/main.spk"}, manifest).exitCode, 0)
            << manifest;
        // The [AutoDownload] line is the version folder: Start(..., "") leaves that line empty,
        // which means no version folder.
        zktest::WriteFile(dir / "paklist.txt", "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\n" +
                                                   versionDir + "\n[AutoDownloadDir]\ndl\n[Paks]\nmain.spk\n\n"
                                                   "[Local]\n0\n");
        mgr = SCreatePakfileMgr();
        // Init returns 1 on success.
        EXPECT_EQ(mgr->Init("./paklist.txt", 0, nullptr), 1);
        SSetPakfileMgr(mgr);
        // Returns the published manager as read back through SGetPakfileMgr.
        return SGetPakfileMgr();
    }

    zktest::TempDir dir;
    zktest::ScopedCwd cwd;
    IPakfileMgr* mgr = nullptr;
};

// An archive whose only member is a placeholder, for tests that need no packed file.
const char kNoMembers[] = "{\"members\": [{\"name\": \"./none.txt\", \"text\": \"-\"}]}";

// ---------------------------------------------------------------- names

TEST_F(UpdateTree, NamesAgreeWithTheWriter)
{
    SPakfileMgr* m = Start(kNoMembers);
    // The paths mix a leading "./", backslashes, capitals and a blank. Each must give the same
    // hashes, first folder, update pack path and version file path as the writer.
    for (const char* path : {"./settings/item/a.txt", "Scripts\\UI\\Main.lua", "settings/x.txt", "misc/A B.txt",
                             "./maps/m1/obstacle.bin"}) {
        SCOPED_TRACE(path);
        Lines peer = PeerNames(path);
        uint32_t h[3];
        ASSERT_EQ(SGetPackPathHashes(path, h), 1);
        EXPECT_EQ(std::to_string(h[0]) + " " + std::to_string(h[1]) + " " + std::to_string(h[2]), peer["hashes"]);
        char buf[kPathBufSize];
        ASSERT_EQ(SGetFirstFolder(buf, path), 1);
        EXPECT_EQ(std::string(buf), peer["first_folder"]);
        ASSERT_EQ(SGetUpdatePackPath(path, buf), 1);
        EXPECT_EQ(std::string(buf), peer["update_pack"]);
        ASSERT_EQ(SGetVersionFilePath(path, m, buf), 1);
        EXPECT_EQ(std::string(buf), peer["version_file"]);
    }
}

TEST_F(UpdateTree, NamesThatCannotBeBuilt)
{
    SPakfileMgr* m = Start(kNoMembers);
    char buf[kPathBufSize];
    uint32_t h[3];
    // Empty, null and 300-character paths give no hashes.
    EXPECT_EQ(SGetPackPathHashes("", h), 0);
    EXPECT_EQ(SGetPackPathHashes(nullptr, h), 0);
    EXPECT_EQ(SGetPackPathHashes(std::string(300, 'a').c_str(), h), 0);
    EXPECT_EQ(SGetVersionFilePath("", m, buf), 0);
    // Built names that do not fit are refused, not cut.
    char small[20];
    EXPECT_EQ(SGetUpdatePackPath("settings/a.txt", small, sizeof small), 0);
    EXPECT_EQ(SGetVersionFilePath("settings/a.txt", m, small, sizeof small), 0);
    EXPECT_EQ(SGetFirstFolder(small, "abcdefghijklmnopqrstuvwxyz/x", sizeof small), 0);
    // A path with no first folder keeps its update pack in the working
    // folder, never in the root.
    ASSERT_EQ(SGetFirstFolder(buf, "/x.txt"), 1);
    EXPECT_STREQ(buf, ".");
    ASSERT_EQ(SGetUpdatePackPath("/x.txt", buf), 1);
    EXPECT_EQ(buf[0], '.');
}

TEST_F(UpdateTree, NoVersionFolderMeansNoVersionFiles)
{
    SPakfileMgr* m = Start(kNoMembers, "");
    char buf[kPathBufSize];
    EXPECT_EQ(SGetVersionFilePath("settings/a.txt", m, buf), 0);
    // With no version folder, nothing ever needs an update.
    EXPECT_EQ(m->NeedUpdate("settings/a.txt"), 0);
}

// ---------------------------------------------------------------- open and verify

TEST_F(UpdateTree, WhichPacksOpenAndVerify)
{
    Start(kNoMembers);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        int opens;
        int verifies;
    };
    // A pack opens only with a whole trailer, the right magic and a data size that fits. It
    // verifies only if the CRC of its data equals the one it stores. A pack of only a trailer
    // whose data size is 0 opens but does not verify.
    const Case cases[] = {
        {"sound", {"--text", "hello"}, 1, 1},
        {"32 bytes, data size 0", {"--text", ""}, 1, 0},
        {"33 bytes whose trailer says 2", {"--text", "x", "--size", "2"}, 0, 0},
        {"wrong magic", {"--text", "hello", "--magic", "0x4D53504C"}, 0, 0},
        {"shorter than a trailer", {"--text", "hello", "--truncate", "20"}, 0, 0},
        {"trailer cut short", {"--text", "hello", "--truncate", "36"}, 0, 0},
        {"wrong CRC", {"--text", "hello", "--crc", "1234"}, 1, 0},
        {"CRC of 0", {"--text", "hello", "--crc", "0"}, 1, 0},
    };
    const std::string file = dir / PeerNames("settings/p.txt")["update_pack"];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WritePack(file, c.options);
        // Existence looks only at the file's presence, not at its contents.
        EXPECT_EQ(SUpdatePackExists("settings/p.txt"), 1);  // exists, whatever its contents
        // The junk value checks that a failed open sets pack to null. Otherwise the branch below
        // would use it.
        SUpdatePack* pack = reinterpret_cast<SUpdatePack*>(1);
        ASSERT_EQ(SOpenUpdatePack("settings/p.txt", &pack), c.opens);
        if (!pack)
            continue;
        // A newly opened pack reads from position 0.
        EXPECT_EQ(SUpdatePackTell(pack, nullptr), 0u);
        EXPECT_EQ(SUpdatePackVerifyCrc(pack), c.verifies);
        SCloseUpdatePack(pack);
    }
    ::unlink(file.c_str());
    EXPECT_EQ(SUpdatePackExists("settings/p.txt"), 0);
    SUpdatePack* pack = nullptr;
    EXPECT_EQ(SOpenUpdatePack("settings/p.txt", &pack), 0);
}

TEST_F(UpdateTree, VerifyCountsFromThePosition)
{
    Start(kNoMembers);
    WritePack(dir / PeerNames("settings/p.txt")["update_pack"], {"--text", std::string(20000, 'q')});
    SUpdatePack* pack = nullptr;
    ASSERT_EQ(SOpenUpdatePack("settings/p.txt", &pack), 1);
    // 20,000 bytes are read as 8,191 + 8,191 + 3,618.
    EXPECT_EQ(SUpdatePackVerifyCrc(pack), 1);  // in pieces of 8,191 bytes
    // After a move to position 1, the CRC covers only bytes 1 onward and no longer matches.
    ASSERT_EQ(SUpdatePackSeek(pack, 1, 0), 1u);
    EXPECT_EQ(SUpdatePackVerifyCrc(pack), 0);
    SCloseUpdatePack(pack);
}

// ---------------------------------------------------------------- served first

TEST_F(UpdateTree, ServedOverOlderLooseOrPackedFile)
{
    Start("{\"members\": [{\"name\": \"./data/packed.txt\", \"text\": \"old packed\"}]}");
    zktest::WriteFile(dir / "data/loose.txt", "old loose");
    EXPECT_EQ(ReadAll("data/packed.txt"), "old packed");
    EXPECT_EQ(ReadAll("data/loose.txt"), "old loose");
    WritePack(dir / PeerNames("data/packed.txt")["update_pack"], {"--text", "new packed"});
    WritePack(dir / PeerNames("data/loose.txt")["update_pack"], {"--text", "new loose"});
    EXPECT_EQ(ReadAll("data/packed.txt"), "new packed");
    // Lookup ignores case and separator style. The update pack wins over both the archive member
    // and the loose file.
    EXPECT_EQ(ReadAll("Data\\Loose.txt"), "new loose");
    // A damaged one is passed over.
    WritePack(dir / PeerNames("data/packed.txt")["update_pack"], {"--text", "bad", "--magic", "1"});
    // Once the pack is damaged, the archived copy is read again.
    EXPECT_EQ(ReadAll("data/packed.txt"), "old packed");
}

TEST_F(UpdateTree, PackCreatedRenamedOrRemovedAfterAnOpenIsSeen)
{
    // Every open asks for the update pack first, answered from the cached
    // listings of the working directory and the data folder; each change
    // below comes after an open that used those listings.
    Start("{\"members\": [{\"name\": \"./data/packed.txt\", \"text\": \"old packed\"}]}");
    const std::string pack = PeerNames("data/packed.txt")["update_pack"];
    const std::string packDir = pack.substr(0, pack.find('/'));
    // The pack path with only its file name in upper case.
    const std::string upper = packDir + "/" + paktest::Upper(pack.substr(pack.find('/') + 1));
    struct Step {
        const char* label;
        std::function<void()> change;
        const char* expect;
    } steps[] = {
        {"no folder yet", [] {}, "old packed"},
        {"folder and pack made", [&] { WritePack(dir / pack, {"--text", "new packed"}); }, "new packed"},
        {"pack renamed to upper case",
         [&] { ASSERT_EQ(::rename((dir / pack).c_str(), (dir / upper).c_str()), 0); }, "new packed"},
        {"pack removed", [&] { ASSERT_EQ(::unlink((dir / upper).c_str()), 0); }, "old packed"},
        {"pack back", [&] { WritePack(dir / pack, {"--text", "newer packed"}); }, "newer packed"},
        {"folder renamed to upper case",
         [&] { ASSERT_EQ(::rename((dir / packDir).c_str(), (dir / paktest::Upper(packDir)).c_str()), 0); },
         "newer packed"},
        {"folder removed", [&] { SDeletePath((dir / paktest::Upper(packDir)).c_str()); }, "old packed"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.label);
        // Ages each listed folder that exists before the open that fills the cached listings.
        for (const std::string& folder : {std::string("."), packDir, paktest::Upper(packDir)})
            if (::access((dir / folder).c_str(), F_OK) == 0) {
                ASSERT_TRUE(zktest::AgeFolder(dir / folder));
            }
        // This open fills the cache that the change below must not hide.
        ReadAll("data/packed.txt");
        st.change();
        EXPECT_EQ(ReadAll("data/packed.txt"), st.expect);
    }
}

// ---------------------------------------------------------------- need update

TEST(NeedUpdate, WhatVersionFilesSay)
{
    struct Case {
        const char* what;
        bool loose;
        bool versionFile;
        const char* wanted;        // version named by the version file
        const char* member;        // JSON version of the member, "" = no member, "-" = no records
        const char* pack;          // update pack: "" none, "current", "other", "damaged"
        bool versionInArchive;     // the version file is an archive member
        int expected;
    };
    const Case cases[] = {
        {"a loose file is never updated", true, true, "2.0.0.0", "[1, 0, 0, 0]", "", false, 0},
        {"no version file: nothing to fetch", false, false, "2.0.0.0", "[1, 0, 0, 0]", "", false, 0},
        {"update pack with the named CRC", false, true, "2.0.0.0", "[1, 0, 0, 0]", "current", false, 0},
        {"update pack of another CRC, member current", false, true, "2.0.0.0", "[2, 0, 0, 0]", "other", false, 0},
        {"update pack of another CRC, member old", false, true, "2.0.0.0", "[1, 0, 0, 0]", "other", false, 1},
        {"damaged update pack is no copy", false, true, "2.0.0.0", "[1, 0, 0, 0]", "damaged", false, 1},
        {"member of the named version", false, true, "1.2.3.4", "[1, 2, 3, 4]", "", false, 0},
        {"member one step behind", false, true, "1.2.3.5", "[1, 2, 3, 4]", "", false, 1},
        {"member without version records", false, true, "0.0.0.0", "-", "", false, 1},
        {"no copy anywhere", false, true, "1.0.0.0", "", "", false, 1},
        {"version file read from the archive", false, true, "3.0.0.1", "[3, 0, 0, 1]", "", true, 0},
        {"version file in the archive, member old", false, true, "3.0.0.2", "[3, 0, 0, 1]", "", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder and working directory, so no pack, archive or listing is
        // left over from the one before.
        zktest::TempDir dir;
        zktest::ScopedCwd cwd(dir.path());
        const std::string path = "settings/t.txt";
        Lines names = PeerNames(path);

        // With no pack, the version file names CRC 0.
        uint32_t crc = 0;
        if (*c.pack) {
            const std::string text = std::string("pack ") + c.pack;
            std::vector<std::string> options = {"--text", text};
            if (std::string(c.pack) == "damaged")
                options.insert(options.end(), {"--magic", "7"});
            crc = WritePack(dir / names["update_pack"], options);
            // Flipping one bit makes the named CRC differ from the pack's real CRC.
            if (std::string(c.pack) == "other")
                crc ^= 1;
        }
        std::string members;
        if (*c.member) {
            members = "{\"name\": \"./settings/t.txt\", \"text\": \"packed\"";
            if (std::string(c.member) != "-")
                members += std::string(", \"version\": ") + c.member;
            members += "}";
        }
        if (c.versionFile) {
            WriteVersionFile(dir / "vf.txt", "t.lzma", crc, c.wanted);
            if (c.versionInArchive) {
                char buf[kPathBufSize];
                // The version file's path is normalised before it is used as a member name inside
                // the archive.
                SNormalizePath(buf, sizeof buf, names["version_file"].c_str(), 0);
                members += std::string(members.empty() ? "" : ", ") + "{\"name\": \"" + buf + "\", \"file\": \"" +
                           (dir / "vf.txt") + "\"}";
            } else {
                zktest::WriteFile(dir / names["version_file"], zktest::ReadFile(dir / "vf.txt"));
            }
        }
        if (members.empty())
            members = "{\"name\": \"./none.txt\", \"text\": \"-\"}";
        std::string manifest = "{\"members\": [" + members + "]";
        // The version records are added only when the member is to have them.
        if (std::string(c.member) != "-")
            manifest += ", \"attributes\": {\"version\": 100, \"arrays\": 15}";
        manifest += "}";
        zktest::WriteFile(dir / "paks/main.spk", "");
        ASSERT_EQ(zktest::RunTool("spk_writer.py", {"build", dir / "paks/main.spk"}, manifest).exitCode, 0);
        if (c.loose)
            zktest::WriteFile(dir / path, "loose");
        zktest::WriteFile(dir / "paklist.txt", "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n"
                                               "[AutoDownloadDir]\ndl\n[Paks]\nmain.spk\n\n");
        // SSmtPtr releases the manager at the end of the case, after the unpublish below.
        SSmtPtr<IPakfileMgr> mgr(SCreatePakfileMgr());
        ASSERT_EQ(mgr->Init("./paklist.txt", 0, nullptr), 1);
        SSetPakfileMgr(mgr.Get());
        EXPECT_EQ(mgr->NeedUpdate(path.c_str()), c.expected);
        // The same answer must come for a capitalised path with backslashes.
        EXPECT_EQ(mgr->NeedUpdate("Settings\\T.txt"), c.expected);
        SSetPakfileMgr(nullptr);
    }
}

TEST_F(UpdateTree, VersionFileInfoForTheDownloader)
{
    Start(kNoMembers);
    Lines names = PeerNames("settings/t.txt");
    // The first row is the header row: its blanks are removed.
    WriteVersionFile(dir / names["version_file"], "t 1.lzma", 77, "1.2.3.4", "up/ folder");
    SVersionFileInfo info;
    ASSERT_EQ(SReadVersionFileInfo(&info, "settings/t.txt"), 1);
    // Header-row blank removal turns "t 1.lzma" into "t1.lzma" and "up/ folder" into "up/folder".
    EXPECT_EQ(info.strRemoteName, "t1.lzma");
    EXPECT_EQ(info.strRemoteFolder, "up/folder");
    EXPECT_EQ(info.bPacked, 1);
    SVersionRow row;
    ASSERT_EQ(SReadVersionRow("settings/t.txt", SGetPakfileMgr(), &row), 1);
    EXPECT_EQ(row.nCrc, 77u);
    EXPECT_EQ(row.version[0], 1u);
    EXPECT_EQ(row.version[3], 4u);

    // Cells that are missing or malformed leave zeros.
    zktest::WriteFile(dir / names["version_file"], "name\tnot-a-number\t1.2.x\r\n");
    ASSERT_EQ(SReadVersionRow("settings/t.txt", SGetPakfileMgr(), &row), 1);
    EXPECT_EQ(row.strRemoteName, "name");
    // A CRC cell of "not-a-number" gives 0, "1.2.x" gives version[0] = 0, and the missing fourth
    // cell gives an empty folder.
    EXPECT_EQ(row.nCrc, 0u);
    EXPECT_EQ(row.version[0], 0u);
    EXPECT_EQ(row.strRemoteFolder, "");
    // A path with no version file gives 0.
    EXPECT_EQ(SReadVersionFileInfo(&info, "settings/none.txt"), 0);
}

TEST_F(UpdateTree, VersionFileRowEndsLikeEveryTable)
{
    // Version files are read by the table reader and end their row where it
    // does: at CR LF or a lone CR, never at an LF alone.
    Start(kNoMembers);
    Lines names = PeerNames("settings/t.txt");
    struct Case {
        const char* text;
        const char* folder;
    };
    const Case cases[] = {
        {"n\t5\t1.2.3.4\tup\r\nnext\r\n", "up"},
        {"n\t5\t1.2.3.4\tup\rnext", "up"},
        {"n\t5\t1.2.3.4\tup\nnext\r\n", "up\nnext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zktest::WriteFile(dir / names["version_file"], c.text);
        SVersionRow row;
        ASSERT_EQ(SReadVersionRow("settings/t.txt", SGetPakfileMgr(), &row), 1);
        EXPECT_EQ(row.strRemoteName, "n");
        EXPECT_EQ(row.nCrc, 5u);
        EXPECT_EQ(row.version[3], 4u);
        EXPECT_EQ(row.strRemoteFolder, c.folder);
    }
}

// ---------------------------------------------------------------- install and move

TEST_F(UpdateTree, InstallAndMoveFromThePackFolder)
{
    Start(kNoMembers);
    Lines names = PeerNames("settings/t.txt");
    WritePack(dir / "download.ssk", {"--text", "fresh"});
    // Creates the settings folder beforehand.
    zktest::WriteFile(dir / "settings/keep.txt", "");
    // Installing puts the downloaded pack where lookup finds it, so the next read gives its text.
    ASSERT_EQ(SInstallUpdatePack("settings/t.txt", (dir / "download.ssk").c_str()), 1);
    EXPECT_EQ(ReadAll("settings/t.txt"), "fresh");

    // A patcher left a newer one in the pack folder: it replaces the
    // installed one, in a first folder that is made when missing.
    WritePack(dir / names["pack_folder_file"], {"--text", "moved"});
    SMoveUpdatePackFromPackFolder("settings/t.txt");
    EXPECT_EQ(ReadAll("settings/t.txt"), "moved");
    // Moving removes the pack from the pack folder.
    EXPECT_EQ(::access((dir / names["pack_folder_file"]).c_str(), F_OK), -1);
    SMoveUpdatePackFromPackFolder("settings/t.txt");  // nothing left to move
    EXPECT_EQ(ReadAll("settings/t.txt"), "moved");

    // The maps folder does not exist yet.
    Lines other = PeerNames("maps/m.bin");
    WritePack(dir / other["pack_folder_file"], {"--text", "map"});
    SMoveUpdatePackFromPackFolder("maps/m.bin");
    EXPECT_EQ(ReadAll("maps/m.bin"), "map");
}

} // namespace
