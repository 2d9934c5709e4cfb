#pragma once
#include <cstdint>

// The action bar and the VIP services of the local player.

inline constexpr int32_t kShortcutSlots = 56;
inline constexpr int32_t kShortcutIds = 4;
inline constexpr uint32_t kShortcutRecordBytes = 9;
inline constexpr uint32_t kShortcutMsgLength = 1 + kShortcutSlots * kShortcutRecordBytes;   // 505
// Attribute 15 keeps one bit per VIP gift.
inline constexpr int32_t kVipGiftBits = 32;
inline constexpr int32_t kRechargeAppId = 1;

struct SShortcutSlot {
    int32_t type = 0;
    int32_t ids[kShortcutIds] = {};
};

class SPlayerShortCut {
public:
    void Reset();

    // Message 20: exactly 505 bytes; anything else is ignored whole.
    void OnShortcutMessage(const uint8_t* data, uint32_t length);
    // Slots outside 0..55 are ignored and nothing is sent.
    void SetShortCut(int32_t slot, int32_t type, int32_t id0, int32_t id1, int32_t id2, int32_t id3);
    void ClearShortcut(int32_t slot);
    static int32_t GetShortcutCnt() { return kShortcutSlots; }
    // 0 outside the slots (and ids outside 0..3).
    int32_t GetShortcutType(int32_t slot) const;
    int32_t GetShortcutId(int32_t slot, int32_t n) const;

    SShortcutSlot Slots[kShortcutSlots];
};

// What the VIP services need of the modules around them: the avatar's VIP
// level, the task table and the application icons. The world objects'
// feature seams install the real side (SInstallFeatureSeams); with none
// installed there is no avatar, no task and no icon.
class IVipServicesHost {
public:
    // -1 without an avatar.
    virtual int32_t GetVipLevel() const = 0;
    // The task's category; -1 for an unknown task.
    virtual int32_t GetTaskCategory(uint32_t taskId) const = 0;
    virtual void AddApp(int32_t app, int32_t param) = 0;
    virtual void RmvApp(int32_t app) = 0;

protected:
    ~IVipServicesHost() = default;
};
void SSetVipServicesHost(IVipServicesHost* host);
IVipServicesHost* SGetVipServicesHost();

class SPlayer;
class SItem;

class SPlayerIBProvider {
public:
    void Reset(int32_t owner);

    static void ReqOpenVIPCardUI(int32_t n);
    // The four item keys of row n's gift; false when the row is missing or
    // its text is empty or unparsable.
    static bool GetVipGiftKeys(int32_t n, int32_t keys[4]);
    // Row n's gift as a description item; null as for the keys.
    static SItem* GetVipGift(int32_t n);
    // First-gift preview model n, and goods n, for the avatar's profession.
    static int32_t GetFirstGiftRPId(int32_t n);
    static SItem* GetRechargeGift(int32_t n);
    // 0: not reachable at the VIP level (or n outside the gift bits);
    // 1: reachable; 2: taken.
    int32_t GetVipGiftState(const SPlayer& player, int32_t n) const;
    // "vip_desc_%d" of row level - 1; empty when missing.
    static const char* GetVipGiftDesc(int32_t level, int32_t n);
    void ReqVipGift(const SPlayer& player, int32_t n) const;
    static void ReqDirectRcv(const SPlayer& player, uint32_t taskId);
    static void IBTrans(int32_t a, int32_t b, int32_t c, int32_t d);
    // The one-second step of the recharge icon.
    void Tick(const SPlayer& player);

    int32_t AppShown = 0;
    int32_t Owner = -1;
};
