#include "script/script_file.h"


#include "pak/pack_archive.h"
#include "pak/pakfile.h"

namespace zk_script {

bool ReadScriptFile(const char* path, const char* pakName, std::string* bytes)
{
    if (!path || !bytes)
        return false;
    // Through the pack file object: loose file, update pack or archive member,
    // in the order the pack manager's mode decides.
    SPakfile file;
    if (!file.Open(path, pakName && *pakName ? pakName : nullptr, kPakfileRead, 1))
        return false;
    int32_t high = 0;
    const uint32_t size = file.GetSize(&high);
    if (size == kPakfileInvalid || high != 0)
        return false;
    std::string data(size, '\0');
    uint32_t got = 0;
    if (size > 0 && (!file.Read(data.data(), size, &got) || got != size))
        return false;
    *bytes = std::move(data);
    return true;
}

ScriptPathKey MakeScriptPathKey(const char* path)
{
    // The pack path hashes fold ASCII letters themselves; nothing else is
    // normalised, so "a/b.lua" and "A/B.LUA" are one script.
    SPathHashes h = SGetPathHashes(path ? path : "");
    return {h.index, h.nameA, h.nameB};
}

} // namespace zk_script
