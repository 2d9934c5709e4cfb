/*
 * Carries out the local player's marriage actions: the proposal check and reply, the wedding and
 * gift requests sent as RPC messages, and prices read from the marriage settings by section and
 * key. Movie and map work goes through an IMarriageStage; SGetMarriageStage returns the installed
 * stage or, when none is set, a stage that does nothing, so callers never test for null. A
 * proposal made to the owner plays its movie and is kept until FireReqMarriage raises the script
 * event, which needs the proposer in view and a script environment. The wedding movie is prepared,
 * both roles get figure values and dress parts, and only then does it start.
 */
#include "social/marriage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/item.h"
#include "item/item_mgr.h"
#include "item/player_item_list.h"
#include "map/map.h"
#include "map/map_set.h"
#include "movie/movie_scene_mgr.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/society_utility.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// The stage of the running client: the movie module and the map set.
class SMovieMarriageStage final : public IMarriageStage {
public:
    void PlayMovie(int32_t movieId) override
    {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        if (movies == nullptr)
            return;
        // Only the edge and fade-in flags are set here; every other argument keeps the default of
        // SMoviePlayArgs.
        SMoviePlayArgs args;
        args.edgeVisible = 1;
        args.fadeIn = 1;
        movies->Play(movieId, args);
    }
    void BeginPlay() override
    {
        if (SMovieSceneMgr* movies = SGetMovieSceneMgr())
            movies->BeginPlay(0);
    }
    void SetRoleNpcModelVal(const char* roleName, int32_t value) override
    {
        if (SMovieSceneMgr* movies = SGetMovieSceneMgr())
            movies->SetRoleNpcModelVal(roleName, value);
    }
    SNpc* FindNpcRole(const char* roleName) override
    {
        SMovieSceneMgr* movies = SGetMovieSceneMgr();
        return movies != nullptr ? movies->FindNpcRole(roleName) : nullptr;
    }
    bool GetCurMapId(int32_t* mapId) override
    {
        SMapSet* maps = SGetMapSet();
        const SMap* map = maps != nullptr ? maps->GetCurMap() : nullptr;
        // On false the output is left untouched, so the caller's initial value survives.
        if (map == nullptr)
            return false;
        *mapId = map->GetTemplateID();
        return true;
    }
};

// Without the client's stage no movie plays and no map is current.
class SNoMarriageStage final : public IMarriageStage {
public:
    void PlayMovie(int32_t) override {}
    void BeginPlay() override {}
    void SetRoleNpcModelVal(const char*, int32_t) override {}
    SNpc* FindNpcRole(const char*) override { return nullptr; }
    bool GetCurMapId(int32_t*) override { return false; }
};

// Fallback used by SGetMarriageStage whenever g_stage is null, which it is until SSetMarriageStage
// installs a stage.
SNoMarriageStage g_noStage;
IMarriageStage* g_stage = nullptr;

// Keys outside the int32 range give -1 without touching the table, the same value a missing key
// yields. Callers build keys in int64 so they cannot wrap: a wedding type of INT32_MAX gives key
// 4294967303 and a type of -5 gives key -1, and both return -1.
int32_t CfgInt(int32_t section, int64_t key)
{
    if (key < 0 || key > INT32_MAX)
        return -1;
    return SIniCfgGetInt(SGetMarrageCfgTable(), section, static_cast<int32_t>(key));
}

const char* CfgStr(int32_t section, int32_t key)
{
    // A missing text becomes "" so callers can build a std::string from it without a null check.
    const char* text = SIniCfgGetStr(SGetMarrageCfgTable(), section, key);
    return text != nullptr ? text : "";
}

SNpc* PlayerInView(uint32_t roleId)
{
    SNpcSet* set = SGetNpcSet();
    return set != nullptr ? set->FindPlayerNpc(roleId) : nullptr;
}

void SendUInt(const char* name, uint32_t value)
{
    SRpcMsg msg;
    // The message goes out only when both Begin and PutUInt succeed; otherwise it is dropped
    // without notice.
    if (msg.Begin(name) != 0 && msg.Args().PutUInt(value) != 0)
        msg.Send();
}

// The figure parts of the wedding dress of an avatar's profession put on
// the movie role that plays it.
void DressRole(const char* roleName, const SNpc& avatar, int32_t n)
{
    // Professions 0 to 3 have dress keys; another value would read the keys
    // of the next profession or of the values.
    const int32_t prof = avatar.m_nProfession;
    if (prof < 0 || prof >= kMarriageKinds)
        return;
    SNpc* role = SGetMarriageStage().FindNpcRole(roleName);
    if (role == nullptr)
        return;
    // Example: profession 2 and n 3 read part key 14 + 10 + 3 = 27 and value key 34 + 13 = 47.
    // Professions 0 to 3 with n 0 to 4 span part keys 14 to 33 and value keys 34 to 53, just below
    // the role keys 54 and 55.
    const int32_t part = CfgInt(kMarriageWeddingSection, kWeddingFigureIdxKey + 5 * prof + n);
    const int32_t value = CfgInt(kMarriageWeddingSection, kWeddingFigureValKey + 5 * prof + n);
    role->ClientChgFigure(part, value);
}

} // namespace

IMarriageStage* SClientMarriageStage()
{
    // Created on first call and kept for the life of the program; the stage takes effect only once
    // it is passed to SSetMarriageStage.
    static SMovieMarriageStage stage;
    return &stage;
}

void SSetMarriageStage(IMarriageStage* stage) { g_stage = stage; }

IMarriageStage& SGetMarriageStage() { return g_stage != nullptr ? *g_stage : g_noStage; }

// PushItem never holds more than kMaxWeddingGiftItems ids, so this capacity is enough.
SPlayerMarriager::SPlayerMarriager(SPlayer* owner) : m_owner(owner) { m_giftItems.reserve(kMaxWeddingGiftItems); }

uint32_t SPlayerMarriager::CanReqMarriage(uint32_t partnerId) const
{
    const SNpc* own = m_owner != nullptr ? SGetNpc(m_owner->NpcIndex) : nullptr;
    // Without an owner or avatar this is 0, so only a partner whose HasProf1Or3 is non-zero passes
    // the sex check.
    const int32_t ownFemale = own != nullptr ? own->HasProf1Or3() : 0;
    const SNpc* partner = PlayerInView(partnerId);
    if (partner == nullptr || partner->HasProf1Or3() == ownFemale)
        return 0;
    // One byte longer than the name field, so the copied name ends in NUL even when the field is
    // full.
    char name[kNpcNameLen + 1] = {};
    std::memcpy(name, partner->m_szName, kNpcNameLen);
    SFriendFacts facts;
    // A name with no friend facts is not a friend, so the answer is 0.
    if (!SFindFriendFacts(name, &facts))
        return 0;
    return facts.appellationId == 4 || facts.appellationId == 5 ? 0 : 1;
}

void SPlayerMarriager::OnReqMarrrage(uint32_t proposerId, uint32_t targetId, int32_t kind)
{
    // Only kinds 0 to 3 have a movie key; the index past them holds titles.
    if (kind < 0 || kind >= kMarriageKinds)
        return;
    const int32_t movieId = CfgInt(kMarriageReqSection, kMarriageReqMovieKey + kind);
    // A missing key reads -1, so neither a movie plays nor is the proposal kept.
    if (movieId <= 0)
        return;
    IMarriageStage& stage = SGetMarriageStage();
    stage.PlayMovie(movieId);
    stage.BeginPlay();
    // A proposal between other players only plays the movie. A later proposal to the owner
    // replaces an earlier kept proposer.
    if (m_owner != nullptr && targetId == m_owner->Id) {
        m_proposalPending = 1;
        m_proposerId = proposerId;
    }
}

void SPlayerMarriager::FireReqMarriage()
{
    if (m_proposalPending == 0)
        return;
    const SNpc* proposer = PlayerInView(m_proposerId);
    SClientCore* core = SGetClientCore();
    // An early return keeps the proposal pending, so a later call can still raise the event.
    if (proposer == nullptr || core == nullptr || core->GetScriptEnv() == nullptr)
        return;
    char name[kNpcNameLen + 1] = {};
    std::memcpy(name, proposer->m_szName, kNpcNameLen);
    SRaiseLuaEvent("OnPlayerEvent", "OnReqMarriage", {name, kReqMarriageAppellation});
    // Cleared only after the event is raised, so each kept proposal raises it at most once.
    m_proposalPending = 0;
    m_proposerId = 0;
}

void SFireReqMarriage(SPlayerMarriager* marriager)
{
    if (marriager != nullptr)
        marriager->FireReqMarriage();
}

void SPlayerMarriager::ReqAcceptMarrage(uint32_t answer) { SendUInt("ReqRspMar", answer); }

void SPlayerMarriager::ReqSwitchWeddingType(uint32_t type) { SendUInt("ReqChgWT", type); }

void SPlayerMarriager::ReqStartWedding(int32_t type)
{
    // The unsigned cast also rejects negatives (-1 becomes 4294967295), so only types 0 and 1 are
    // sent, and only while the owner has a non-zero role id.
    if (static_cast<uint32_t>(type) > 1 || m_owner == nullptr || m_owner->Id == 0)
        return;
    SendUInt("ReqStartWedding", static_cast<uint32_t>(type));
}

void SPlayerMarriager::ReqSendGift(const char* text, int32_t amount)
{
    constexpr size_t kMaxTextBytes = 512;  // with its NUL
    const uint32_t value = static_cast<uint32_t>(amount);
    // The amount is compared as unsigned, so any negative value wraps past 100000000 and fails;
    // accepted amounts run from 1000 to 100000000. A text of 511 characters plus its NUL just
    // fits.
    if (text == nullptr || std::strlen(text) + 1 > kMaxTextBytes || value > 100000000u || value < 1000u)
        return;
    SRpcMsg msg;
    if (msg.Begin("ReqSendGift") == 0 || msg.Args().PutString(text) == 0 || msg.Args().PutInt(amount) == 0)
        return;
    // The chosen item ids follow the text and amount; if any write fails, nothing is sent. Sending
    // does not clear the chosen items.
    for (uint32_t id : m_giftItems)
        if (msg.Args().PutUInt(id) == 0)
            return;
    msg.Send();
}

void SPlayerMarriager::PushItem(uint32_t itemId)
{
    if (m_owner == nullptr || static_cast<int32_t>(m_giftItems.size()) >= kMaxWeddingGiftItems ||
        std::find(m_giftItems.begin(), m_giftItems.end(), itemId) != m_giftItems.end())
        return;
    const SPlayerItemList& list = m_owner->GetItemList();
    int32_t place = -1;
    // The item must report location place 1 and must be exchangeable right now; an id that fails
    // either check is not added.
    if (!list.FindItemLocation(itemId, &place, nullptr, nullptr) || place != 1)
        return;
    const SItem* item = list.SearchID(itemId);
    if (item == nullptr || !item->CurCanExchange())
        return;
    m_giftItems.push_back(itemId);
}

void SPlayerMarriager::PopItem(uint32_t itemId)
{
    // Removes every copy of the id; an absent id changes nothing.
    m_giftItems.erase(std::remove(m_giftItems.begin(), m_giftItems.end(), itemId), m_giftItems.end());
}

SItem* SPlayerMarriager::GetMarrigeGiftItem() const
{
    SItemMgr* items = SGetItemMgr();
    return items != nullptr ? items->GetDescItem(1, 17, 0, 0) : nullptr;
}

int32_t SPlayerMarriager::GetReqCostMoney(int32_t kind) const
{
    // Keys alternate by kind: money at 2 × kind, IB at 2 × kind + 1, so kind 3 reads keys 6 and 7,
    // just below the movie keys 8 to 11.
    if (static_cast<uint32_t>(kind) >= kMarriageKinds)
        return INT32_MAX;
    return CfgInt(kMarriageReqSection, 2 * kind);
}

int32_t SPlayerMarriager::GetReqCostIB(int32_t kind) const
{
    if (static_cast<uint32_t>(kind) >= kMarriageKinds)
        return INT32_MAX;
    return CfgInt(kMarriageReqSection, 2 * kind + 1);
}

int32_t SPlayerMarriager::GetSceneEFCostMoney() const { return CfgInt(kMarriageWeddingSection, 0); }

int32_t SPlayerMarriager::GetSceneEFCostIB() const { return CfgInt(kMarriageWeddingSection, 1); }

int32_t SPlayerMarriager::GetScreenEfCostMoney(int32_t kind) const
{
    // Kind 0 reads key 2 (IB key 3); any non-zero kind reads key 4 (IB key 5).
    return CfgInt(kMarriageWeddingSection, kind != 0 ? 4 : 2);
}

int32_t SPlayerMarriager::GetScreenEFCostIB(int32_t kind) const
{
    return CfgInt(kMarriageWeddingSection, kind != 0 ? 5 : 3);
}

int32_t SPlayerMarriager::GetWeddingGoldCost(int32_t type) const
{
    // Type 0 reads keys 9 and 10, type 1 reads keys 11 and 12, next to the discount at key 13.
    return CfgInt(kMarriageWeddingSection, 2 * int64_t{type} + 9);
}

int32_t SPlayerMarriager::GetWeddingIBCost(int32_t type) const
{
    return CfgInt(kMarriageWeddingSection, 2 * int64_t{type} + 10);
}

int32_t SPlayerMarriager::GetLuxuryWeddingDisCount() const { return CfgInt(kMarriageWeddingSection, 13); }

void SPlayerMarriager::OnPlayMarriageMovie(uint32_t firstId, uint32_t secondId)
{
    const SPlayer* me = SGetMe();
    if (me == nullptr)
        return;
    // The local player's avatar is found by its npc index; another player is found only while in
    // view.
    auto avatarOf = [me](uint32_t id) { return id == me->Id ? SGetNpc(me->NpcIndex) : PlayerInView(id); };
    const SNpc* a = avatarOf(firstId);
    const SNpc* b = avatarOf(secondId);
    if (a == nullptr || b == nullptr)
        return;
    // Avatars with non-zero HasProf1Or3 take the role named by key 55, the others the role named
    // by key 54.
    auto roleOf = [](const SNpc* avatar) {
        return std::string(
            CfgStr(kMarriageWeddingSection, avatar->HasProf1Or3() != 0 ? kWeddingRoleWomanKey : kWeddingRoleManKey));
    };
    const std::string roleA = roleOf(a);
    const std::string roleB = roleOf(b);

    IMarriageStage& stage = SGetMarriageStage();
    int32_t mapId = 0;
    if (!stage.GetCurMapId(&mapId))
        return;
    // Key 7 gives the movie id, or key 8 on the map with template 30; a missing or non-positive id
    // plays nothing.
    const int32_t movieId = CfgInt(kMarriageWeddingSection, kWeddingMovieKey + (mapId == kWeddingMapId ? 1 : 0));
    if (movieId <= 0)
        return;
    // Roles are given figures and dress between PlayMovie and BeginPlay, so the movie starts with
    // them already set.
    stage.PlayMovie(movieId);
    stage.SetRoleNpcModelVal(roleA.c_str(), a->m_nSync[kSyncBaseFigure]);
    stage.SetRoleNpcModelVal(roleB.c_str(), b->m_nSync[kSyncBaseFigure]);
    for (int32_t n = 0; n < 5; ++n) {
        DressRole(roleA.c_str(), *a, n);
        DressRole(roleB.c_str(), *b, n);
    }
    stage.BeginPlay();
}
