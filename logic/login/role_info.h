#pragma once
#include <cstdint>

// One role of the account's role list, as the login module keeps it and the
// scripts see it (Lua type "SClientRoleInfo"). The login module holds five.
struct SClientRoleInfo {
    char RoleName[32] = {};           // NUL-terminated, at most 31 characters
    int32_t Prof = 0;                 // profession 0..4
    int32_t sex = 0;                  // 0 or 1
    int32_t Face = 0;
    int32_t Level = 0;
    int32_t LastMapTemplateId = 0;
    char DestroyTime[64] = {};        // "" or the time left before deletion
    int32_t figureParts[24] = {};     // figure-part values, part 0 first
    uint32_t modelColor = 0;          // ARGB; applied when alpha is not 0
    int32_t element = -1;             // 0..4, -1 for none
    int32_t listIndex = 0;            // position in the server's list
    // The three flags are unsigned as the scripts read them: a value a
    // script stores reads back as the same 32 bits.
    uint32_t Freeze = 0;
    uint32_t FobidChat = 0;
    uint32_t Rename = 0;              // non-zero: needs a new name first
    int32_t stateByte = 0;            // non-zero: selecting starts no loading screen
};

inline constexpr int32_t kMaxKeptRoles = 5;
