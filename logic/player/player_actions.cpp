/*
 * Carries out the local player's requests to the server, the movie state, the avatar queries, the
 * machine report, the application icons' scripts and the god view. Every fact about the world
 * comes through the IPlayerWorld given to SSetPlayerWorld, and most operations answer 0 while it
 * is unset or there is no avatar. Requests are built with SRequest from a message name and typed
 * arguments in call order, and answer 1 only when the send succeeded. Some requests change local
 * state whether or not the send succeeds: the new-role flags, the movie's stop flag and
 * LastTransTick.
 */
#include "player/player_actions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "base/byte_order.h"
#include "base/machine_info.h"
#include "config/activity_tables.h"
#include "config/cfg_list.h"
#include "config/player_tables.h"
#include "config/tab_config.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_interface.h"
#include "platform/graphics/graphic.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "login/login_env.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "player/player_world.h"
#include "script/script_env.h"
#include "social/sys_message.h"
#include "sys/clock.h"

namespace {

// Null until SSetPlayerWorld runs, and each use checks it directly or through AvatarExists or
// AvatarMap.
IPlayerWorld* gPlayerWorld = nullptr;

// An entry of the player configuration's common section by its key name;
// -1 when the name is not declared (or the entry is missing).
int32_t PlayerCfgInt(const char* key)
{
    // A key's position in the common section is its index for SGetPlayerCfgInt. The search is
    // linear, so the first key with that name wins.
    const auto& sections = gPlayerCfgCreator.GetSections();
    // A configuration without the common section declares no key, so the lookup reads -1.
    if (sections.size() <= static_cast<size_t>(kPlayerCommonVar))
        return -1;
    const auto& keys = sections[kPlayerCommonVar].keys;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].name == key)
            return SGetPlayerCfgInt(static_cast<int32_t>(i));
    return -1;
}

// Shown instead of sending a pick request when the bag is full.
constexpr int32_t kStrPickBagFull = 77;
// Attribute 1, bit 6: a remote revive stays a revive inside instances.
constexpr int32_t kFlagReviveInInstance = 1 << 6;
// Bit 15 of the avatar's display flags: the VIP mark is shown.
constexpr uint32_t kDisplayFlagShowVip = 1u << 15;
// Either a map type of 3 or bit 2 of the map flags rules out a revive by the user (CanUserRevive).
constexpr int32_t kMapFlagNoRevive = 1 << 2;
constexpr int32_t kMapTypeNoRevive = 3;
// The intro movies, never played in the web start mode.
constexpr int32_t kIntroMovieA = 135;
constexpr int32_t kIntroMovieB = 137;

// Column numbers of the application-icon table.
constexpr int32_t kAppTips = 3;
constexpr int32_t kAppTriggerScript = 4;
constexpr int32_t kAppTipsGainScript = 6;

struct SRequest {
    SRpcMsg msg;
    explicit SRequest(const char* name) { msg.Begin(name); }
    SRequest& I(int32_t v)
    {
        msg.Args().PutInt(v);
        return *this;
    }
    SRequest& U(uint32_t v)
    {
        msg.Args().PutUInt(v);
        return *this;
    }
    int32_t Send() { return msg.Send() != 0 ? 1 : 0; }
};

// A request that carries no arguments.
int32_t SendRequest(const char* name) { return SRequest(name).Send(); }

// False while no world is set, so callers may dereference gPlayerWorld after a true answer.
bool AvatarExists() { return gPlayerWorld != nullptr && gPlayerWorld->HasAvatar(); }

// Fills the map facts; false without a world or when the world has none to give.
bool AvatarMap(SPlayerMapFacts* facts) { return gPlayerWorld != nullptr && gPlayerWorld->GetAvatarMap(facts); }

// Copies text into a fixed field of `size` bytes, at most size - 1 of them,
// the rest zero.
void PutText(uint8_t* field, uint32_t size, const char* text)
{
    // Zeroing first leaves the tail and a terminator in place. For example, size 64 and a
    // 100-character text copies 63 bytes, and byte 63 stays 0.
    std::memset(field, 0, size);
    if (text == nullptr)
        return;
    const size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
}

bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// "A.b.c": identifiers joined by single dots, nothing else.
bool IsDottedIdentPath(const char* path)
{
    if (path == nullptr || *path == '\0')
        return false;
    // atStart is true at the beginning and after every dot, and then only a letter or underscore
    // may follow. For example, "a..b" fails at the second dot, "a." fails at the end, and "1a"
    // fails at once.
    bool atStart = true;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '.') {
            if (atStart)
                return false;
            atStart = true;
        } else if (atStart ? IsIdentStart(*p) : IsIdentChar(*p)) {
            atStart = false;
        } else {
            return false;
        }
    }
    return !atStart;
}

// Null when there is no script environment; callers then do nothing.
lua_State* ScriptState()
{
    IScriptEnv* env = SGetScriptEnv();
    return env != nullptr ? env->GetLuaState() : nullptr;
}

const char* AppCell(int32_t column, int32_t id)
{
    // Application n is row n - 1, formed wide: the smallest id must not
    // overflow on its way to an out-of-range row.
    const int64_t row = int64_t{id} - 1;
    // Id 0 or any negative id reads "". For example, id 5 reads row 4, and INT32_MIN gives row
    // -2147483649 in 64 bits, which is still caught.
    return row < 0 ? "" : SCfgGetStr(column, SGetFixedCfg(SCfgSlotOf("app")), static_cast<int32_t>(row));
}

} // namespace

// Must run before the player's queries give real answers; passing null cuts them off again.
void SSetPlayerWorld(IPlayerWorld* world) { gPlayerWorld = world; }
IPlayerWorld* SGetPlayerWorld() { return gPlayerWorld; }

// ------------------------------------------------------------------ requests

int32_t SPlayer::ReqRevive(int32_t type)
{
    // Type 0 revives in place and type 1 at the default position; both need an avatar.
    if (!AvatarExists())
        return 0;
    return SRequest("Revive").I(type).Send();
}

int32_t SPlayer::ReqRemoteRevive()
{
    SPlayerMapFacts map;
    if (!AvatarExists() || !AvatarMap(&map))
        return 0;
    // Outside instances, or with flag bit 6 set, the request is a type-1 revive. Inside an
    // instance without the bit, the player leaves the instance instead. For example, flags 0
    // inside an instance sends LInst.
    if ((Attr[kAttrFlags] & kFlagReviveInInstance) != 0 || map.isInstance == 0)
        return SRequest("Revive").I(1).Send();
    return ReqLeaveInstance();
}

int32_t SPlayer::ReqLeaveInstance() { return SendRequest("LInst"); }

int32_t SPlayer::ReqEnterTeach() { return SendRequest("ReqTect"); }

int32_t SPlayer::ChgMapChnl(uint32_t line)
{
    SPlayerMapFacts map;
    // Channels are not changed inside instances, nor without map facts.
    if (!AvatarMap(&map) || map.isInstance != 0)
        return 0;
    return SRequest("ChgCnl").U(line).Send();
}

int32_t SPlayer::ReqTrans(uint32_t mapId)
{
    SPlayerMapFacts map;
    // Nothing is sent when the avatar is already on the target map.
    if (!AvatarMap(&map) || map.mapId == mapId)
        return 0;
    // Stamped before sending, so it records the attempt even when the send fails.
    LastTransTick = plat::TickCount();
    return SRequest("ReqTrans").U(mapId).Send();
}

int32_t SPlayer::ReqPick(int32_t groundObjectIndex)
{
    SGroundObjectFacts obj;
    if (gPlayerWorld == nullptr || groundObjectIndex < 0 || !gPlayerWorld->GetGroundObject(groundObjectIndex, &obj))
        return 0;
    // Kind 1 is an item and needs bag room. Kinds 2 and 3 are sent at once, and every other kind
    // is refused.
    if (obj.kind == 1) {
        // An item needs room in the bag; without a bag box nothing is asked.
        const int32_t full = gPlayerWorld->BagFullState();
        if (full < 0)
            return 0;
        if (full != 0) {
            SSysMessageId(kStrPickBagFull, 0);
            return 0;
        }
    } else if (obj.kind != 2 && obj.kind != 3) {
        return 0;
    }
    // The server gets the object's id, not its ground-pool index.
    return SRequest("Pick").U(obj.id).Send();
}

int32_t SPlayer::ReqDialogNpc(int32_t npcIndex)
{
    uint32_t id = 0;
    // The NPC needs a known id and must be within the avatar's range. The request carries that id,
    // not the pool index.
    if (gPlayerWorld == nullptr || npcIndex < 0 || !gPlayerWorld->GetNpcId(npcIndex, &id) ||
        !gPlayerWorld->IsAvatarInNpcRange(npcIndex))
        return 0;
    return SRequest("Dialg").U(id).Send();
}

int32_t SPlayer::ReqChgNewroleFlag(int32_t bits)
{
    // Skipped only when every bit is already set. For example, flags 0b01 and bits 0b11 is sent,
    // because bit 1 is missing.
    if ((Attr[kAttrNewroleFlags] & bits) == bits)
        return 0;
    const int32_t sent = SRequest("ReqSetNewroleFlag").I(bits).I(0).Send();
    // Set locally whatever the send returned.
    Attr[kAttrNewroleFlags] |= bits;
    return sent;
}

int32_t SPlayer::ReqChgNewroleFlagEx(int32_t set, int32_t bits)
{
    // A set is asked for while a bit is still clear, a clear while a bit is
    // still set; otherwise the server already has what is asked.
    const int32_t flags = m_Task.GetTaskVal(kTaskValNewroleFlagsEx);
    // For example, flags 0b0100 with set 1 and bits 0b0110 is sent and leaves 0b0110. Set 0 with
    // bits 0b0011 finds no bit set and sends nothing.
    if (set != 0 ? (flags & bits) == bits : (flags & bits) == 0)
        return 0;
    const int32_t sent = SRequest("ReqSetNewroleFlag").I(bits).U(set != 0 ? 1u : 0u).Send();
    // Kept locally whatever the send returned.
    m_Task.SetTaskVal(set != 0 ? flags | bits : flags & ~bits, kTaskValNewroleFlagsEx);
    return sent;
}

int32_t SPlayer::ChkNewroleFlagEx(int32_t bits) const
{
    return (m_Task.GetTaskVal(kTaskValNewroleFlagsEx) & bits) != 0 ? 1 : 0;
}

int32_t SPlayer::TranActivityToApp() const
{
    int64_t start = 0;
    int64_t duration = 0;
    if (!SPlayerFeatureWorld().ActivityTime(&start, &duration))
        return 0;
    // Both values come from the server: the sum is formed in 64 bits and the
    // remainder kept within the icon's 32-bit argument.
    const int64_t left = std::clamp<int64_t>(start + duration - plat::UnixTime(), 0, INT32_MAX);
    SPlayerFeatureWorld().AddApp(kActivityAppIcon, static_cast<int32_t>(left));
    return 1;
}

int32_t SPlayer::GetCurTalentStyleKey() const { return SPlayerFeatureWorld().CurTalentStyleKey(); }

int32_t SPlayer::ReqSetEnableShowVip(uint32_t flag)
{
    uint32_t display = 0;
    if (gPlayerWorld == nullptr || !gPlayerWorld->GetAvatarDisplayFlags(&display))
        return 0;
    // The flag is compared with the current state as 0 or 1, so any other flag value is always
    // sent.
    const uint32_t shown = (display & kDisplayFlagShowVip) != 0 ? 1u : 0u;
    if (flag == shown)
        return 0;
    return SRequest("ReqSESVip").U(flag).Send();
}

int32_t SPlayerComInvite::ReqRespons(uint32_t a, uint32_t b, uint32_t c)
{
    // The three values go out unsigned, in argument order.
    return SRequest("RespInvite").U(a).U(b).U(c).Send();
}

// ------------------------------------------------------------------ movies

int32_t SPlayer::ReqStopMovie()
{
    // Only one stop request per movie. StopRequested is set before sending, so a second call
    // returns 0 until StopMovie runs.
    if (m_Movie.Playing != 1 || m_Movie.StopRequested != 0)
        return 0;
    m_Movie.StopRequested = 1;
    return SendRequest("ReqStopMovie");
}

int32_t SPlayer::PlayMovie(int32_t movieId)
{
    // Another movie cannot start until StopMovie clears Playing.
    if (m_Movie.Playing == 1 || movieId == 0)
        return 0;
    bool skipped = false;
    // In the web start mode, both intro movies and those the world marks as unused on the web are
    // skipped.
    if (SGetLoginStartMode() == kLoginStartModeWeb)
        skipped = movieId == kIntroMovieA || movieId == kIntroMovieB ||
                  (gPlayerWorld != nullptr && gPlayerWorld->MovieIsWebNoUse(movieId));
    bool playing = false;
    if (!skipped && gPlayerWorld != nullptr)
        playing = gPlayerWorld->PlayMovieScene(movieId);
    // Marked as playing even when skipped or when no scene started, so StopMovie still has to
    // clear it.
    m_Movie.Playing = 1;
    m_Movie.StopRequested = 0;
    // Without a scene the server still waits for the movie's end.
    if (skipped || !playing)
        ReqStopMovie();
    return 1;
}

void SPlayer::StopMovie()
{
    // Clears both flags so that the next PlayMovie is accepted.
    if (m_Movie.Playing == 0)
        return;
    if (gPlayerWorld != nullptr)
        gPlayerWorld->StopMovieScene();
    m_Movie.Playing = 0;
    m_Movie.StopRequested = 0;
}

// ------------------------------------------------------------------ queries

int32_t SPlayer::GetTeamId() const { return AvatarExists() ? gPlayerWorld->GetAvatarTeamId() : 0; }

void SPlayer::SetTeamId(int32_t id)
{
    // Written only when the id differs.
    if (AvatarExists() && gPlayerWorld->GetAvatarTeamId() != id)
        gPlayerWorld->SetAvatarTeamId(id);
}

int32_t SPlayer::GetTransCnt() const { return AvatarExists() ? gPlayerWorld->GetTransCnt() : 0; }
int32_t SPlayer::GetTransLevel() const { return AvatarExists() ? gPlayerWorld->GetTransLevel() : 0; }
// -1 when the key is not declared.
int32_t SPlayer::GetTransNeedLevel() const { return PlayerCfgInt("player_evolution_level"); }

int32_t SPlayer::HasReviveItem() const
{
    // Any missing key passes -1 as that part of the item.
    return gPlayerWorld != nullptr &&
                   gPlayerWorld->FindItemInBag(PlayerCfgInt("player_death_item_general"),
                                               PlayerCfgInt("player_death_item_detail"),
                                               PlayerCfgInt("player_death_item_particular"),
                                               PlayerCfgInt("player_death_item_level"))
               ? 1
               : 0;
}

int32_t SPlayer::CountReviveItem() const
{
    // Counted by three keys; the level is ignored, unlike HasReviveItem.
    return CountItemInBox(PlayerCfgInt("player_death_item_general"), PlayerCfgInt("player_death_item_detail"),
                          PlayerCfgInt("player_death_item_particular"));
}

int32_t SPlayer::GetRevivePriceFixId() const { return PlayerCfgInt("player_death_itemprice"); }

int32_t SPlayer::CountItemInBox(int32_t general, int32_t detail, int32_t particular) const
{
    if (gPlayerWorld == nullptr)
        return 0;
    const int32_t n = gPlayerWorld->CountItemsInBag(general, detail, particular);
    // A negative count from the world reads 0.
    return n < 0 ? 0 : n;
}

int32_t SPlayer::CanUserRevive() const
{
    SPlayerMapFacts map;
    if (!AvatarMap(&map))
        return 0;
    return map.type != kMapTypeNoRevive && (map.flags & kMapFlagNoRevive) == 0 ? 1 : 0;
}

void SPlayer::RegUIPos()
{
    int32_t pos[3] = {};
    // Without a position, the earlier UIPos stays as it was.
    if (gPlayerWorld != nullptr && gPlayerWorld->GetAvatarPos(pos))
        std::memcpy(UIPos, pos, sizeof(UIPos));
}

int32_t SPlayer::GetLastDlgerIndex()
{
    // The record matches only while that id is still at that slot in the avatar's map. Otherwise
    // it is reset to id 0 and slot -1.
    if (gPlayerWorld != nullptr && LastDialogNpc.index >= 0 &&
        gPlayerWorld->IsNpcHandleInAvatarMap(static_cast<uint32_t>(LastDialogNpc.id), LastDialogNpc.index))
        return LastDialogNpc.index;
    LastDialogNpc = SPlayerDialogNpc{};
    return -1;
}

int32_t SPlayer::ObjAround() const
{
    return AvatarExists() && gPlayerWorld->ObjectsAroundAvatar() ? 1 : 0;
}

void SPlayer::SetPoint(int32_t kind, int32_t value)
{
    Points[kind] = value;
    // Stored first, so handlers read the new value. Both numbers are passed as unsigned bits, so
    // -1 arrives as 4294967295.
    SRaiseLuaEvent("OnPlayerEvent", "OnPointChged", {static_cast<uint32_t>(kind), static_cast<uint32_t>(value)});
}

int32_t SPlayer::GetPointVal(int32_t kind) const
{
    const auto it = Points.find(kind);
    // A kind that was never set reads 0.
    return it == Points.end() ? 0 : it->second;
}

void SPlayer::ShowGuide(int32_t n) { SRaiseLuaEvent("OnPlayerEvent", "OnShowGuide", {n}); }

std::string SPlayer::GetAppTips(int32_t id) const
{
    // A nonempty script in column 6 takes precedence, and its function's string is the tip.
    // Otherwise the fixed text of column 3 is used.
    const char* script = AppCell(kAppTipsGainScript, id);
    if (script != nullptr && *script != '\0')
        return SCallAppTipsFunction(script);
    const char* tips = AppCell(kAppTips, id);
    return tips != nullptr ? tips : "";
}

int32_t SPlayer::TriggerApp(int32_t id) const
{
    const char* script = AppCell(kAppTriggerScript, id);
    if (script == nullptr || *script == '\0')
        return 0;
    // The chunk is named after row id - 1, the row the text came from.
    return SRunAppScriptText(script, id - 1) ? 1 : 0;
}

// The avatar died: the player control forgets its pending command and its
// auto-run target, the scripts hear of it and the graphics library shows
// its death view.
void SPlayer::OnDeath()
{
    if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
        ctrl->ClearCommand();
    SRaiseLuaEvent("OnPlayerEvent", "Death");
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetAvatarDeathView(1);
}

// ------------------------------------------------------------------ system report

void SBuildSystemReport(const SCpuInfo& cpu, const SMemoryInfo& memory, const SOsInfo& os, const char* gfxText,
                        uint32_t gfxFirst, uint32_t gfxSecond, uint8_t out[kSystemReportSize])
{
    // Layout, little-endian: byte 0 is the message id, 1 the CPU brand, 65 the family, 69 the
    // stepping, 73 zero, 77 the physical memory, 81 the OS name, 145 the minor and 147 the major
    // version, 149 the server flag, 151 the graphics text, 663 and 667 the two graphics values,
    // and 671 the first adapter's six MAC bytes.
    std::memset(out, 0, kSystemReportSize);
    out[0] = kSystemReportMsgId;
    // One byte longer than the field, so a full brand is still terminated.
    char brand[sizeof(cpu.m_szBrand) + 1] = {};
    std::memcpy(brand, cpu.m_szBrand, sizeof(cpu.m_szBrand));
    PutText(out + 1, 64, brand);
    StoreLe32(out + 65, static_cast<uint32_t>(cpu.m_nFamily));
    StoreLe32(out + 69, static_cast<uint32_t>(cpu.m_nStepping));
    StoreLe32(out + 73, 0);
    StoreLe32(out + 77, memory.m_nTotalPhys);
    char osName[sizeof(os.m_szOsName) + 1] = {};
    std::memcpy(osName, os.m_szOsName, sizeof(os.m_szOsName));
    PutText(out + 81, 64, osName);
    StoreLe16(out + 145, os.m_nMinor);
    StoreLe16(out + 147, os.m_nMajor);
    StoreLe16(out + 149, os.m_nServer != 0 ? 1 : 0);
    PutText(out + 151, kSystemReportGfxTextSize, gfxText);
    StoreLe32(out + 663, gfxFirst);
    StoreLe32(out + 667, gfxSecond);
    // With no adapter, the MAC bytes stay zero.
    if (os.m_nAdapters > 0)
        std::memcpy(out + 671, os.m_aAdapter[0].m_aMac, 6);
}

int32_t SPlayer::OnChkSys()
{
    // The machine's facts go to the server only; they are never written to
    // a log.
    SCpuInfo cpu{};
    SMemoryInfo memory{};
    SOsInfo os{};
    // Nothing is sent unless the CPU, memory and OS facts are all read and at least one adapter
    // exists.
    if (SGetCpuInfo(&cpu) == 0 || SGetMemoryInfo(&memory) == 0 || SGetOsInfo(&os) == 0 || os.m_nAdapters < 1)
        return 0;
    char gfx[kSystemReportGfxTextSize + 1] = {};
    uint32_t first = 0;
    uint32_t second = 0;
    if (gPlayerWorld == nullptr || !gPlayerWorld->GetGraphicsDevice(gfx, kSystemReportGfxTextSize, &first, &second))
        return 0;
    // Terminated in case the device filled the whole text.
    gfx[kSystemReportGfxTextSize] = '\0';
    uint8_t report[kSystemReportSize];
    SBuildSystemReport(cpu, memory, os, gfx, first, second, report);
    return SSendPacket(report, kSystemReportSize) != 0 ? 1 : 0;
}

// ------------------------------------------------------------------ application icons' scripts

bool SRunAppScriptText(const char* text, int32_t row)
{
    lua_State* L = ScriptState();
    // A text whose first byte matches the Lua binary signature is refused, so only source text is
    // loaded.
    if (L == nullptr || text == nullptr || text[0] == '\0' || text[0] == LUA_SIGNATURE[0])
        return false;
    const std::string chunk = "=app" + std::to_string(row);
    const int top = lua_gettop(L);
    // The chunk name "=app<row>" labels this script in Lua error messages.
    bool ok = luaL_loadbuffer(L, text, std::strlen(text), chunk.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
    // The stack goes back to its height at entry whether the load or the call failed.
    lua_settop(L, top);
    return ok;
}

std::string SCallAppTipsFunction(const char* path)
{
    lua_State* L = ScriptState();
    // Walks the path from the globals table with rawget, so metamethods are not consulted. For
    // example, "Tips.Get" calls globals.Tips.Get with no arguments.
    if (L == nullptr || !IsDottedIdentPath(path))
        return "";
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const char* p = path;
    while (true) {
        const char* dot = std::strchr(p, '.');
        const size_t n = dot != nullptr ? static_cast<size_t>(dot - p) : std::strlen(p);
        // A non-table part of the path ends the walk with "".
        if (!lua_istable(L, -1)) {
            lua_settop(L, top);
            return "";
        }
        lua_pushlstring(L, p, n);
        lua_rawget(L, -2);
        // Only the value just read stays on the stack, in place of its table.
        lua_remove(L, -2);
        if (dot == nullptr)
            break;
        p = dot + 1;
    }
    std::string result;
    // Only a result that is a string is kept; a number result gives "".
    if (lua_isfunction(L, -1) && lua_pcall(L, 0, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING)
        result = lua_tostring(L, -1);
    lua_settop(L, top);
    return result;
}

// ------------------------------------------------------------------ god view

void SPlayerGodViewer::Reset(int32_t ownerIndex)
{
    // Binds the viewer to an owner and leaves it inactive without a target.
    owner = ownerIndex;
    Active = 0;
    TargetId = 0;
    TargetNpcIndex = -1;
}

void SPlayerGodViewer::Clear()
{
    Active = 0;
    TargetId = 0;
    TargetNpcIndex = -1;
    owner = -1;
}

void SPlayerGodViewer::Focus(uint32_t targetId)
{
    if (!AvatarExists())
        return;
    // Ends any earlier view first, so that the avatar is shown again before being hidden for the
    // new target.
    StopView();
    Active = 1;
    TargetId = targetId;
    // -1 makes the next Step look the target up by its id.
    TargetNpcIndex = -1;
    gPlayerWorld->SetAvatarHiddenForView(true);
    gPlayerWorld->ClearAvatarEffectFlag();
}

void SPlayerGodViewer::StopView()
{
    if (Active == 0 || !AvatarExists())
        return;
    gPlayerWorld->SetAvatarHiddenForView(false);
    Active = 0;
    TargetId = 0;
    TargetNpcIndex = 0;
}

// Each step while active looks the target up by id until it is found and points the camera at it.
// While the target stays in the avatar's map, the avatar moves to it; otherwise the slot is
// dropped and the lookup is repeated on the next step.
void SPlayerGodViewer::Step()
{
    if (Active != 1 || !AvatarExists())
        return;
    if (TargetNpcIndex == -1) {
        TargetNpcIndex = gPlayerWorld->FindNpcIndex(TargetId);
        if (TargetNpcIndex >= 0)
            gPlayerWorld->SetCameraTarget(TargetNpcIndex);
        else
            TargetNpcIndex = -1;
    }
    if (TargetNpcIndex >= 0 && gPlayerWorld->IsNpcHandleInAvatarMap(TargetId, TargetNpcIndex))
        gPlayerWorld->MoveAvatarTo(TargetNpcIndex);
    else
        TargetNpcIndex = -1;
}
