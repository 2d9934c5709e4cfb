#pragma once
#include <cstdint>

class ILogicCfg;

// The player's upgrade guide and cool-down clearing. Both hold only their
// player's pool index and resolve the player at every call: while the
// player is absent a query answers its default and a request sends nothing.

// The level recommendations of "upgradecommend" (row = grade level - 1)
// and whether the player-level table asks for a guide at a level.
class SPlayerUpgrade {
public:
    void Init(int32_t owner) { m_nOwner = owner; }

    // Texts of entry k (0..3) of a level's row: null (nil to the scripts)
    // for another k, "" when the row is missing.
    const char* GetInstanHardlv(int32_t level, int32_t k) const;
    const char* GetInstanDescrib(int32_t level, int32_t k) const;
    const char* GetFuncIcon(int32_t level, int32_t k) const;
    const char* GetFunDescrib(int32_t level, int32_t k) const;
    // Activity id k (0..4) of the row; 0 for another k, -1 when the row is
    // missing (level 0 included).
    int32_t GetActivId(int32_t level, int32_t k) const;
    // The counts the table derived when it loaded, for levels 1..255 (a
    // level beyond the file's rows: 0 functions and 5 activities, as cells
    // it cannot read count -1); 0 for level 0 and levels from 256 on.
    int32_t GetFuncNum(int32_t level) const;
    int32_t GetActivNum(int32_t level) const;
    // "lv_guide_enable" of the level's row in the player-level table of the
    // avatar's profession (and the player's second table index); 0 for
    // level 0, without that row or without the player.
    int32_t NeedGuide(int32_t level) const;

    // The version of the table read ("upgradecommend" of the core by
    // default); for tests.
    void SetTable(ILogicCfg* table) { m_pTable = table; m_bTableGiven = true; }

private:
    ILogicCfg* Table() const;
    const char* Text(int32_t level, int32_t k, int32_t column0, int32_t step) const;

    int32_t m_nOwner = -1;
    ILogicCfg* m_pTable = nullptr;
    bool m_bTableGiven = false;
};

// Cool-downs of "CoolDownCfg" (row = id - 1): their names, the cash cost of
// clearing one and the clearing request.
class SPlayerCoolDownAgent {
public:
    void Init(int32_t owner) { m_nOwner = owner; }

    // "cooldowncfg_name"; "" when the row is missing.
    const char* GetCoolDownName(int32_t id) const;
    // (cost0 x (c + 1) - cost1) x 10 with c the player's clear counter,
    // when above 0; else 0, and 0 without the player or the row. Worked
    // out in 64 bits and held at the 64-bit limit, so no table value or
    // counter can wrap it into a small or negative price.
    int64_t GetClearCDCost(int32_t id) const;
    // "ClearCD" (u id) when the player, its avatar and the row are there;
    // 1 when sent. The player's cash is the server's to check.
    int32_t ReqClearCDTime(int32_t id) const;

    void SetTable(ILogicCfg* table) { m_pTable = table; m_bTableGiven = true; }

private:
    ILogicCfg* Table() const;

    int32_t m_nOwner = -1;
    ILogicCfg* m_pTable = nullptr;
    bool m_bTableGiven = false;
};

// The player's member for the task side: the two sub-objects above and the
// player data that they and the task requests read (the server's player
// messages keep the values; they start at 0).
struct SPlayerTaskAgents {
    void Init(int32_t owner)
    {
        Upgrade.Init(owner);
        CoolDown.Init(owner);
        ExtraTaskLimit = 0;
        BaseScheduleVal = 0;
        CoolDownClearCnt = 0;
        PlayerLvSub = 0;
    }

    SPlayerUpgrade Upgrade;
    SPlayerCoolDownAgent CoolDown;
    int32_t ExtraTaskLimit = 0;    // tasks the player may pick beyond the table's allowance
    int32_t BaseScheduleVal = 0;   // schedule points the player has besides task value 25
    int32_t CoolDownClearCnt = 0;  // cool-downs cleared so far (prices the next one)
    int32_t PlayerLvSub = 0;       // second index of the player-level tables
};
