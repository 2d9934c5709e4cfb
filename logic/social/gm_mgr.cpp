/*
 * Keeps the game-master question list from message 135 and sends the player's question, list and
 * rating requests as named RPC messages. OnMessage reads the whole list into a fresh vector and
 * only then swaps it into m_questions, so GetCurQueNum and GetQueDesc see either the old list or
 * the complete new one. Each request checks its arguments and builds its message step by step; a
 * failing step sends nothing. QuestionWait decides, from the local player's question time, whether
 * a new question may go out.
 */
#include "social/gm_mgr.h"

#include <cstring>

#include "base/le_reader.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/sys_message.h"

namespace {

// Each text is a 260-byte field of which the first 256 bytes count.
constexpr uint32_t kTextFieldBytes = 260;

} // namespace

SClientGameMasterMgr::SClientGameMasterMgr()
{
    m_questions.reserve(kGMMaxQuestions);
}

SClientGameMasterMgr::~SClientGameMasterMgr() = default;

std::unique_ptr<IClientLogicModule> SMakeGameMasterMgr() { return std::make_unique<SClientGameMasterMgr>(); }

bool SClientGameMasterMgr::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    return SSetLuaGlobalObject("GMMgr", this, "SClientGameMasterMgr");
}

int SClientGameMasterMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    // Byte 1 is the sub-id. Only 0, the question list, is handled, and the two leading bytes are
    // skipped together below.
    if (data == nullptr || length < 2 || data[1] != 0)
        return 0;
    SLeReader in(data, length);
    in.Skip(2);
    const int32_t a = in.I16();
    const int32_t b = in.I16();
    const int32_t count = in.U8();
    // The header is 7 bytes: two skipped, two 16-bit values and the count. More than 10 questions
    // rejects the message before anything is allocated.
    if (!in.Ok() || count > kGMMaxQuestions)
        return 0;
    // The whole list is read before the old one goes: a message shorter
    // than its count changes nothing.
    std::vector<SClientGMQuestionDesc> questions(static_cast<size_t>(count));
    for (SClientGMQuestionDesc& q : questions) {
        q.QuestionID = in.U32();
        q.QuestionType = in.U32();
        in.FixedText(q.QuestionDesc, sizeof q.QuestionDesc);
        // Each record is 4 + 4 + 260 + 260 + 1 = 529 bytes. The last 4 bytes of each 260-byte text
        // field are stepped over, so the next field stays aligned.
        in.Skip(kTextFieldBytes - sizeof q.QuestionDesc);
        in.FixedText(q.AnswerDesc, sizeof q.AnswerDesc);
        in.Skip(kTextFieldBytes - sizeof q.AnswerDesc);
        q.AssessType = in.U8();
    }
    if (!in.Ok())
        return 0;
    m_questions = std::move(questions);
    // The scripts get the count between the two header values, not in reading order.
    SRaiseLuaEvent("OnGMEnv", "OnRefQueList", {a, count, b});
    return 1;
}

SClientGMQuestionDesc* SClientGameMasterMgr::GetQueDesc(int32_t index)
{
    return index >= 0 && index < GetCurQueNum() ? &m_questions[static_cast<size_t>(index)] : nullptr;
}

int64_t SClientGameMasterMgr::QuestionWait()
{
    const SPlayer* me = SGetMe();
    if (me == nullptr)
        return 0;
    // The subtraction is done in 64 bits so it cannot wrap. A question time of 1000 against a
    // server time of 990 gives 10; against 1005 it gives -5, which becomes 0.
    const int64_t wait = int64_t{me->QuestionTime} - int64_t{SSvrUnixTimeStamp()};
    return wait < 1 ? 0 : wait;
}

void SClientGameMasterMgr::ReqCmtQue(int32_t type, const char* text)
{
    if (SGetMe() == nullptr || type < 0 || type > 3 || text == nullptr)
        return;
    // The scan stops at 256 characters, so an overlong text is caught without reading all of it.
    const size_t length = strnlen(text, kGMMaxQuestionChars + 1);
    if (length == 0 || length > kGMMaxQuestionChars)
        return;
    if (QuestionWait() >= 1) {
        SSysMessageId(kGMStrWait, 1);
        return;
    }
    SRpcMsg msg;
    if (msg.Begin("ReqCmtQue") == 0 || msg.Args().PutUInt(static_cast<uint32_t>(type)) == 0 ||
        msg.Args().PutString(text) == 0)
        return;
    msg.Send();
}

void SClientGameMasterMgr::ReqGetQue(int32_t value)
{
    if (SGetMe() == nullptr)
        return;
    SRpcMsg msg;
    if (msg.Begin("ReqGetQue") == 0 || msg.Args().PutUInt(static_cast<uint32_t>(value)) == 0)
        return;
    msg.Send();
}

void SClientGameMasterMgr::ReqAssess(int32_t questionId, int32_t rating)
{
    // Unlike the other two requests, this one does not check for a local player.
    if (rating < 0 || rating > 3)
        return;
    SRpcMsg msg;
    if (msg.Begin("ReqAssess") == 0 || msg.Args().PutUInt(static_cast<uint32_t>(questionId)) == 0 ||
        msg.Args().PutInt(rating) == 0)
        return;
    msg.Send();
}
