#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <vector>

// One member's result of an instance, as the result screen reads it: the
// member, what the server reported of the member (rank, experience, total)
// and the local player's own counts; the last value is the experience / 10
// that goes with the result event.
struct SInsResultCache {
    uint32_t PlayerId = 0;
    int32_t Rank = 0;
    int32_t Exp = 0;
    int32_t Total = 0;
    int32_t OpCnt = 0;
    int32_t SkillCnt = 0;
    int32_t DmgedCnt = 0;
    int32_t Time = 0;
    int32_t TeamExp = 0;
    int32_t Value2Tenth = 0;
};

// A world gift the player may accept.
struct SWorldGiftRecord {
    int32_t General = 0;
    int32_t Detail = 0;
    int32_t Particular = 0;
    int32_t Level = 0;
    int32_t Count = 0;
};

// Message 23: id, a value (uint32), the record count (one byte), then
// count records of five int32.
inline constexpr uint32_t kWorldGiftHeader = 6;
inline constexpr uint32_t kWorldGiftRecord = 20;
inline constexpr int32_t kInstGiftColorRows = 2;
// Where the result movie goes on when the result screen closes.
inline constexpr int32_t kInsResultMovieJump = 450;
inline constexpr int32_t kInstGiftColorCols = 12;

// The results of the instance just ended, kept per member for the result
// screen, the special and boss monsters killed in it, and the values the
// scripts keep for the instance-gift turning.
class SPlayerInstResults {
public:
    // Forgets everything; the records a script still holds are cut first.
    void Reset();

    // `selfId` is the local player's id. The result movie and the map's end
    // flag need the avatar in a map: without one nothing is kept.
    void OnInstResult(uint32_t selfId, uint32_t id, int32_t v1, int32_t v2, int32_t v3);
    void OnSelfResult(uint32_t selfId, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    // OnInstanceEvent.InstanceResult(id, value 2 / 10): own record first,
    // then the others in id order.
    void ShowInsResult(uint32_t selfId) const;
    // The scripts may change the record they get (its fields are writable).
    SInsResultCache* GetInsResult(uint32_t id);

    int32_t GetInsSpecialCnt() const { return static_cast<int32_t>(InsSpecial.size()); }
    int32_t GetInsSpecial(int32_t n) const;
    int32_t GetInsBoss() const { return InsBoss.empty() ? 0 : InsBoss.front(); }

    // Out-of-range indices are ignored (reads answer 0).
    void SetInstGiftSeed(int32_t n, int32_t value);
    int32_t GetInstGiftSeed(int32_t n) const;
    void SetInstGiftColor(int32_t n, int32_t m, int32_t value);
    int32_t GetInstGiftColor(int32_t n, int32_t m) const;

    // The result screen is closed: a loaded result movie jumps on to its
    // closing part and plays on.
    static void HideInsResult();
    // A special or boss monster of the instance was killed; its template's
    // function byte says which (other templates are ignored).
    void OnSpecialKilled(int32_t templateId);
    // The lucky coins in the task box that allow turning a gift again.
    static int32_t CanInstReGift();
    // The completable instances: rows of the instance list, each with its
    // daily entry limit at its hard level and the entries left today.
    static int32_t GetCompInstCnt();
    static int32_t GetCompInstId(int32_t n);
    static int32_t GetCompInstLv(int32_t n);
    static int32_t GetCompInstTotalTimes(int32_t n);
    static int32_t GetCompInstAveTimes(int32_t n);

    static void ReqBeginInstGift();
    static void ReqInstGift();
    static void AcceptInstGift();

    std::map<uint32_t, SInsResultCache> InsResults;
    std::vector<int32_t> InsSpecial;
    std::list<int32_t> InsBoss;
    int32_t InstGiftSeed[kInstGiftColorRows] = {};
    int32_t InstGiftColor[kInstGiftColorRows][kInstGiftColorCols] = {};
};

// Applies message 23 to the list: a message shorter than its records is
// ignored whole; otherwise the list is replaced and
// OnPlayerEvent.OnWorldGiftLs(value) raised. True when applied.
bool SApplyWorldGiftList(std::vector<SWorldGiftRecord>& gifts, const uint8_t* data, uint32_t length);
