#include "script/script_file.h"

#include <cstdio>
#include <memory>

#include "pak/pack_archive.h"
#include "platform/sys/loose_path.h"

namespace zk_script {

bool ReadScriptFile(const char* path, const char* pakName, std::string* bytes)
{
    (void)pakName;   // loose files have no pack to prefer
    if (!path || !bytes)
        return false;
    // Loose files below the working folder, found without regard to case,
    // as the pack files serve them in local mode.
    std::string real;
    if (!plat::ResolveLoosePath(path, &real))
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(real.c_str(), "rb"), &std::fclose);
    if (!f)
        return false;
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return false;
    long size = std::ftell(f.get());
    if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0)
        return false;
    std::string data(static_cast<size_t>(size), '\0');
    if (size > 0 && std::fread(data.data(), 1, data.size(), f.get()) != data.size())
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
