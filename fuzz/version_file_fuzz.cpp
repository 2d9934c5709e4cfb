// Takes the input as the version file of one path and reads its first row
// the two ways the client does (directly and for the downloader).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "pak/pak_manager.h"
#include "pak/update_pack.h"

namespace {

constexpr const char* kPath = "settings/t.txt";

// Sets up a pack manager with a version folder and no archives in the run
// folder; returns the version file's name.
const std::string& VersionFile()
{
    static const std::string name = [] {
        if (::chdir(zkfuzz::RunDir().c_str()) != 0)
            std::abort();
        const char list[] = "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n[AutoDownloadDir]\ndl\n[Paks]\n\n";
        zkfuzz::WriteWholeFile("paklist.txt", reinterpret_cast<const uint8_t*>(list), sizeof list - 1);
        IPakfileMgr* mgr = SCreatePakfileMgr();
        if (!mgr || mgr->Init("./paklist.txt", 0, nullptr) != 1)
            std::abort();
        SSetPakfileMgr(mgr);   // kept for the whole run
        char buf[kPathBufSize];
        if (!SGetVersionFilePath(kPath, SGetPakfileMgr(), buf, sizeof buf))
            std::abort();
        std::filesystem::create_directories(std::filesystem::path(buf).parent_path());
        return std::string(buf);
    }();
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zkfuzz::WriteWholeFile(VersionFile(), data, size);
    SVersionRow row;
    if (!SReadVersionRow(kPath, SGetPakfileMgr(), &row))
        return 0;
    SVersionFileInfo info;
    if (!SReadVersionFileInfo(&info, kPath))
        std::abort();   // the same file just read
    if (info.strRemoteName != row.strRemoteName || info.strRemoteFolder != row.strRemoteFolder)
        std::abort();
    return 0;
}
