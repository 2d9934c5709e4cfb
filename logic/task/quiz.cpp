/*
 * Reads the quiz state message and keeps its question id, index, elapsed time and ranking in the
 * module, then hands the same message to the local player's answer member. That member copies the
 * server's choice order and raises OnPlayerEvent.OnReceiveAnswerInfo with the remaining time. The
 * player's requests go out only after local checks: the avatar level for the state change, the
 * choice or prop range, and a question index equal to the module's current one. The module reaches
 * the player side through SGetMe, and the player side reaches the module through SGetAnswerMgr.
 */
#include "task/quiz.h"

#include <algorithm>
#include <cstring>

#include "base/le_reader.h"
#include "config/cfg_list.h"
#include "config/cfg_numbers.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "core/rpc_send.h"
#include "player/feature_world.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_set.h"
#include "player/player_world.h"

namespace {

// Set by the constructor and cleared only by the destructor of that same instance.
SAnswerMgr* g_answerMgr = nullptr;

constexpr int32_t kQuestionContent = 1;
// Choice columns follow one another from this column, so choice c (0-3) is read from column
// kQuestionChoiceA + c; for example, choice 2 comes from column 4.
constexpr int32_t kQuestionChoiceA = 2;
constexpr int32_t kRanksReserved = 20;

ILogicCfg* QuestionTable() { return SGetFixedCfg(SCfgSlotOf("answerquestion")); }

// Row id - 1 of the question table; -1 (no row) for id 0 or beyond.
int32_t QuestionRow(uint32_t questionId)
{
    // Ids above INT32_MAX would wrap when cast, so they are refused too; id 1 maps to row 0.
    return questionId >= 1 && questionId <= static_cast<uint32_t>(INT32_MAX) ? static_cast<int32_t>(questionId - 1)
                                                                             : -1;
}

// The map type of the owner's avatar map; -1 without a map.
int32_t AvatarMapType()
{
    IPlayerWorld* world = SGetPlayerWorld();
    SPlayerMapFacts facts;
    if (world == nullptr || !world->GetAvatarMap(&facts))
        return -1;
    return facts.type;
}

// The question index the requests must name, as the request carries it.
bool IsCurrentQuestion(uint32_t index)
{
    const SAnswerMgr* mgr = SGetAnswerMgr();
    // Without a module, no request index is accepted.
    return mgr != nullptr && static_cast<uint32_t>(mgr->GetCurQuestionIdx()) == index;
}

} // namespace

bool SReadAnswerStateMsg(const uint8_t* data, uint32_t length, SAnswerStateMsg* out)
{
    SLeReader in(data, length);
    // The fixed head is kAnswerStateHeadLen (16) bytes: 2 skipped, 4 for the id, 1 for the index,
    // 1 for the count, 4 for the elapsed time and 4 for the order.
    in.Skip(2);
    SAnswerStateMsg msg;
    msg.QuestionId = in.U32();
    msg.QuestionIdx = in.U8();
    const uint8_t count = in.U8();
    msg.Elapsed = in.I32();
    in.Bytes(msg.Order, kAnswerChoices);
    // The count comes from the server: its records must all be there
    // before any is taken.
    if (!in.Ok() || in.Remaining() / kAnswerRankRecordLen < count)
        return false;
    // The count was checked before this resize. For example, 50 bytes left hold two 21-byte
    // records (a 17-byte name and a 4-byte score), so a count of 3 has already returned false.
    msg.Ranks.resize(count);
    for (SAnswerRankDetailInfo& rank : msg.Ranks) {
        in.FixedText(rank.Name, kAnswerRankNameLen);
        rank.Score = in.I32();
    }
    if (!in.Ok())
        return false;
    *out = std::move(msg);
    return true;
}

// ---------------------------------------------------------------- module

SAnswerMgr::SAnswerMgr() { g_answerMgr = this; }

SAnswerMgr::~SAnswerMgr()
{
    if (g_answerMgr == this)
        g_answerMgr = nullptr;
}

SAnswerMgr* SGetAnswerMgr() { return g_answerMgr; }

std::unique_ptr<IClientLogicModule> SMakeAnswerMgr() { return std::make_unique<SAnswerMgr>(); }

bool SAnswerMgr::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    if (!SSetLuaGlobalObject("AnswerMgr", this, "SAnswerMgr"))
        return false;
    m_ranks.reserve(kRanksReserved);
    // Init starts the index at 0, while Reset uses -1.
    m_questionIdx = 0;
    m_questionId = 0;
    m_elapsed = 0;
    return true;
}

void SAnswerMgr::Shutdown()
{
    m_ranks.clear();
    m_elapsed = 0;
}

void SAnswerMgr::Reset()
{
    m_questionIdx = -1;
    m_questionId = 0;
    m_elapsed = 0;
    m_ranks.clear();
}

int SAnswerMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    // Only sub-id 0 is handled; other sub-ids and anything shorter than two bytes return 0 and
    // change nothing.
    if (data == nullptr || length < 2 || data[1] != 0)
        return 0;
    SPlayer* me = SGetMe();
    if (me == nullptr)
        return 0;
    SAnswerStateMsg msg;
    if (!SReadAnswerStateMsg(data, length, &msg))
        return 0;
    // The module's fields are replaced only after the whole message has been parsed.
    m_elapsed = msg.Elapsed;
    m_ranks = std::move(msg.Ranks);
    m_questionId = msg.QuestionId;
    m_questionIdx = msg.QuestionIdx;
    me->GetAnswer().OnAnswerState(msg);
    return 1;
}

SAnswerRankDetailInfo* SAnswerMgr::GetAnswerRankInfoByIdx(int32_t i)
{
    // The pointer points into m_ranks, so it holds only until the next applied message or a clear
    // replaces that vector.
    return i >= 0 && static_cast<size_t>(i) < m_ranks.size() ? &m_ranks[static_cast<size_t>(i)] : nullptr;
}

// ---------------------------------------------------------------- the player's side

void SPlayerAnswer::Reset(int32_t owner)
{
    Owner = owner;
    ResetPlayerInfo();
}

void SPlayerAnswer::ResetPlayerInfo()
{
    Score = 0;
    std::fill(std::begin(Order), std::end(Order), 0);
    // Each prop starts at kAnswerPropStart (3) uses whenever the player info is reset.
    std::fill(std::begin(Props), std::end(Props), kAnswerPropStart);
}

const char* SPlayerAnswer::GetQuestionContent(uint32_t questionId) const
{
    const int32_t row = QuestionRow(questionId);
    return row >= 0 ? SCfgGetStr(kQuestionContent, QuestionTable(), row) : "";
}

const char* SPlayerAnswer::GetQuestionChoice(int32_t place, uint32_t questionId) const
{
    const int32_t row = QuestionRow(questionId);
    if (row < 0 || place < 0 || place >= kAnswerChoices)
        return "";
    // The order comes from the server: a value outside the four choices
    // names no column.
    const int32_t choice = Order[place];
    if (choice < 0 || choice >= kAnswerChoices)
        return "";
    return SCfgGetStr(kQuestionChoiceA + choice, QuestionTable(), row);
}

// -1 marks a prop number other than 0 or 1.
int32_t SPlayerAnswer::GetPropCnt(int32_t prop) const { return prop == 0 || prop == 1 ? Props[prop] : -1; }

int32_t SPlayerAnswer::RemovePropCnt(int32_t prop)
{
    if ((prop != 0 && prop != 1) || Props[prop] <= 0)
        return 0;
    --Props[prop];
    return 1;
}

bool SPlayerAnswer::OwnerAtQuizLevel() const
{
    // The level is the avatar's, which the world side answers.
    return SOwnerPlayer(Owner) != nullptr && SPlayerFeatureWorld().AvatarLevel() >= kAnswerMinLevel;
}

int32_t SPlayerAnswer::ReqChgAnswerState(uint32_t state)
{
    const SAnswerMgr* mgr = SGetAnswerMgr();
    if (!OwnerAtQuizLevel() || mgr == nullptr)
        return 0;
    // The module's index is cast to unsigned, so the -1 that Reset leaves goes out as 4294967295.
    return SSendUIntRequest("ReqOpnAns", {state, static_cast<uint32_t>(mgr->GetCurQuestionIdx())});
}

int32_t SPlayerAnswer::ReqAnswerQuestion(uint32_t index, uint32_t choice)
{
    // Choices above 3, and any index other than the module's current one, are not sent.
    if (choice >= static_cast<uint32_t>(kAnswerChoices) || !IsCurrentQuestion(index))
        return 0;
    return SSendUIntRequest("ReqAns", {index, choice});
}

int32_t SPlayerAnswer::ReqUseProp(uint32_t prop, uint32_t index)
{
    if (prop >= static_cast<uint32_t>(kAnswerProps) || Props[prop] < 1 || !IsCurrentQuestion(index))
        return 0;
    return SSendUIntRequest("ReqUsP", {prop, index});
}

void SPlayerAnswer::BeginAnswer()
{
    ResetPlayerInfo();
    if (!OwnerAtQuizLevel())
        return;
    const int32_t type = AvatarMapType();
    // Player info is reset in every case, but the confirmation is raised only on map types 0, 4, 5
    // and 6; -1 (no map) skips it.
    if (type == 0 || type == 4 || type == 5 || type == 6)
        SRaiseLuaEvent("OnPlayerEvent", "OnOpenAnswerCofirm");
}

void SPlayerAnswer::EndAnswer(const char* text, int32_t n)
{
    ResetPlayerInfo();
    // The choice order and props are cleared before the close event reaches the scripts.
    SRaiseLuaEvent("OnPlayerEvent", "OnCloseAnswerWnd", {text, n});
}

int32_t SPlayerAnswer::RemainingTime(int32_t questionIdx, int32_t elapsed)
{
    // The elapsed time is the server's: any value, so the difference is
    // taken in 64 bits.
    const int64_t total = questionIdx == 0 ? kAnswerFirstQuestionTime : kAnswerQuestionTime;
    // For the first question with 3 seconds elapsed, the result is 10 - 3 = 7; for a later
    // question with 40 elapsed, 29 - 40 is below 0, so the result is 0.
    return SClampToInt32(std::max<int64_t>(total - elapsed, 0));
}

void SPlayerAnswer::OnAnswerState(const SAnswerStateMsg& msg)
{
    for (int32_t i = 0; i < kAnswerChoices; ++i)
        Order[i] = msg.Order[i];
    SRaiseLuaEvent("OnPlayerEvent", "OnReceiveAnswerInfo",
                   {static_cast<uint32_t>(msg.QuestionIdx), msg.QuestionId,
                    RemainingTime(msg.QuestionIdx, msg.Elapsed)});
}
