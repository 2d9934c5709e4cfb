#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/client_modules.h"

// The quiz: a timed run of questions with four choices each, shown in an
// order the server picks per player. The module (message 140, published as
// AnswerMgr) keeps the current question and the score ranking; the player's
// member keeps the player's choice order, score and prop counts and sends
// the quiz requests.

inline constexpr uint8_t kMsgAnswer = 140;
inline constexpr uint32_t kAnswerStateHeadLen = 16;
inline constexpr uint32_t kAnswerRankRecordLen = 21;
inline constexpr uint32_t kAnswerRankNameLen = 17;
inline constexpr int32_t kAnswerChoices = 4;
inline constexpr int32_t kAnswerProps = 2;
inline constexpr int32_t kAnswerPropStart = 3;
inline constexpr int32_t kAnswerMinLevel = 15;
inline constexpr int32_t kAnswerPrepareTime = 4;
inline constexpr int32_t kAnswerQuestionTotal = 30;
// Seconds a question runs: the first one is shorter.
inline constexpr int32_t kAnswerFirstQuestionTime = 10;
inline constexpr int32_t kAnswerQuestionTime = 29;

struct SAnswerRankDetailInfo {
    char Name[kAnswerRankNameLen] = {};
    int32_t Score = 0;
};

// Message 140 sub-id 0 as read from the wire.
struct SAnswerStateMsg {
    uint32_t QuestionId = 0;
    uint8_t QuestionIdx = 0;
    int32_t Elapsed = 0;
    uint8_t Order[kAnswerChoices] = {};
    std::vector<SAnswerRankDetailInfo> Ranks;
};
// Reads the whole message; false (and nothing usable) when it is short or
// its ranking count does not fit in what follows.
bool SReadAnswerStateMsg(const uint8_t* data, uint32_t length, SAnswerStateMsg* out);

class SAnswerMgr final : public IClientLogicModule {
public:
    SAnswerMgr();
    ~SAnswerMgr() override;
    SAnswerMgr(const SAnswerMgr&) = delete;
    SAnswerMgr& operator=(const SAnswerMgr&) = delete;

    bool Init() override;
    void Shutdown() override;
    void Reset() override;
    // Sub-id 0: the quiz state; 1 when applied.
    int OnMessage(const uint8_t* data, uint32_t length) override;

    int32_t GetRankMemInfoNum() const { return static_cast<int32_t>(m_ranks.size()); }
    SAnswerRankDetailInfo* GetAnswerRankInfoByIdx(int32_t i);
    int32_t GetCurQuestionIdx() const { return m_questionIdx; }
    uint32_t GetCurQuestionID() const { return m_questionId; }
    int32_t GetAnsweringPrepareTime() const { return kAnswerPrepareTime; }
    int32_t GetQuestionTotalNum() const { return kAnswerQuestionTotal; }
    int32_t GetElapsedTime() const { return m_elapsed; }

private:
    int32_t m_questionIdx = 0;
    uint32_t m_questionId = 0;
    std::vector<SAnswerRankDetailInfo> m_ranks;
    int32_t m_elapsed = 0;
};

SAnswerMgr* SGetAnswerMgr();
std::unique_ptr<IClientLogicModule> SMakeAnswerMgr();

class SPlayerAnswer {
public:
    void Reset(int32_t owner);
    void Clear() { Owner = -1; }

    const char* GetQuestionContent(uint32_t questionId) const;
    // The choice shown in `place` (0-3) of a question; "" otherwise. The
    // place comes first, as the bindings pass it.
    const char* GetQuestionChoice(int32_t place, uint32_t questionId) const;
    int32_t GetPropCnt(int32_t prop) const;
    // 1 and one prop fewer when the prop is 0 or 1 and its count above 0.
    int32_t RemovePropCnt(int32_t prop);
    int32_t GetPlayerScore() const { return Score; }
    void ProcessSyncPlayerScore(int32_t score) { Score = score; }
    void ResetPlayerInfo();

    // Requests; 1 when sent.
    int32_t ReqChgAnswerState(uint32_t state);
    int32_t ReqAnswerQuestion(uint32_t index, uint32_t choice);
    int32_t ReqUseProp(uint32_t prop, uint32_t index);

    void BeginAnswer();
    void EndAnswer(const char* text, int32_t n);

    // The state message's choice order and remaining time, then
    // OnPlayerEvent.OnReceiveAnswerInfo(index, id, remaining).
    void OnAnswerState(const SAnswerStateMsg& msg);
    // Seconds left of a question after `elapsed` seconds; never below 0.
    static int32_t RemainingTime(int32_t questionIdx, int32_t elapsed);

    int32_t Owner = -1;
    int32_t Order[kAnswerChoices] = {};
    int32_t Score = 0;
    int32_t Props[kAnswerProps] = {kAnswerPropStart, kAnswerPropStart};

private:
    bool OwnerAtQuizLevel() const;
};
