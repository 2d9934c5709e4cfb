#pragma once
#include <cstdint>

// The local player's star sign, daily fortune, speed match and star stamps.
// The server reports the state (message 138); this object keeps it, checks
// each request's preconditions, and computes costs, cool-down remainders
// and the attribute bonuses of the stamped stars.

// What the sign feature asks of other modules (result messages, prices).
// Unset: no message, no price (0).
class IConstellationHost {
public:
    virtual ~IConstellationHost() = default;
    // Shows the message of a request result code.
    virtual void ShowResultMsg(int32_t code, int32_t arg) = 0;
    // The IB price of a price configuration.
    virtual int32_t GetPriceIB(int32_t priceCfg) = 0;
};
void SSetConstellationHost(IConstellationHost* host);
IConstellationHost* SGetConstellationHost();

inline constexpr int32_t kSignCount = 12;
inline constexpr int32_t kStampKinds = 16;
inline constexpr int32_t kStampAttrs = 16;
inline constexpr int32_t kStarCostNone = 2147483647;
inline constexpr int32_t kSMPlayerBytes = 28;
inline constexpr int32_t kSMNameBytes = 20;

enum : int32_t {
    kStampExtraMaxCnt = 0,
    kStampUseCnt = 1,
    kStampExtraResidueCnt = 2,
    kStampStarNum0 = 3,   // .. 14, one per sign
    kStampLv = 15,
};
// Keys of "ConstellCommonVar".
enum : int32_t {
    kConstellEverydayStampCnt = 0,
    kConstellEtchedItemId = 1,
    kConstellEtchedMaxUseCnt = 2,
    kConstellEtchedAddPro = 3,
    kConstellStampMaxLv = 4,
    kConstellCleanOneCdFixCfg = 5,
    kConstellCleanOneCdCostItemCnt = 6,
    kConstellCostAddPro = 7,
    kConstellOpenFuncLv = 8,
};
// Stamp check result codes.
enum : int32_t {
    kStampOk = 0,
    kStampRefused = 1,
    kStampCoolingDown = 125,
    kStampNoneLeft = 121,
    kStampNoEnergy = 122,
    kStampNoExp = 123,
};

// A player of a speed match (28 bytes on the wire: profession, three
// unused bytes, level, a 20-byte name that need not end in a NUL).
struct SSMPlayerData {
    uint8_t Prof = 0;
    int32_t Level = 0;
    char Name[kSMNameBytes + 1] = {};   // always NUL-terminated here
    int32_t IsValid() const { return Name[0] != '\0' && Level != 0 ? 1 : 0; }
};

// The open level of the sign feature ("openfunc_lv").
int32_t SGetConstellOpenLv();

class SItem;

class SPlayerConstellation {
public:
    void Reset(int32_t owner);

    int32_t GetConstellation() const { return Constellation; }
    uint32_t GetBirthdayYear() const { return BirthdayYear; }
    uint32_t GetBirthdayMonth() const { return BirthdayMonth; }
    uint32_t GetBirthdayDay() const { return BirthdayDay; }
    int32_t GetWealthFortune() const { return WealthFortune; }
    int32_t GetLoveFortune() const { return LoveFortune; }
    int32_t GetFortuneBuffId() const;
    int32_t CanBeRefreshFortune() const;
    int32_t GetSpeedMatchNum() const { return 3; }
    int32_t GetSpeedMatchByIdx(int32_t i) const { return i >= 0 && i < 3 ? SpeedMatch[i] : -1; }
    const SSMPlayerData* GetSMPlayerDataByIdx(int32_t i) const { return i >= 0 && i < 3 ? &SMPlayers[i] : nullptr; }
    int32_t GetStampLv() const { return StampValues[kStampLv]; }
    int32_t GetStampExtraMaxCnt() const { return StampValues[kStampExtraMaxCnt]; }
    int32_t GetStampUseCnt() const { return StampValues[kStampUseCnt]; }
    int32_t GetStampExtraResidueCnt() const { return StampValues[kStampExtraResidueCnt]; }
    int32_t GetStampOriginalMaxCnt() const;
    int32_t GetStampMaxCnt() const;
    int32_t GetCurStampResidueCnt() const;
    int32_t GetStampStarNum(int32_t i) const;
    int32_t GetTotalStampNum() const;
    int32_t GetStarTotalUpAttrVal(int32_t i, int32_t attr) const;
    int32_t GetTotalUpAttrVal(int32_t attr);
    // Costs of star s of sign c; kStarCostNone without the star's row.
    int64_t GetStarCostPoint(int32_t c, int32_t s) const;
    int64_t GetStarCostExp(int32_t c, int32_t s) const;
    int32_t GetStarCostMoney(int32_t c, int32_t s) const;
    int32_t CalcStampResidueTime() const;
    int32_t CalcSpeedFinishCostIB(int32_t hours = 1) const;
    // The etching item with the number of them in the bag as its count;
    // null without an owner or when "etched_itemid" names no item.
    SItem* GetStampEtchedItem() const;

    // The result code of the stamp check of star s of sign c (0: may send).
    int32_t CheckStampStar(int32_t c, int32_t s) const;

    // Named requests; 1 when sent.
    int32_t ReqSetBirthday(int32_t year, int32_t month, int32_t day) const;
    int32_t ReqRefreshFortune() const;
    int32_t ReqSpeedMatch() const;
    int32_t ReqStampStarEx(int32_t c, int32_t s) const;
    int32_t ReqSpeedFinish(int32_t hours = 1) const;
    void ReqStampStar(int32_t, int32_t, int32_t) const {}

    // What the scripts apply.
    void OnSyncBirthday(uint32_t time, uint32_t v);
    void OnStampExSucess(int32_t c, int32_t s);
    void OnStampExFinish();
    void OnSpeedFinishSucess(int32_t t);

    // Message 138 sub-ids 0-3, whole messages; false when too short.
    bool OnChgFortune(const uint8_t* data, uint32_t length);
    bool OnSpeedMatch(const uint8_t* data, uint32_t length);
    bool OnSyncStampData(const uint8_t* data, uint32_t length);
    void OnStampChanges(const uint8_t* data, uint32_t length);

    bool IsBirthdayRegistered() const { return BirthdayYear != 0 && BirthdayMonth != 0 && BirthdayDay != 0; }

    int32_t Owner = -1;
    int32_t WealthFortune = 0;
    int32_t LoveFortune = 0;
    int32_t SpeedMatch[3] = {-1, -1, -1};
    int32_t FortuneRefreshed = 0;
    int32_t Constellation = -1;
    SSMPlayerData SMPlayers[3];
    uint32_t BirthdayYear = 0, BirthdayMonth = 0, BirthdayDay = 0;
    int32_t StampValues[kStampKinds] = {};
    int32_t UpAttrCache[kStampAttrs] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t StampCDEnd = 0;
    int32_t StampExConstell = 0;
    int32_t StampExStar = 0;

private:
    // The cost column of star s of sign c scaled by the stamp level, kept
    // within [lo, hi]; kStarCostNone without the star's row.
    int64_t StarCost(int32_t c, int32_t s, int32_t column, int64_t lo, int64_t hi) const;
    int32_t ComputeTotalUpAttrVal(int32_t attr) const;
    void RecomputeAll();
    void ApplyStampChange(int32_t kind, int32_t value);
};
