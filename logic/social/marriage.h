#pragma once
#include <cstdint>
#include <vector>

// The local player's marriage: whether a player in view may be proposed to,
// the proposal answer, the wedding type and start, the wedding gift with
// the items chosen for it, the wedding prices of the marriage settings, and
// the proposal and wedding movies with the couple's avatars dressed for
// them. A member of the player object; the scripts reach it through
// GetMarriage of Me.

class SPlayer;
class SItem;
struct SNpc;

// The movie and map operations the marriage uses. The default goes to the
// movie module and the map set; tests put a recording stage in its place.
class IMarriageStage {
public:
    // Prepares a movie with the arguments both marriage movies use (in
    // the world at the origin, edges shown, fading in).
    virtual void PlayMovie(int32_t movieId) = 0;
    virtual void BeginPlay() = 0;
    virtual void SetRoleNpcModelVal(const char* roleName, int32_t value) = 0;
    virtual SNpc* FindNpcRole(const char* roleName) = 0;
    // The id of the local player's current map; false when there is none.
    virtual bool GetCurMapId(int32_t* mapId) = 0;

protected:
    ~IMarriageStage() = default;
};
// The running client's stage: the movie module and the map set. The
// client wiring installs it; without it (null) nothing plays.
IMarriageStage* SClientMarriageStage();
void SSetMarriageStage(IMarriageStage* stage);
IMarriageStage& SGetMarriageStage();

// Keys of the marriage settings: section 0 "ReqMarrage", section 1
// "Wedding", by index.
inline constexpr int32_t kMarriageReqSection = 0;
inline constexpr int32_t kMarriageWeddingSection = 1;
inline constexpr int32_t kMarriageKinds = 4;          // proposal kinds 0 to 3
inline constexpr int32_t kMarriageReqMovieKey = 8;    // + kind
inline constexpr int32_t kWeddingMovieKey = 7;        // 8 on the wedding map
inline constexpr int32_t kWeddingMapId = 30;
inline constexpr int32_t kWeddingFigureIdxKey = 14;   // + 5 profession + n
inline constexpr int32_t kWeddingFigureValKey = 34;   // + 5 profession + n
inline constexpr int32_t kWeddingRoleManKey = 54;
inline constexpr int32_t kWeddingRoleWomanKey = 55;
inline constexpr int32_t kMaxWeddingGiftItems = 2;
inline constexpr int32_t kReqMarriageAppellation = 30;

class SPlayerMarriager {
public:
    explicit SPlayerMarriager(SPlayer* owner);

    // 1 when the player with that role id is in view, of the other sex, a
    // friend, and a friend whose appellation is neither 4 nor 5.
    uint32_t CanReqMarriage(uint32_t partnerId) const;
    // A proposal: plays the movie of its kind; when it was made to the
    // owning player, keeps it for the scripts until the movie has ended.
    void OnReqMarrrage(uint32_t proposerId, uint32_t targetId, int32_t kind);
    void ReqAcceptMarrage(uint32_t answer);
    void ReqSwitchWeddingType(uint32_t type);
    void ReqStartWedding(int32_t type);
    void ReqSendGift(const char* text, int32_t amount);
    void PushItem(uint32_t itemId);
    void PopItem(uint32_t itemId);
    void ClearWeddingGift() { m_giftItems.clear(); }
    // The role left: no proposal kept, no gift items.
    void Reset()
    {
        m_proposalPending = 0;
        m_proposerId = 0;
        m_giftItems.clear();
    }
    // The item module's description item of the wedding gift; null when no
    // template has its kind. Shared with every other description query.
    SItem* GetMarrigeGiftItem() const;

    // Prices of the marriage settings; -1 for a missing key.
    int32_t GetReqCostMoney(int32_t kind) const;  // INT32_MAX for a kind outside 0 to 3
    int32_t GetReqCostIB(int32_t kind) const;
    int32_t GetSceneEFCostMoney() const;
    int32_t GetSceneEFCostIB() const;
    int32_t GetScreenEfCostMoney(int32_t kind) const;
    int32_t GetScreenEFCostIB(int32_t kind) const;
    int32_t GetWeddingGoldCost(int32_t type) const;
    int32_t GetWeddingIBCost(int32_t type) const;
    int32_t GetLuxuryWeddingDisCount() const;

    // The wedding movie of two players (either may be the local player).
    void OnPlayMarriageMovie(uint32_t firstId, uint32_t secondId);

    // A proposal kept for the scripts: raises OnPlayerEvent.OnReqMarriage
    // once the proposer is in view.
    void FireReqMarriage();

    int32_t IsProposalPending() const { return m_proposalPending; }
    uint32_t GetProposerId() const { return m_proposerId; }
    const std::vector<uint32_t>& GetGiftItems() const { return m_giftItems; }

private:
    SPlayer* m_owner;
    int32_t m_proposalPending = 0;
    uint32_t m_proposerId = 0;
    std::vector<uint32_t> m_giftItems;
};

// Called by player control when a movie has ended.
void SFireReqMarriage(SPlayerMarriager* marriager);
