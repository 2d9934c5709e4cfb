#pragma once
#include <cstdint>
#include <memory>

#include "core/client_modules.h"

// The twelve star signs: the sign of a birth date, each sign's stamp
// bonuses, its stars with their chances and attributes (read from the sign,
// star and sign settings tables), and message 138, which the local player's
// sign member applies. Published to the scripts as ConstellaMgr.
//
// Signs are numbered 0 (capricorn) to 11 (sagittarius); the sign table's
// row of sign c is c itself, a star is read from its table row id - 1.

inline constexpr uint8_t kMsgConstellation = 138;
inline constexpr int32_t kConstellationSigns = 12;
inline constexpr int32_t kConstellStampBonuses = 3;

class SConstellationMgr final : public IClientLogicModule {
public:
    SConstellationMgr();
    ~SConstellationMgr() override;
    SConstellationMgr(const SConstellationMgr&) = delete;
    SConstellationMgr& operator=(const SConstellationMgr&) = delete;

    bool Init() override;
    // Sub-ids 0 to 3 for the local player's sign member; 1 when applied.
    int OnMessage(const uint8_t* data, uint32_t length) override { return ApplyMessage(data, length) ? 1 : 0; }

    // ---- the star lists (also used by the player's sign member)
    // The number of stars of sign c; 0 for c outside 0-11.
    static int32_t GetStarNum(int32_t c);
    // The star id of entry i of sign c's list; 0 when none.
    static int32_t GetStarId(int32_t c, int32_t i);
    // The summed bonus of attribute `attr` (0-15) of the first `count`
    // stars of sign c whose attribute it is (count capped at the star
    // number); 0 for c above 11 or attr above 15.
    static int32_t GetStarTotalUpAttrVal(int32_t count, int32_t c, int32_t attr);
    // The sign of a birth date: a day and a month 0-11; -1 for a month
    // outside 0-11 or a day that is not in the month (29 February counts).
    static int32_t GetConstellByDataTime(int32_t day, int32_t month0);
    // Message 138 for the local player; false when not applied (no player,
    // a sub-id above 3, a message too short).
    static bool ApplyMessage(const uint8_t* data, uint32_t length);

    // ---- the sign table (row c); "" or 0 for c outside 0-11
    const char* GetName(int32_t c) const;
    const char* GetDateDesc(int32_t c) const;
    const char* GetBaseDesc(int32_t c) const;
    const char* GetDetailDesc(int32_t c) const;
    const char* GetStampPresent(int32_t c) const;
    const char* GetStampFuncPresent(int32_t c) const;
    int32_t GetStampFshStatusId(int32_t c) const;
    // Bonus k (0-2) of sign c: its attribute (-1 out of range) and value
    // (0 out of range).
    int32_t GetStampAddAttrType(int32_t c, int32_t k) const;
    int32_t GetStampAddAttrVal(int32_t c, int32_t k) const;

    // ---- the stars (star i of sign c)
    // "" when the star is missing or the column holds no text.
    const char* GetStarName(int32_t c, int32_t i) const;
    // The star's own chance plus n times "etched_addpro" when n >= 0; 0
    // without the star, a base of -1 without the column.
    int32_t GetSucessPro(int32_t c, int32_t i, int32_t n) const;
    // -1 without the star or the column.
    int32_t GetStarAddAttrType(int32_t c, int32_t i) const;
    // 0 without the star, -1 without the column.
    int32_t GetStarAddAttrVal(int32_t c, int32_t i) const;

    // ---- the sign settings
    int32_t GetUseItemAddSucPro() const;
    int32_t GetOpenFuncLv() const;
};

std::unique_ptr<IClientLogicModule> SMakeConstellationMgr();
