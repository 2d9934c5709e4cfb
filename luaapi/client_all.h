#pragma once
#include <cstdint>

struct lua_State;
class ILogicCfg;
class IScriptEnv;

// The client_all package: every class, global function and constant table
// that the scripts see. Opened once per Lua state by the client core, right
// after it has created its script environment.

// Registers the whole package on the state and answers 1. Afterwards
// tolua.takeownership is gone again: no object of the package may be handed
// to the garbage collector.
int client_all_open(lua_State* L);

// Takes tolua.takeownership away from the state (after a package opened).
void SRemoveTakeOwnership(lua_State* L);

// What the package's global functions reach of the client. The client core
// fills it when it opens the package (and clears it when it goes); tests
// fill it with their own pieces. A member left null is a piece that does not
// exist (no core, no such table, no window): the functions that need it
// answer what they answer without a core (0, "", nil) and do nothing else
// (the two overrides fall back to their tables).
struct SLuaApiHost {
    // The current version of a configuration table by its registry name
    // ("StringRes", "RepresentStyle", "MultiVal", "TooltipCfg", "task", ...);
    // asked at every use, so a reload is seen at once. Null when none.
    ILogicCfg* (*getCfg)(const char* name) = nullptr;
    // Overrides the "scriptres" table: a slot of the script-resource texts;
    // the caller has checked kind 1-5, id 1-7168 and index 0-63. Null for
    // an empty slot.
    const char* (*toolText)(int32_t kind, int32_t id, int32_t index) = nullptr;
    // Overrides the "TextFilter" table: runs a filter over a writable,
    // NUL-terminated copy, masks words with `fill` in place and answers 1
    // when the text holds a reported word, else 0.
    int32_t (*filterText)(char* text, char fill) = nullptr;
    // The client's script environment (for SSDo and event calls).
    IScriptEnv* (*scriptEnv)() = nullptr;
    // The core's own clock, Unix seconds.
    uint32_t (*clock)() = nullptr;
    // The server's clock (the core's own clock before any synchronisation).
    uint32_t (*serverTime)() = nullptr;
    // The logic random state word, shared with the rest of the logic.
    uint32_t* (*logicRandState)() = nullptr;
    // The player asks to leave: in the game world a logout request (and the
    // loss of the connection that follows raises no disconnect event),
    // elsewhere at once / asks the server for the role list.
    void (*exit)() = nullptr;
    void (*exit2RoleList)() = nullptr;
    // Leaves the game world at once (exit event, connection closed, modules
    // reset) / goes back to the role list keeping the connection.
    void (*excExit)() = nullptr;
    void (*exc2RoleList)() = nullptr;
    // One line to the game log and to the debugger output.
    void (*traceLog)(const char* text) = nullptr;
    // 1 when started in the tiny or web mode.
    int32_t (*isTiny)() = nullptr;
    // The global statistics switch.
    void (*setStatMode)(int32_t mode) = nullptr;
    // Asks the main window to flash.
    void (*flashWindow)() = nullptr;
    // Plays a message sound file (at the player's avatar when there is one;
    // the host skips it while a movie that mutes ordinary sounds plays).
    void (*playMessageSound)(const char* file) = nullptr;
};

void SSetLuaApiHost(const SLuaApiHost& host);
const SLuaApiHost& SGetLuaApiHost();

// Fills the pieces that the client core provides (script environment,
// clocks, the random state, the exits, leaving at once and the role-list
// return, the trace log, the statistics switch, the window flash, the
// message sound) and leaves the others as they are. The tables, the script
// texts, the filter and the tiny mode come from their owners.
void SFillLuaApiHostFromCore(SLuaApiHost* host);
