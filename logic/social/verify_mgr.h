#pragma once
#include <cstdint>
#include <memory>

#include "core/client_modules.h"
#include "social/verify_code.h"

// The verification picture module: owns server message 141. The server
// sends a small grey picture of a few characters; the module turns it into
// ARGB pixels and hands it to the scripts, sends the player's requests
// (open the check, a new picture, the answer, close) and applies the
// server's verdict. Published to the scripts as VerifyMgr. Runs on the
// thread that ticks the client core.

inline constexpr uint8_t kMsgVerify = 141;
inline constexpr uint8_t kVerifySubPicture = 0;
// 0: id, 1: sub-id, 2: byte V, 3: 4,096 grey levels, bottom row first.
inline constexpr uint32_t kVerifyPictureMsgLen = 3 + kVerifyPicPixels;

// The local player's verified state: bit 26 of task value 1.
inline constexpr int32_t kVerifyTaskVal = 1;
inline constexpr int32_t kVerifyTaskBit = 26;

class SClientVerifyMgr final : public IClientLogicModule {
public:
    SClientVerifyMgr();
    ~SClientVerifyMgr() override;

    // Publishes the module as "VerifyMgr" (type "SClientVerifyMgr") and
    // clears the picture; false when publishing fails.
    bool Init() override;
    void Shutdown() override {}
    void Reset() override {}
    // Sub-id 0, the picture: 1 when shown; 0 for other sub-ids and for a
    // message shorter than its 4,099 bytes (nothing changes then).
    int OnMessage(const uint8_t* data, uint32_t length) override;

    // 1 when the local player is verified; 0 without one.
    uint32_t IsVerified() const;
    // Asks to open the check (ReqOpenVer i value, s text); 1 without a
    // request when already verified, else whether the request was sent.
    int32_t ReqOpen(int32_t value = 2, const char* text = "");
    int32_t ReqClose();
    // A new picture.
    int32_t ReqChgBmp();
    // The player's answer, as the scripts encode it.
    int32_t ReqVerify(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // The server's verdict as the scripts pass it on. A final one (result
    // not 0, or no tries left) sets the verified state and runs the
    // server's script text; OnPlayerEvent.ReceiveVerifyResult always.
    // The text runs as a text chunk (never precompiled) in an environment
    // of its own that reaches only the S2CGate functions.
    void RecVerifyRes(uint32_t result, int32_t triesLeft, const char* script);

    // The last picture: 128 x 32 ARGB pixels from the top row.
    const uint32_t* Picture() const { return m_picture; }

private:
    uint32_t m_picture[kVerifyPicPixels] = {};
};

std::unique_ptr<IClientLogicModule> SMakeVerifyMgr();

// Runs `script` as a text chunk whose globals are a fresh table holding a
// copy of the S2CGate functions (as S2CGate.<name> and as <name>), nothing
// else of the script environment. False when it did not load or failed.
bool SRunGateSandboxed(const char* script);
