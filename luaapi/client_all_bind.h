#pragma once
// The C++ side of the core areas of client_all: the string, style and
// multi-value table classes and the global script functions. Included by the
// generated package source (and by tests).
#include <cstdint>

#include "config/string_tables.h"
#include "config/style_tables.h"
#include "luaapi/client_all.h"

// Table classes of modules that are not part of the package yet, published
// by their getters. The package only passes their addresses around, so a
// declaration is all it needs: each of them is a tab table whose object
// starts with its ILogicCfg (single inheritance from the table base), and
// the package pushes that address under the class name. When a class comes
// in, its getter switches to the checked conversion below.
class SPlayerFaceSet;
class SPlayerLvGuideCfg;
class SPlayerAchieveCfg;
class SPlayerTitleSet;
class SChatImageSet;
class SScheduleTaskCfg;
class SStarSoulCfg;
class SStarSoulQueryCfg;
class SStarSoulAttrMapCfg;
class SEquipAttrDescCfg;

namespace zk_luaapi {

// The table object as its class: checked for the classes that are part of
// the package (a registry name that serves another class gives null).
template <class T>
T* AsTableClass(ILogicCfg* table)
{
    return reinterpret_cast<T*>(table);
}
template <>
inline SStringRes* AsTableClass<SStringRes>(ILogicCfg* table)
{
    return dynamic_cast<SStringRes*>(table);
}
template <>
inline SRepresentStyle* AsTableClass<SRepresentStyle>(ILogicCfg* table)
{
    return dynamic_cast<SRepresentStyle*>(table);
}
template <>
inline SMultivalCfg* AsTableClass<SMultivalCfg>(ILogicCfg* table)
{
    return dynamic_cast<SMultivalCfg*>(table);
}
// The level guide table (activity_bind.cpp).
template <>
SPlayerLvGuideCfg* AsTableClass<SPlayerLvGuideCfg>(ILogicCfg* table);

inline ILogicCfg* AsCfg(SStringRes* object) { return object; }
inline ILogicCfg* AsCfg(SRepresentStyle* object) { return object; }
inline ILogicCfg* AsCfg(SMultivalCfg* object) { return object; }

} // namespace zk_luaapi

// The player tables that the package binds: their getters hand out a table
// only when it is of the class (the title colours share the title class).
#include "config/player_tables.h"

namespace zk_luaapi {

template <>
inline SPlayerFaceSet* AsTableClass<SPlayerFaceSet>(ILogicCfg* table)
{
    return dynamic_cast<SPlayerFaceSet*>(table);
}
template <>
inline SPlayerAchieveCfg* AsTableClass<SPlayerAchieveCfg>(ILogicCfg* table)
{
    return dynamic_cast<SPlayerAchieveCfg*>(table);
}
template <>
inline SPlayerTitleSet* AsTableClass<SPlayerTitleSet>(ILogicCfg* table)
{
    return dynamic_cast<SPlayerTitleSet*>(table);
}

// The current version of a table by registry name; null when none.
ILogicCfg* CurrentCfg(const char* name);
// Column 0 of row id (1-based; id 0 and missing rows read "").
const char* RowText(ILogicCfg* table, uint32_t id);

// The string-table ids behind SStringRes's fixed lookups (0: no text). The
// login texts, instance levels and append attributes are the string table's
// own lists (config/string_tables.h).
int32_t ProfStringId(uint32_t prof);
int32_t SexStringId(uint32_t sex);
int32_t ChatRoomStringId(uint32_t room);
int32_t WeaponTypeStringId(int32_t type);
int32_t FriendGroupStringId(int32_t group);
int32_t AppellationStringId(int32_t appellation);
int32_t NpcElemAttrStringId(int32_t i, int32_t j);
int32_t NpcElemAttrTipsId(int32_t i, int32_t j);
int32_t NpcDebuffAttrStringId(int32_t i, int32_t j);
int32_t NpcDebuffAttrTipsId(int32_t i, int32_t j);

// ---------------------------------------------------------------- globals
// Each is the function the scripts call under the same name.
SStringRes* SGetStringRes();
const char* STransToolTxt(int32_t kind, int32_t id, int32_t index);
SRepresentStyle* SGetRepresentStyle();
SMultivalCfg* SGetMultivalCfg();
const char* SIdToMultiVal(uint32_t id, int32_t column);
int32_t SSDo(const char* text);
const char* SIdToString(uint32_t id);
const char* SIdToStyle(uint32_t id);
void SExit();
void SExit2Rolelist();
void SExcExit();
void SExc2Rolelist();
int32_t SLogicRand(int32_t range);
uint32_t SUnixTimeStamp();
void SSysMessage(const char* text, double unusedA, double unusedB);
void SSysMessageId(uint32_t id, double unusedA, double unusedB);
void STraceLog(const char* text);
const char* SIdToTipTemplate(uint32_t id);
const char* SIdToTipDesc(uint32_t id);
int32_t SGIsTiny();
void SChgGlobalEFStatMod(int32_t mode);
void SGFlashWindow();
// Filters a copy of the text; *filtered points to the copy (valid until the
// next call). The Lua binding pushes the result, then the filtered text.
// The filtered copy is handed back with its length: a fill byte of 0 masks
// with NULs, and the copy must not end at the first of them.
int32_t SFilterText(const char* text, int32_t fill, const char** filtered, size_t* filteredLength);
const char* STimeToTimeStr(uint32_t time);
const char* STimeIntrvalToStr(uint32_t seconds);
double SGetMicroSecondesTime();
int32_t SGetWeakday();
uint32_t SSvrUnixTimeStamp();
int32_t SChkInMonthDayRange(int32_t month1, int32_t day1, int32_t month2, int32_t day2);
uint32_t SGetMilliSecondesTime();
const SPlayerFaceSet* SGetPlayerFaceSet();
SPlayerLvGuideCfg* SGetLvGuide();
SPlayerAchieveCfg* SGetPlayerAchieveCfg();
SPlayerTitleSet* SGetPlayerTitleSet();
SChatImageSet* SGetChatImageSet();
int32_t SGetTaskCategory(uint32_t taskId);
SScheduleTaskCfg* SGetScheduleTaskCfg();

// The pieces of the functions above that do not need the client, for tests.
// The random draw: the next state and the result for the range.
int32_t LogicRandDraw(uint32_t* state, int32_t range);

} // namespace zk_luaapi

// Methods of the table classes, called with the object as first argument
// under the method's own name (so the binding's messages name the method).
namespace zk_luaapi_methods {

const char* Id2String(SStringRes* self, uint32_t id);
const char* ProfName(SStringRes* self, uint32_t prof);
const char* SexName(SStringRes* self, uint32_t sex);
const char* ChatRoomName(SStringRes* self, uint32_t room);
const char* LoginCode2Msg(SStringRes* self, uint32_t code);
const char* WeaponTypeName(SStringRes* self, int32_t type);
const char* DefFriendGroupName(SStringRes* self, int32_t group);
const char* DamageTypeName(SStringRes* self, int32_t type);
const char* FrdAppellationName(SStringRes* self, int32_t appellation);
const char* GetAppendAttrDesc(SStringRes* self, int32_t attribute);
const char* GetNpcElemAttrName(SStringRes* self, int32_t i, int32_t j);
const char* GetNpcDebuffAttrName(SStringRes* self, int32_t i, int32_t j);
int32_t GetNpcElemAttrTipsId(SStringRes* self, int32_t i, int32_t j);
int32_t GetNpcDebuffAttrTipsId(SStringRes* self, int32_t i, int32_t j);
const char* GetInstLvName(SStringRes* self, int32_t level);
const char* DamageTypeNegativeName(SStringRes* self, int32_t type);

const char* Id2Style(SRepresentStyle* self, uint32_t id);

int32_t GetDataCount(SMultivalCfg* self);
const char* GetDataVal(SMultivalCfg* self, uint32_t id, uint32_t column);

} // namespace zk_luaapi_methods

using namespace zk_luaapi_methods;
