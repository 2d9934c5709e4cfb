#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/client_modules.h"
#include "script/script_env.h"

// The dialogue module: loads the NPC dialogue scripts at start-up (from the
// dialogue bundle, slot 7, unless the pack manager serves loose files) and
// shows the server's dialogue messages (127/3 to 127/6, dispatched by the
// task module) through the scripts' DiagEnv.

inline constexpr int32_t kDialogueScriptCount = 5000;
// The formatted text of 127/6: at most this many characters.
inline constexpr uint32_t kDialogueTextMax = 2047;
inline constexpr int32_t kDialogueArgMax = 4;

class SClientDialogMgr final : public IClientLogicModule, public IScriptLoader {
public:
    // Runs "./scripts/dialogue/preload_c.lua" (false when it fails), then
    // "./scripts/dialogue/<n>_c.lua" for n = 1..5000, skipping the missing
    // and failing ones.
    bool Init() override;
    bool LoadScript(const char* path, const char** data, uint32_t* length) override;
};

std::unique_ptr<IClientLogicModule> SMakeDialogMgr();

// 127/3 .. 127/6 (data[1] picks). 1 when the message was shown, 0 when it
// was dropped (no player for 3, no text for 6, a body that does not fit).
int SOnDialogueMsg(const uint8_t* data, uint32_t length);

// The text 127/6 shows: `format` filled with the argument texts through the
// checked formatter; missing arguments print as "", the result is cut to
// 2,047 characters, a format it cannot check is shown as it stands.
std::string SFormatSayText(const char* format, const std::string* args, int32_t argCount);
