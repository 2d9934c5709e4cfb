// The string, style and multi-value table classes as the scripts see them,
// and the client's fixed tables that map small game enumerations to rows of
// the string table.
#include <iterator>

#include "config/tab_config.h"
#include "luaapi/client_all_bind.h"

namespace zk_luaapi {

namespace {

// Index -> string id. A 0 entry has no text.
constexpr int32_t kProfIds[] = {1, 2, 3, 332, 0};
constexpr int32_t kSexIds[] = {4, 5};
// Rooms 1 to 11.
constexpr int32_t kChatRoomIds[] = {101, 102, 103, 104, 105, 561, 2541, 0, 0, 0, 0};
constexpr int32_t kWeaponTypeIds[] = {0, 132, 133, 349, 350, 351, 352, 353, 354};
// Groups 1 to 3.
constexpr int32_t kFriendGroupIds[] = {65, 67, 68};
constexpr int32_t kAppellationIds[] = {333, 334, 335, 336, 1152, 337};
constexpr int32_t kDamageTypeIds[] = {159, 575};
constexpr int32_t kDamageTypeNegativeIds[] = {2217, 2217};

// The item append attributes 0 to 117 are the first entries of the
// attribute-name list of the string table; the three names after them are
// not append attributes and read as "" here.
constexpr int32_t kAppendAttrCount = 118;
static_assert(kAppendAttrCount <= kAttrNameCount);

template <size_t N>
int32_t At(const int32_t (&table)[N], int64_t index)
{
    if (index < 0 || index >= static_cast<int64_t>(N))
        return 0;
    return table[index];
}

} // namespace

ILogicCfg* CurrentCfg(const char* name)
{
    const SLuaApiHost& host = SGetLuaApiHost();
    return host.getCfg ? host.getCfg(name) : nullptr;
}

const char* RowText(ILogicCfg* table, uint32_t id)
{
    if (!table || id == 0 || id > 0x7fffffffu)
        return "";
    return SCfgGetStr(0, table, static_cast<int32_t>(id - 1));
}

int32_t ProfStringId(uint32_t prof) { return At(kProfIds, prof); }
int32_t SexStringId(uint32_t sex) { return At(kSexIds, sex); }
int32_t ChatRoomStringId(uint32_t room) { return room == 0 ? 0 : At(kChatRoomIds, int64_t(room) - 1); }
int32_t WeaponTypeStringId(int32_t type) { return At(kWeaponTypeIds, type); }
int32_t FriendGroupStringId(int32_t group) { return At(kFriendGroupIds, int64_t(group) - 1); }
int32_t AppellationStringId(int32_t appellation) { return At(kAppellationIds, appellation); }

int32_t NpcElemAttrStringId(int32_t i, int32_t j)
{
    if (i < 0 || i > 4 || j < 0 || j > 4)
        return 0;
    const int32_t entry = i + 5 * j;
    return entry < 20 ? 1304 + entry : 1330 + (entry - 20);
}

int32_t NpcElemAttrTipsId(int32_t i, int32_t j)
{
    if (i < 0 || i > 4 || j < 0 || j > 4)
        return 0;
    return 1341 + i + 5 * j;
}

int32_t NpcDebuffAttrStringId(int32_t i, int32_t j)
{
    if (i < 0 || i > 5 || j < 0 || j > 1)
        return 0;
    const int32_t entry = i + 6 * j;
    return entry < 6 ? 1324 + entry : 1335 + (entry - 6);
}

int32_t NpcDebuffAttrTipsId(int32_t i, int32_t j)
{
    if (i < 0 || i > 5 || j < 0 || j > 1)
        return 0;
    return 1366 + i + 6 * j;
}

} // namespace zk_luaapi

namespace zk_luaapi_methods {

using zk_luaapi::AsCfg;
using zk_luaapi::RowText;

namespace {

const char* StringOf(SStringRes* self, int32_t id)
{
    return id > 0 ? RowText(AsCfg(self), static_cast<uint32_t>(id)) : "";
}

} // namespace

const char* Id2String(SStringRes* self, uint32_t id) { return RowText(AsCfg(self), id); }
const char* ProfName(SStringRes* self, uint32_t prof) { return StringOf(self, zk_luaapi::ProfStringId(prof)); }
const char* SexName(SStringRes* self, uint32_t sex) { return StringOf(self, zk_luaapi::SexStringId(sex)); }

const char* ChatRoomName(SStringRes* self, uint32_t room)
{
    return StringOf(self, zk_luaapi::ChatRoomStringId(room));
}

const char* LoginCode2Msg(SStringRes* self, uint32_t code)
{
    if (code >= static_cast<uint32_t>(kLoginCodeCount))
        return "";
    return SStringRes::LoginCode2Msg(static_cast<int32_t>(code), AsCfg(self));
}

const char* WeaponTypeName(SStringRes* self, int32_t type)
{
    return StringOf(self, zk_luaapi::WeaponTypeStringId(type));
}

const char* DefFriendGroupName(SStringRes* self, int32_t group)
{
    return StringOf(self, zk_luaapi::FriendGroupStringId(group));
}

const char* DamageTypeName(SStringRes* self, int32_t type)
{
    if (type < 0 || type > 1)
        return nullptr;   // nil, unlike the other lookups
    return StringOf(self, zk_luaapi::kDamageTypeIds[type]);
}

const char* FrdAppellationName(SStringRes* self, int32_t appellation)
{
    return StringOf(self, zk_luaapi::AppellationStringId(appellation));
}

const char* GetAppendAttrDesc(SStringRes* self, int32_t attribute)
{
    if (attribute < 0 || attribute >= zk_luaapi::kAppendAttrCount)
        return "";
    return SGetAttrTransName(attribute, AsCfg(self));
}

const char* GetNpcElemAttrName(SStringRes* self, int32_t i, int32_t j)
{
    return StringOf(self, zk_luaapi::NpcElemAttrStringId(i, j));
}

const char* GetNpcDebuffAttrName(SStringRes* self, int32_t i, int32_t j)
{
    return StringOf(self, zk_luaapi::NpcDebuffAttrStringId(i, j));
}

int32_t GetNpcElemAttrTipsId(SStringRes*, int32_t i, int32_t j) { return zk_luaapi::NpcElemAttrTipsId(i, j); }
int32_t GetNpcDebuffAttrTipsId(SStringRes*, int32_t i, int32_t j) { return zk_luaapi::NpcDebuffAttrTipsId(i, j); }

const char* GetInstLvName(SStringRes* self, int32_t level)
{
    // Read through the current string table, as the game's other texts are;
    // the object it was called on serves when the client has no table list.
    ILogicCfg* current = zk_luaapi::CurrentCfg("StringRes");
    return SStringRes::GetInstLvName(level, current ? current : AsCfg(self));
}

const char* DamageTypeNegativeName(SStringRes* self, int32_t type)
{
    if (type < 0 || type > 1)
        return nullptr;
    return StringOf(self, zk_luaapi::kDamageTypeNegativeIds[type]);
}

const char* Id2Style(SRepresentStyle* self, uint32_t id) { return RowText(AsCfg(self), id); }

int32_t GetDataCount(SMultivalCfg* self) { return SCfgGetRowCount(AsCfg(self)); }

const char* GetDataVal(SMultivalCfg* self, uint32_t id, uint32_t column)
{
    // Value column k is table column k + 2 (after "multival_id" and
    // "multival_desc").
    if (column > 9 || id == 0 || id > 0x7fffffffu)
        return "";
    return SCfgGetStr(static_cast<int32_t>(column) + 2, AsCfg(self), static_cast<int32_t>(id - 1));
}

} // namespace zk_luaapi_methods
