#pragma once
#include <cstdint>

// The league part of a player record: whether the player is in a league,
// founding one or responding to a founding, the player's position, the copy
// of the position powers the scripts edit before sending them, the item
// exchange and the player's land. Every player record has one; the local
// player's (slot 0) is the one the league messages update, and the league
// requests ("Lg*") are sent through it.
//
// Runs on the thread that ticks the client core.

class SLeagueObj;
class SItem;

inline constexpr int32_t kLeaguePositionCount = 5;   // 0 leader to 4 member
inline constexpr int32_t kLeagueExchangeItems = 5;   // exchange item indexes 0 to 4
inline constexpr uint32_t kLeagueTitleMax = 255;     // characters of the title line

class SPlayerLeague {
public:
    SPlayerLeague() = default;
    SPlayerLeague(const SPlayerLeague&) = delete;
    SPlayerLeague& operator=(const SPlayerLeague&) = delete;

    // The player record's initialisation: the slot, no position, the league
    // module's data object, the power edit copy taken from that object.
    void Init(int32_t slot);
    // The player left or lost the league or its founding.
    void Clear();

    // Queries.
    int32_t IsLeader() const { return m_position == 0 ? 1 : 0; }
    int32_t IsInLeague() const { return m_inLeague != 0 && m_league != nullptr ? 1 : 0; }
    int32_t IsApplyingLeague() const { return m_applying; }
    int32_t IsRespondingLeague() const { return m_responding; }
    int32_t GetPosition() const { return m_position; }
    SLeagueObj* GetLeagueObj() const { return m_league; }
    uint32_t HavePower(uint32_t bit) const;
    int32_t HaveLand() const { return m_landId != 0 ? 1 : 0; }
    int32_t GetCurContribute() const;
    int32_t GetAllContribute() const;
    int32_t GetExchangeRemainCnt() const { return m_exchangeRemain; }
    int32_t IsReadyExchange() const { return m_exchangeItemIdx != -1 ? 1 : 0; }
    int32_t IsMapSameLeague() const;
    int32_t GetLeagueSkillLv(int32_t skillId) const;

    int32_t GetSlot() const { return m_slot; }
    int32_t GetLandId() const { return m_landId; }
    int32_t GetLandArea() const { return m_landArea; }
    int32_t GetExchangeItemIdx() const { return m_exchangeItemIdx; }
    uint32_t GetEditPower(int32_t position) const
    {
        return position >= 0 && position < kLeaguePositionCount ? m_editPower[position] : 0;
    }

    // Operations the scripts and the league module call.
    void RefreshTitle(int32_t flag);
    void OnNtfBaseEvent(uint32_t type, uint32_t value);
    void ProcSyncAttr(int32_t index, int32_t value);
    void ExchgItemSuc(int32_t index, int32_t remain);
    void RecvInvite(const char* text1, const char* text2);
    void RecvInviteRsp(const char* text1, const char* text2);
    void RecvApplyIn(int32_t id, const char* name, int32_t level, int32_t prof, const char* reason);
    void RecvApplyLand(int32_t id, const char* name, int32_t level, int32_t position);
    void CachePosPower(int32_t position, int32_t uiIndex, int32_t on);
    void RestorePosPower(int32_t position);

    // The league module sets the membership flags from the base information.
    void SetInLeague(int32_t on) { m_inLeague = on != 0 ? 1 : 0; }
    void SetApplying(int32_t on) { m_applying = on != 0 ? 1 : 0; }
    void SetResponding(int32_t on) { m_responding = on != 0 ? 1 : 0; }
    void SetPosition(int32_t position) { m_position = position; }

    // Message 134 for the local player: 14 base notification, 20 position,
    // 23 left the league. Shorter than the layout: ignored.
    void OnMsgBaseNotify(const uint8_t* msg, uint32_t len);
    void OnMsgPosition(const uint8_t* msg, uint32_t len);
    void OnMsgLeave(const uint8_t* msg, uint32_t len);

    // Requests: membership and administration. Each shows a runtime message
    // and sends nothing when a check fails; 1 when the request was sent.
    bool CanCreate() const;
    bool CanApply() const;
    bool CanRespond() const;
    int32_t ReqCrt(const char* name, const char* declaration);
    int32_t ReqApply(const char* leagueName, const char* reason);
    int32_t ReqRespond(const char* name);
    int32_t ReqCancelResp();
    int32_t ReqInviteRespond(const char* name);
    int32_t ReqQuit(const char* reason);
    int32_t ReqDismissLg() { return 0; }
    int32_t ReqInvite(const char* name, const char* text);
    int32_t ReqReplyInvite(uint32_t reply, const char* text1, const char* text2);
    int32_t ReqReplyApplyIn(int32_t applicantId, uint32_t reply);
    int32_t ReqReplyApplyLand(int32_t applicantId, uint32_t reply);
    int32_t ReqCleanAppIn();
    int32_t ReqCleanAppLand();
    int32_t ReqKick(const char* name, int32_t value);
    int32_t ReqModBulletin(const char* text);
    int32_t ReqModDeclaration(const char* text);
    int32_t ReqChgLeagueName(const char* name);
    int32_t ReqChgPosName(const char* name0, const char* name1, const char* name2, const char* name3,
                          const char* name4);
    int32_t ReqPromotMem(const char* name, int32_t value);
    int32_t ReqDemotMem(const char* name, int32_t value);
    int32_t ReqResign(int32_t value);
    int32_t ReqTransferLeader(const char* name, int32_t value);
    int32_t ReqModPosPower(int32_t position);
    int32_t ReqApplyLeader();
    int32_t ReqCancelAppLeader();

    // Requests: searches, treasury, buildings, skills, exchange and war.
    int32_t ReqSrhLeagueLs(int32_t a, const char* textX, const char* textY, int32_t b, int32_t c, int32_t d,
                           int32_t e = 1, int32_t f = 0);
    int32_t ReqSrhMem(int32_t a, uint32_t b, int32_t c = -1, int32_t d = 0);
    int32_t ReqSrhCoreMem(const char* leagueName);
    int32_t ReqSrhQuitMem(int32_t a, int32_t b = -1, int32_t c = 0);
    int32_t ReqSrhApplyIn(int32_t a, int32_t b = -1, int32_t c = 0);
    int32_t ReqSrhApplyLand(int32_t a, int32_t b = -1, int32_t c = 0);
    int32_t ReqSrhApplyLeader(int32_t n);
    int32_t ReqSrhLandApplyPly(int32_t n);
    int32_t ReqSrhStatistic(int32_t a, int32_t b = 14, int32_t c = 0, int32_t d = 2);
    int32_t ReqSrhCourse(int32_t n);
    int32_t ReqSrhWarLgSignup(int32_t n);
    int32_t ReqSrhWarLgRank(int32_t n);
    int32_t ReqSrhWarAgainstInfo(int32_t a, int32_t b);
    int32_t ReqStoreGold(int32_t amount);
    int32_t ReqStoreIB(int32_t amount);
    int32_t ReqStoreSilver(int32_t n);
    int32_t ReqFetchSilver(int32_t n);
    int32_t ReqSetTax(int32_t a, int32_t b, int32_t c);
    // 0 when building b may be upgraded, else the refusal code.
    int32_t BuildCheck(int32_t building) const;
    bool CanBuild(int32_t building) const;
    int32_t ReqBuild(int32_t building);
    int32_t ReqCancelBuild();
    bool CanApplyLand() const;
    int32_t ReqApplyLand(uint32_t a, int32_t b = 0);
    int32_t ReqRecoverHouse(const char* name, int32_t n);
    int32_t ReqTransToLgMap(const char* text);
    bool CanDiscussSkill(uint32_t skillId) const;
    bool CanCancelDiscussSkill() const;
    int32_t ReqDiscussSkill(uint32_t skillId);
    int32_t ReqCancelDiscussSkill();
    bool CanExchange() const;
    int32_t ReqExchange();
    int32_t ReqReceiveExchgItem();
    int32_t ReqChgTaskPos(int32_t a, int32_t b);
    int32_t ReqPublishTask(int32_t n);
    int32_t ReqStartActive();
    int32_t ReqSignupWar(int32_t amount, uint32_t continued);
    int32_t ReqWarLimit(int32_t minPosition, int32_t minContribute, int32_t minLevel);

private:
    // In league with the league's state 1, a position 0 to 4 and the bit set.
    bool HasPower(uint32_t bit) const { return HavePower(bit) != 0; }

    int32_t m_inLeague = 0;
    int32_t m_applying = 0;
    int32_t m_responding = 0;
    uint32_t m_editPower[kLeaguePositionCount] = {};
    int32_t m_slot = -1;
    SLeagueObj* m_league = nullptr;
    int32_t m_position = -1;
    int32_t m_exchangeRemain = 0;
    int32_t m_landId = 0;
    int32_t m_landArea = 0;
    int32_t m_exchangeItemIdx = -1;
};
