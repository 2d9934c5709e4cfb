// The server's login messages (id 3) and the role requests of the role screen.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include <openssl/crypto.h>

#include "base/byte_order.h"
#include "base/checked_format.h"
#include "config/text_filter.h"
#include "core/client_interface.h"
#include "login/login_internal.h"
#include "login/login_mgr.h"
#include "login/login_request.h"
#include "login/login_scene.h"
#include "social/sys_message.h"
#include "sys/clock.h"

using login_detail::FireEvent;

namespace {

// Byte 1 of a message 3 picks the sub-message; OnMessage acts only on these three and passes over
// any other.
enum : uint8_t { kSubRoleList = 0, kSubResult = 1, kSubQueue = 2 };

// Minimum lengths. A role-list head is 10 bytes: can-create at byte 2, total at 3, page at 4,
// record count at 5 and the server id at 6..9. Each record is 65 bytes. A result needs 3 bytes, or
// 7 when code 19 carries its 32-bit wait. A queue update needs 6.
constexpr uint32_t kRoleListHeadBytes = 10;
constexpr uint32_t kRoleRecordBytes = 65;
constexpr uint32_t kResultBytes = 3;
constexpr uint32_t kResultWithParamBytes = 7;
constexpr uint32_t kQueueBytes = 6;
// These are the result codes this file acts on by value; every other failing code is sorted by
// SIsRecoverableLoginCode.
constexpr int32_t kCodeOk = 1;
constexpr int32_t kCodeBadName = 8;
constexpr int32_t kCodeRefused = 9;
constexpr int32_t kCodeDeleteNeedsPassword = 6;
constexpr int32_t kCodeEnterExc = 18;
constexpr int32_t kCodeWaitTime = 19;
// A role name holds at most 16 characters, and its wire field adds one byte for the NUL. A delete
// password holds at most 255 characters, which fits the request's 256-byte field.
constexpr size_t kRoleNameChars = 16;
constexpr size_t kRoleNameField = 17;
constexpr size_t kMaxDeletePassword = 255;

// Login code text index -> string id; 20..23 are the day, hour, minute and
// second units.
constexpr int32_t kCodeStringIds[24] = {109, 27,   2902, 29,   110, 111, 112,  113, 114, 22,  597, 1432,
                                        1431, 0,  2187, 2184, 2696, 2792, 0, 2844, 115, 116, 117, 118};
// Codes 0..19 have texts; the entries after them are units.
constexpr int32_t kCodeTextCount = 20;
// These are unit indexes into kCodeStringIds, used by SRoleDestroyTimeText.
constexpr int32_t kDayUnit = 20;
constexpr int32_t kHourUnit = 21;

const char* TextOf(int32_t index)
{
    // Never null. An index without a string id, or one the string table has no text for, yields
    // "", so callers can append or format the result directly.
    const int32_t id = SLoginCodeStringId(index);
    if (id == 0)
        return "";
    const char* text = SGetStringResText(id);
    return text != nullptr ? text : "";
}

// The text shown for a result code: code 19's is a format whose one text
// placeholder takes the wait as a time text; codes of 20 and above have
// none. The string table's text is data: it is used as a format only
// through the checked formatter.
std::string CodeText(int32_t code, int32_t param)
{
    if (code == kCodeWaitTime) {
        // The code 19 text takes STimeIntrvalToStr(param) as its one argument. The checked
        // formatter bounds the output to this 1024-byte buffer.
        char buffer[1024];
        SFormatChecked(buffer, sizeof buffer, TextOf(kCodeWaitTime), {STimeIntrvalToStr(param)});
        return buffer;
    }
    // Codes 0..18 map straight to their text. Negative codes and codes of 20 and above give none,
    // as do codes whose table id is 0 (13 and 18).
    if (code >= 0 && code < kCodeTextCount)
        return TextOf(code);
    return {};
}

// One game log line for a result code that ends or refuses the login: the
// code and, where the string table has one, its text.
void LogResultCode(const char* what, int32_t code, int32_t param)
{
    // Example: ("Login refused", 7, 0) writes "Login refused: code 7 (text)", or "Login refused:
    // code 7" when the text is empty. Nothing is written when the host set no game log hook.
    std::string line = std::string(what) + ": code " + std::to_string(code);
    const std::string text = CodeText(code, param);
    if (!text.empty())
        line += " (" + text + ")";
    if (auto gameLog = SGetLoginHostHooks().gameLog)
        gameLog(line.c_str());
}

} // namespace

bool SIsRecoverableLoginCode(int32_t code)
{
    // For these eight codes, callers keep the server connection and stay on or return to the role
    // screen. For any other failing code, OnLoginResult and DropConnection close it.
    switch (code) {
    case 7: case 8: case 9: case 10: case 12: case 16: case 17: case 19:
        return true;
    default:
        return false;
    }
}

int32_t SLoginCodeStringId(int32_t index)
{
    // An index outside the 24 entries answers 0, the same as an entry without a text.
    if (index < 0 || index >= static_cast<int32_t>(std::size(kCodeStringIds)))
        return 0;
    return kCodeStringIds[index];
}

std::string SRoleDestroyTimeText(uint32_t seconds)
{
    // All bits set marks a role with no destroy time, so the role list shows an empty text.
    if (seconds == 0xFFFFFFFFu)
        return {};
    int32_t count;
    int32_t unit;
    // Up to one day, the text shows whole hours, at least 1: 100 s gives 1 hour and 86400 s gives
    // 24. Above a day it shows whole days rounded down: 200000 s gives 2 days.
    if (seconds <= 86400u) {
        count = static_cast<int32_t>(seconds / 3600u);
        if (count < 1)
            count = 1;
        unit = kHourUnit;
    } else {
        count = static_cast<int32_t>(seconds / 86400u);
        unit = kDayUnit;
    }
    return std::to_string(count) + TextOf(unit);
}

// ---------------------------------------------------------------- message 3

int SClientLoginMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    // Messages too short for the sub-message byte answer 0. Every other message answers 1, handled
    // or not.
    if (data == nullptr || length < 2)
        return 0;
    const uint8_t sub = data[1];
    // A result carries its code at byte 2; code 19 also its parameter.
    auto resultCode = [&](int32_t* code, int32_t* param) {
        if (length < kResultBytes)
            return false;
        *code = data[2];
        *param = 0;
        // Code 19 needs 7 bytes, because its 32-bit little-endian wait follows the code. If that
        // wait is missing, the whole result is ignored.
        if (*code == kCodeWaitTime) {
            if (length < kResultWithParamBytes)
                return false;
            *param = static_cast<int32_t>(LoadLe32(data + 3));
        }
        return true;
    };
    int32_t code = 0;
    int32_t param = 0;
    // The state decides which sub-messages count. State 2 takes only the login result; 3 and 7
    // take role lists and results; 4 and 5 take the create or delete answer; 6 takes role lists
    // and queue positions. All other states ignore every message.
    switch (state) {
    case 2:
        if (sub == kSubResult && resultCode(&code, &param))
            OnLoginResult(code, param);
        break;
    case 3:
    case 7:
        if (sub == kSubRoleList) {
            OnRoleList(data, length);
        } else if (sub == kSubResult && resultCode(&code, &param)) {
            // An OK result in the role screen or after a select leaves the state as it is.
            if (code == kCodeOk)
                break;
            // A recoverable code, for example one refusing a selected role in state 7, goes back
            // to the role screen and shows its text. Any other code closes the connection and
            // resets the module.
            if (SIsRecoverableLoginCode(code)) {
                state = 3;
                ShowCodeText(code, param);
            } else {
                DropConnection(code);
            }
        }
        break;
    case 4:
    case 5:
        if (sub == kSubResult && resultCode(&code, &param)) {
            // The scripts hear the answer before the state changes. On success the state moves to
            // 6, where the next role list is taken, and OnRoleList then returns it to 3.
            FireEvent("OnLoginEvent", state == 4 ? "CreateRoleRet" : "DelRoleRet", {code});
            if (code == kCodeOk)
                state = 6;
            else if (SIsRecoverableLoginCode(code))
                state = 3;
            else
                DropConnection(code);
        }
        break;
    case 6:
        if (sub == kSubRoleList) {
            OnRoleList(data, length);
        } else if (sub == kSubQueue && length >= kQueueBytes) {
            // The position is a 32-bit little-endian value at byte 2. Positions of 1 or less fire
            // nothing.
            const auto position = static_cast<int32_t>(LoadLe32(data + 2));
            if (position > 1)
                FireEvent("OnCoreEvent", "OnQueueChge", {position});
        }
        break;
    default:
        break;
    }
    return 1;
}

void SClientLoginMgr::OnLoginResult(int32_t code, int32_t param)
{
    // Code 18 succeeds like code 1, but it first sets enterExc and tells the scripts. With
    // roleSelection 1 the module waits in state 6 for the role list; any other value enters the
    // game at once through BeginEnterGame.
    if (code == kCodeOk || code == kCodeEnterExc) {
        if (code == kCodeEnterExc) {
            enterExc = 1;
            FireEvent("OnLoginEvent", "EnterExc");
        }
        if (roleSelection == 1) {
            state = 6;
            FireLoginAccountRet(code);
        } else {
            BeginEnterGame();
        }
        return;
    }
    // The scripts hear only the code; the game log keeps its meaning.
    LogResultCode("Login refused", code, param);
    // A recoverable code keeps the connection and the state. Any other code closes the connection,
    // clears the roles and returns to state 0, all before the scripts hear the code.
    if (SIsRecoverableLoginCode(code)) {
        FireLoginAccountRet(code);
        return;
    }
    SSetServerConnection(nullptr);
    ClearRoleList();
    state = 0;
    FireLoginAccountRet(code);
}

void SClientLoginMgr::FireLoginAccountRet(int32_t code)
{
    // A failed login leaves the loading screen before the scripts hear of
    // it.
    if (code != 1) {
        if (auto stopLoad = SGetLoginHostHooks().stopLoad)
            stopLoad(kFailedLoginStopFlags);
    }
    FireEvent("OnLoginEvent", "LoginAccountRet", {code});
}

void SClientLoginMgr::ShowCodeText(int32_t code, int32_t param)
{
    // The code's text goes out as an error message; a code without a text passes "".
    SFireErrorMessage(CodeText(code, param).c_str());
}

void SClientLoginMgr::DropConnection(int32_t code)
{
    // The steps run in order: log the code, close the server connection, run Reset, and only then
    // fire Disconnect to the scripts with the code.
    LogResultCode("Connection dropped", code, 0);
    SSetServerConnection(nullptr);
    Reset();
    FireEvent("OnCoreEvent", "Disconnect", {code});
}

bool SReadRoleList(const uint8_t* data, uint32_t length, SRoleListHead* head,
                   SClientRoleInfo roles[kMaxKeptRoles])
{
    if (data == nullptr || length < kRoleListHeadBytes)
        return false;
    // The count byte is capped at kMaxKeptRoles. Example: a count of 9 keeps 5 records and needs
    // 10 + 5 × 65 = 335 bytes. Records past the kept ones are never read.
    const uint32_t kept = data[5] < static_cast<uint32_t>(kMaxKeptRoles) ? data[5] : kMaxKeptRoles;
    // A list whose records do not fit in the message is dropped whole.
    if (static_cast<uint64_t>(length) < kRoleListHeadBytes + static_cast<uint64_t>(kRoleRecordBytes) * kept)
        return false;
    head->canCreate = data[2];
    head->total = data[3];
    head->page = data[4];
    head->count = static_cast<int32_t>(kept);
    head->serverId = LoadLe32(data + 6);

    const uint8_t* records = data + kRoleListHeadBytes;
    uint32_t first = 0;
    // This finds the record with the largest 32-bit key at offset 60; the >= makes a later equal
    // key win. Example: keys 3, 7, 7, 2 pick index 2, so the roles show in record order 2, 3, 0,
    // 1.
    for (uint32_t i = 1; i < kept; ++i) {
        if (LoadLe32(records + i * kRoleRecordBytes + 60) >= LoadLe32(records + first * kRoleRecordBytes + 60))
            first = i;
    }
    // Every slot is cleared, so the slots past the kept count hold empty records.
    for (int32_t i = 0; i < kMaxKeptRoles; ++i)
        roles[i] = SClientRoleInfo{};
    for (uint32_t i = 0; i < kept; ++i) {
        const uint32_t index = (first + i) % kept;
        const uint8_t* rec = records + index * kRoleRecordBytes;
        SClientRoleInfo& r = roles[i];
        // The name field holds 16 characters and a NUL; one without a NUL
        // is cut to 16.
        const void* nul = std::memchr(rec, 0, kRoleNameField);
        size_t nameLength = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - rec)
                                           : kRoleNameField;
        if (nameLength > kRoleNameChars)
            nameLength = kRoleNameChars;
        std::memcpy(r.RoleName, rec, nameLength);
        r.RoleName[nameLength] = '\0';
        // Byte 17 packs flags: bit 0 is FobidChat, bit 1 Freeze, bit 2 sex, and bits 3..7 Rename.
        const uint8_t flags = rec[17];
        r.FobidChat = flags & 1;
        r.Freeze = flags >> 1 & 1;
        r.sex = flags >> 2 & 1;
        r.Rename = flags >> 3;
        r.Prof = rec[18];
        r.Level = rec[19];
        r.Face = rec[20];
        // Record offsets: 25 is a signed 16-bit map id, 27 the 32-bit destroy seconds turned into
        // text, 31..54 the 24 figure parts, 55 the model colour, 59 the element (255 is kept as
        // -1) and 64 the state byte.
        r.LastMapTemplateId = static_cast<int16_t>(LoadLe16(rec + 25));
        const std::string destroy = SRoleDestroyTimeText(LoadLe32(rec + 27));
        std::snprintf(r.DestroyTime, sizeof r.DestroyTime, "%s", destroy.c_str());
        for (int k = 0; k < 24; ++k)
            r.figureParts[k] = rec[31 + k];
        r.modelColor = LoadLe32(rec + 55);
        r.element = rec[59] == 255 ? -1 : rec[59];
        // listIndex keeps the record's position in the message, since the shown order can differ
        // from it.
        r.listIndex = static_cast<int32_t>(index);
        r.stateByte = rec[64];
    }
    return true;
}

bool SClientLoginMgr::OnRoleList(const uint8_t* data, uint32_t length)
{
    SRoleListHead head;
    SClientRoleInfo read[kMaxKeptRoles];
    // If the list does not parse, nothing changes: the old roles, counts and state stay.
    if (!SReadRoleList(data, length, &head, read))
        return false;
    canCreateRole = head.canCreate;
    roleCount = head.count;
    // Any list that parses ends a pending rename and tells the scripts.
    if (renamePending != 0) {
        FireEvent("OnLoginEvent", "OnRenameDone");
        renamePending = 0;
    }
    totalRoleCount = head.total;
    rolePage = head.page;
    serverId = head.serverId;
    std::copy(std::begin(read), std::end(read), roles);

    // The scripts' LoginRoleList gets a table of roles keyed 1..roleCount and the page. The table
    // refers to the member array's records, not to the local copies.
    if (IScriptEnv* env = SGetScriptEnv()) {
        SScriptCall call(env, "OnLoginEvent", "LoginRoleList");
        if (call.IsFound()) {
            env->NewTable();
            const int table = env->GetTop();
            for (int32_t i = 0; i < roleCount; ++i) {
                env->PushInt(i + 1);
                env->PushUserType({&roles[i], "SClientRoleInfo"});
                env->SetTable(table);
            }
            env->PushInt(rolePage);
            call.Call();
        }
    }
    // The role screen state is set after the scripts have the list. The selection scene is
    // prepared only when there is at least one role.
    state = 3;
    if (roleCount > 0)
        PrepareSelRole();
    return true;
}

// ---------------------------------------------------------------- role requests

int32_t SClientLoginMgr::FindRole(const char* name) const
{
    // This is an exact, case-sensitive match among the kept roles; it answers -1 for a null name
    // or no match.
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < roleCount; ++i) {
        if (std::strcmp(roles[i].RoleName, name) == 0)
            return i;
    }
    return -1;
}

void SClientLoginMgr::CreateRole(const char* name, int32_t prof, int32_t sex, int32_t face, int32_t hairStyle,
                                 int32_t hairColor)
{
    // The call acts only on the role screen with prof 0..4 and sex 0..1. Anything else is dropped
    // without an event.
    if (state != 3 || prof < 0 || prof > 4 || sex < 0 || sex > 1)
        return;
    // Local refusals are handled like the server's answer with that code.
    auto refuse = [&](int32_t code) {
        FireEvent("OnLoginEvent", "CreateRoleRet", {code});
        state = 3;
    };
    if (canCreateRole == 0) {
        refuse(kCodeRefused);
        return;
    }
    // A null name, one SIsValidName rejects, or one over 16 characters is refused with code 8
    // before any request goes out.
    if (name == nullptr || SIsValidName(name) == 0 || std::strlen(name) > kRoleNameChars) {
        refuse(kCodeBadName);
        return;
    }
    uint8_t request[kCreateRoleRequestBytes];
    const uint32_t n = SBuildCreateRoleRequest(request, prof, sex, hairStyle, hairColor, face, name);
    // The state moves to 4 only when the send succeeds; otherwise the role screen stays as it was.
    if (SSendPacket(request, n) != 0)
        state = 4;
}

void SClientLoginMgr::DelRole(const char* name, const char* passwordArg)
{
    if (state != 3)
        return;
    const int32_t index = FindRole(name);
    if (index < 0)
        return;
    const size_t pwLength = passwordArg != nullptr ? std::strlen(passwordArg) : 0;
    auto refuseAndDrop = [&] {
        FireEvent("OnLoginEvent", "DelRoleRet", {kCodeDeleteNeedsPassword});
        DropConnection(kCodeDeleteNeedsPassword);
    };
    // An empty password fires code 6 and closes the connection. A role that already shows a
    // destroy time fires code 9 and keeps the connection.
    if (pwLength == 0) {
        refuseAndDrop();
        return;
    }
    if (roles[index].DestroyTime[0] != '\0') {
        FireEvent("OnLoginEvent", "DelRoleRet", {kCodeRefused});
        state = 3;
        return;
    }
    // The request holds at most 255 characters and its NUL.
    if (pwLength > kMaxDeletePassword) {
        refuseAndDrop();
        return;
    }
    uint8_t request[kDeleteRoleRequestBytes];
    const uint32_t n = SBuildDeleteRoleRequest(request, roles[index].RoleName, passwordArg);
    const bool sent = SSendPacket(request, n) != 0;
    // The request holds the password, so it is wiped whether or not the send worked.
    OPENSSL_cleanse(request, sizeof request);
    if (sent)
        state = 5;
}

void SClientLoginMgr::SelectRole(const char* name)
{
    // This method does not check the state; SLuaSelectRole and MouseDBClick check for state 3
    // before calling it.
    if (name == nullptr || name[0] == '\0')
        return;
    const int32_t index = FindRole(name);
    if (index < 0)
        return;
    uint8_t request[kSelectRoleRequestBytes];
    const uint32_t n = SBuildSelectRoleRequest(request, roles[index].RoleName);
    if (SSendPacket(request, n) != 0) {
        // selectTime records the tick of the send, and state 7 waits for the server's answer.
        selectTime = plat::TickCount();
        state = 7;
    }
    // Selecting a role would start the loading screen and pump the
    // application while it fades in; the loading screen is not part of this
    // build, so neither is the wait.
}

void SClientLoginMgr::SwitchRoleList(int32_t page)
{
    // Pages hold five roles; with 12 roles, pages 0..2 are valid (12 / 5 = 2). The current page
    // and pages out of range are ignored. rolePage changes only when the next role list arrives.
    if (page < 0 || page > totalRoleCount / 5 || page == rolePage)
        return;
    uint8_t request[kRolePageRequestBytes];
    const uint32_t n = SBuildRolePageRequest(request, page);
    SSendPacket(request, n);
}

void SClientLoginMgr::Rename(int32_t index, const char* newName)
{
    if (index < 0 || index >= roleCount)
        return;
    // The next role list that parses fires OnRenameDone and clears this flag.
    renamePending = 1;
    uint8_t request[kRenameRoleRequestBytes];
    const uint32_t n = SBuildRenameRoleRequest(request, roles[index].RoleName, newName != nullptr ? newName : "");
    SSendPacket(request, n);
}

void SClientLoginMgr::MouseDBClick(int32_t x, int32_t y)
{
    // The double click acts only on a slot that holds a role, and only in scene view 1. A role
    // with its rename flag set asks the scripts for a new name instead of being selected.
    const int32_t slot = GetScene().PickSlot(x, y);
    if (slot < 0 || slot >= roleCount || sceneView != 1)
        return;
    if (roles[slot].Rename != 0) {
        FireEvent("OnLoginEvent", "OnRenameNeed");
        return;
    }
    if (state == 3)
        SelectRole(roles[slot].RoleName);
}

// ---------------------------------------------------------------- script forms

void SLuaSelectRole(SClientLoginMgr* self, const char* name, int32_t unused)
{
    (void)unused;
    // The unused number is accepted only so the scripts can pass it.
    if (self != nullptr && self->GetLoginState() == 3)
        self->SelectRole(name);
}

void SLuaMouseDBClick(SClientLoginMgr* self, int32_t x, int32_t y, int32_t unused)
{
    (void)unused;
    if (self != nullptr)
        self->MouseDBClick(x, y);
}

void SLuaShowNewRole(SClientLoginMgr* self, int32_t slot, int32_t unused)
{
    (void)unused;
    if (self != nullptr)
        self->ShowNewRole(slot);
}
