/*
 * Implements four members of the local player on top of two interfaces held in file-scope pointers
 * that other modules install. Open finds the resource NPC through the installed world and records
 * the owner name, start tick, server elapsed time and harvest item keys, then raises a script
 * event. Later getters read the resource table row of ResId, and read live NPC state and life only
 * while the stored handle still names a resource in the avatar's map. Vote, cancel and the wedding
 * close only send RPC messages, and NotifyFuncEnable sets a client flag and then calls a script.
 */
#include "player/func_switch.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/file_utils.h"
#include "config/cfg_list.h"
#include "config/cfg_row.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "sys/clock.h"

namespace {

// Life-skill resource table columns.
enum : int32_t {
    kResName = 1,
    kResLifetime = 2,
    kResSafetime = 3,
    kResFreetime = 4,
    kResMaxHarvest = 5,
    kResHarvestLv = 8,
    kResHarvestResult = 10,
};
// Once Voted holds this many ids, GetVoteState answers 1 before it looks for the id.
constexpr size_t kVoteLimit = 1;

ILifePlantWorld* gLifeWorld = nullptr;
IFuncSwitchFlags* gFuncFlags = nullptr;

ILogicCfg* ResTable() { return SGetFixedCfg(SCfgSlotOf("lifeskillsource")); }

// Clamps into the int32 range, e.g. 3000000000 becomes 2147483647 and -3000000000 becomes
// INT32_MIN.
int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Up to four numbers "a,b,c,d"; the ones missing read 0.
void ParseHarvestItem(const char* text, int32_t keys[4])
{
    for (int i = 0; i < 4; ++i)
        keys[i] = 0;
    const char* p = text;
    // Stops at the end of text, at a field that is not a number, or at a number not followed by a
    // comma: "3,7x,9" gives 3,7,0,0, since 'x' ends the scan after 7.
    for (int i = 0; i < 4 && *p != 0; ++i) {
        char* end = nullptr;
        const long long v = std::strtoll(p, &end, 10);
        if (end == p)
            break;
        // Values outside the int32 range are clamped instead of wrapped.
        keys[i] = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
        p = end;
        if (*p != ',')
            break;
        ++p;
    }
}

} // namespace

// Installing null is allowed, because every use below checks the pointer and falls back to no NPC,
// no avatar or no flag.
void SSetLifePlantWorld(ILifePlantWorld* world) { gLifeWorld = world; }
void SSetFuncSwitchFlags(IFuncSwitchFlags* flags) { gFuncFlags = flags; }
ILifePlantWorld* SGetLifePlantWorld() { return gLifeWorld; }
IFuncSwitchFlags* SGetFuncSwitchFlags() { return gFuncFlags; }

// ---------------------------------------------------------------- life plant

void SPlayerLifePlant::Reset(int32_t owner)
{
    Owner = owner;
    ResId = 0;
    Elapsed = 0;
    OpenTick = 0;
    ResNpcId = 0;
    ResNpcIndex = -1;
    std::memset(OwnerName, 0, sizeof(OwnerName));
}

// Returns without any change when no world is installed or the NPC is not found. Otherwise it
// overwrites every field except Owner.
void SPlayerLifePlant::Open(int32_t npcId, int32_t resId, const char* ownerName, int32_t elapsed, int32_t hasHarvest)
{
    const int32_t index = gLifeWorld != nullptr ? gLifeWorld->FindNpcByID(npcId) : -1;
    if (index < 0)
        return;
    ResNpcId = npcId;
    ResNpcIndex = index;
    m_hasHarvest = hasHarvest;
    // Clearing first and copying at most size - 1 bytes keeps OwnerName terminated even for names
    // of 16 or more characters.
    std::memset(OwnerName, 0, sizeof(OwnerName));
    if (ownerName != nullptr)
        std::strncpy(OwnerName, ownerName, sizeof(OwnerName) - 1);
    ResId = resId;
    // OpenTick and Elapsed together let GetTime count on from the server's value without another
    // message.
    OpenTick = plat::TickCount();
    Elapsed = elapsed;
    // The keys are parsed once here, so GetIcon needs no table read.
    ParseHarvestItem(SCfgGetStr(kResHarvestResult, ResTable(), SCfgRowOfId(resId)), HarvestItem);
    SRaiseLuaEvent("OnPlayerEvent", "OnLifePlantOpen");
}

int32_t SPlayerLifePlant::ResInt(int32_t column) const { return SCfgGetInt(column, ResTable(), SCfgRowOfId(ResId)); }

const char* SPlayerLifePlant::GetName() const
{
    // Empty before any Open, since ResId 0 selects no row.
    return ResId == 0 ? "" : SCfgGetStr(kResName, ResTable(), SCfgRowOfId(ResId));
}

const char* SPlayerLifePlant::GetIcon() const
{
    if (ResId == 0 || gLifeWorld == nullptr)
        return "";
    const char* icon = gLifeWorld->GetItemIcon(HarvestItem);
    return icon != nullptr ? icon : "";
}

int32_t SPlayerLifePlant::NeedLifeSkillLv() const { return ResInt(kResHarvestLv); }

int32_t SPlayerLifePlant::CanHarvest() { return gLifeWorld != nullptr && gLifeWorld->HasAvatar() ? 1 : 0; }

// Every getter of live NPC data goes through this check, so it answers 0 once the world no longer
// confirms the stored id and index as a resource in the avatar's map.
bool SPlayerLifePlant::InMap() const
{
    return gLifeWorld != nullptr && gLifeWorld->HasAvatar() && ResNpcIndex >= 0 && ResNpcId != 0 &&
           gLifeWorld->IsResourceInMap(ResNpcId, ResNpcIndex);
}

int32_t SPlayerLifePlant::GetState() const { return InMap() ? gLifeWorld->GetNpcStateWord(ResNpcIndex) : 0; }
int32_t SPlayerLifePlant::GetCurVal() const { return InMap() ? gLifeWorld->GetNpcLife(ResNpcIndex) : 0; }
int32_t SPlayerLifePlant::GetTotalVal() const { return InMap() ? ResInt(kResMaxHarvest) : 0; }

int32_t SPlayerLifePlant::GetTime() const
{
    // Passed time is the server's Elapsed plus ticks since Open divided by 1000. For example,
    // Elapsed 100 and 50000 ticks give 150, so a lifetime of 600 leaves 450.
    const int64_t passed = int64_t{Elapsed} + plat::TicksSince(plat::TickCount(), OpenTick) / 1000;
    int64_t total = ResInt(kResLifetime);
    // A non-zero state word adds the safe and free times: with safetime 60 and freetime 30, the
    // example above gives 540. Outside the map the state reads 0, so only the lifetime counts.
    if (GetState() != 0)
        total += int64_t{ResInt(kResSafetime)} + ResInt(kResFreetime);
    return Saturate(total - passed);
}

void SPlayerLifePlant::ReqHarvest()
{
    SRpcMsg msg;
    if (msg.Begin("ReqHarvst"))
        msg.Send();
}

void SFireLifePlantChged() { SRaiseLuaEvent("OnPlayerEvent", "OnLifePlantChged"); }

// ---------------------------------------------------------------- vote

void SPlayerVote::Reset(int32_t owner)
{
    Owner = owner;
    Voted.clear();
}

int32_t SPlayerVote::GetVoteState(int32_t kind, uint32_t id) const
{
    // Any kind other than 0 answers 1 without looking at Voted.
    if (kind != 0 || Voted.size() >= kVoteLimit)
        return 1;
    return std::find(Voted.begin(), Voted.end(), id) != Voted.end() ? 2 : 0;
}

namespace {
// Sends nothing if the message cannot begin or the two arguments cannot be written. Voted is not
// changed here.
void SendVote(const char* name, int32_t kind, uint32_t id)
{
    SRpcMsg msg;
    if (msg.Begin(name) && SWriteArgIntUInt(msg.Args(), kind, id))
        msg.Send();
}
} // namespace

void SPlayerVote::Vote(int32_t kind, uint32_t id) { SendVote("Vote", kind, id); }
void SPlayerVote::CancelVote(int32_t kind, uint32_t id) { SendVote("CancelVote", kind, id); }

// ---------------------------------------------------------------- wedding choice

void SPlayerMarriageCooper::ReqCloseWeddingChoose()
{
    SRpcMsg msg;
    if (msg.Begin("ReqCloseWed"))
        msg.Send();
}

// ---------------------------------------------------------------- function switches

void SPlayerFuncSwitch::NotifyFuncEnable(int32_t funcId, int32_t enable)
{
    if (gFuncFlags != nullptr) {
        // Ids 16..35 map to flags 0..19 and id 36 toggles the guide. Other ids set no flag but can
        // still reach the scripts below.
        if (funcId >= kFuncSwitchFlagFirst && funcId < kFuncSwitchFlagFirst + kFuncSwitchFlagCount)
            gFuncFlags->SetFuncFlag(funcId - kFuncSwitchFlagFirst, enable);
        else if (funcId == kFuncSwitchGuide)
            gFuncFlags->SetGuideAllowed(enable);
    }
    // The scripts are called by name with the two numbers: no text is built
    // and run, so nothing in the numbers can change what runs.
    if (funcId >= 1 && funcId <= SCfgGetRowCount(SGetFixedCfg(SCfgSlotOf("FuncSwitch"))))
        SRaiseLuaEvent("GMConroller", "SetUIShowInterface", {funcId, enable});
}
