#pragma once
// Chat and society calls as the scripts see them, where the binding does
// more or less than the module's own operation: the arguments the chat
// module has no use for, the chat image table read by image number, and the
// society utility's mood text, which the friend module keeps. Each takes the
// object first, never null (the binding checks self first), and carries the
// Lua name; the package sees them through a using-directive.
#include <cstdint>

class SClientChatMgr;
class SChatImageSet;
class SClientSocietyUtiliyMgr;

namespace zk_luasocial {

// ---- SClientChatMgr
// Shows the text; the two numbers are checked by the binding and not used.
void SysMessage(SClientChatMgr* chat, const char* text, int32_t first, int32_t second);

// ---- SChatImageSet (image n is row n - 1 of the table)
int32_t GetImageNum(SChatImageSet* set);
// 1 for image 1 to the number of rows, else 0.
int32_t IsValidImage(SChatImageSet* set, uint32_t image);
// The image's file name; "" for an image the table does not have.
const char* GetImage(SChatImageSet* set, uint32_t image);

// ---- SClientSocietyUtiliyMgr: the player's own mood text
// Sets and sends it through the friend module; nothing without one.
void SetFeel(SClientSocietyUtiliyMgr* society, const char* text);
// As the friend module keeps it; "" without one.
const char* SelfFeel(SClientSocietyUtiliyMgr* society);

}  // namespace zk_luasocial
