// Reads arbitrary bytes as the server's role list: a list is taken whole or
// not at all, never read past its end, and every record it keeps holds a
// NUL-terminated name of at most 16 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "login/login_mgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    SRoleListHead head;
    SClientRoleInfo roles[kMaxKeptRoles];
    if (!SReadRoleList(data, static_cast<uint32_t>(size), &head, roles))
        return 0;
    if (head.count < 0 || head.count > kMaxKeptRoles || size < 10u + 65u * static_cast<size_t>(head.count))
        std::abort();
    for (int32_t i = 0; i < head.count; ++i) {
        const SClientRoleInfo& r = roles[i];
        if (std::memchr(r.RoleName, 0, 17) == nullptr || std::memchr(r.DestroyTime, 0, sizeof r.DestroyTime) == nullptr)
            std::abort();
        if (r.listIndex < 0 || r.listIndex >= head.count || r.element < -1 || r.element > 254)
            std::abort();
    }
    return 0;
}
