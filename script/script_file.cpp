#include "script/script_file.h"

#include <cstdio>
#include <memory>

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
    // FNV-1a over the case-folded path with three different starting values.
    ScriptPathKey key = {0x811C9DC5u, 0x050C5D1Fu, 0x2E5BE93Du};
    static constexpr uint32_t kPrime[3] = {0x01000193u, 0x01000193u, 0x0100019Bu};
    for (const char* p = path; p && *p; ++p) {
        unsigned char c = static_cast<unsigned char>(plat::AsciiLower(*p));
        for (int i = 0; i < 3; ++i)
            key[i] = (key[i] ^ c) * kPrime[i];
    }
    return key;
}

} // namespace zk_script
