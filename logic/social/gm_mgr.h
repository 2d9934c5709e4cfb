#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/client_modules.h"

// Questions to the game masters: the player submits a question or a
// complaint, fetches the list of his questions with their answers and rates
// an answer. Owns server message 135 (sub-id 0, the question list) and is
// published to the scripts as GMMgr. Everything runs on the thread that
// ticks the client core.

// One question and its answer.
struct SClientGMQuestionDesc {
    uint32_t QuestionID = 0;
    uint32_t QuestionType = 0;
    char QuestionDesc[256] = {};
    char AnswerDesc[256] = {};
    int32_t AssessType = 0;
};

inline constexpr uint8_t kGMMsgId = 135;
inline constexpr int32_t kGMMaxQuestions = 10;
inline constexpr uint32_t kGMListHeaderBytes = 7;
inline constexpr uint32_t kGMQuestionBytes = 529;
// The longest question text sent.
inline constexpr uint32_t kGMMaxQuestionChars = 255;
// Shown while the player must still wait before asking again.
inline constexpr int32_t kGMStrWait = 2916;

class SClientGameMasterMgr final : public IClientLogicModule {
public:
    SClientGameMasterMgr();
    ~SClientGameMasterMgr() override;
    SClientGameMasterMgr(const SClientGameMasterMgr&) = delete;
    SClientGameMasterMgr& operator=(const SClientGameMasterMgr&) = delete;

    bool Init() override;
    // The question list stays until the next list message.
    void Shutdown() override {}
    void Reset() override {}
    // Sub-id 0, the question list: 1 when applied, 0 for another sub-id or
    // a list rejected whole (more than 10 questions, or shorter than its
    // entries).
    int OnMessage(const uint8_t* data, uint32_t length) override;

    // "ReqCmtQue" (u type, s text): needs the local player, a type 0 to 3
    // and a text of 1 to 255 characters; while the player must wait, string
    // 2916 is shown instead.
    void ReqCmtQue(int32_t type, const char* text);
    // "ReqGetQue" (u value); needs the local player.
    void ReqGetQue(int32_t value = 0);
    // "ReqAssess" (u question id, i rating); the rating must be 0 to 3.
    void ReqAssess(int32_t questionId, int32_t rating);
    int32_t GetCurQueNum() const { return static_cast<int32_t>(m_questions.size()); }
    // Null outside the list.
    SClientGMQuestionDesc* GetQueDesc(int32_t index);

    // The seconds the local player must still wait before asking again
    // (his question time less the server's time); 0 when not positive or
    // without a local player.
    static int64_t QuestionWait();

private:
    std::vector<SClientGMQuestionDesc> m_questions;
};

std::unique_ptr<IClientLogicModule> SMakeGameMasterMgr();
