#pragma once
#include <cstdint>
#include <string>

struct SCpuInfo;
struct SMemoryInfo;
struct SOsInfo;

// The god view: the local player's camera and body follow another
// character while the player's own model is hidden.
struct SPlayerGodViewer {
    int32_t Active = 0;
    uint32_t TargetId = 0;
    int32_t TargetNpcIndex = -1;
    int32_t owner = -1;

    void Reset(int32_t ownerIndex);
    void Clear();
    // Lua Focus: nothing without an avatar.
    void Focus(uint32_t targetId);
    // Lua StopView.
    void StopView();
    // Every second: find the target, follow it while it is in our map.
    void Step();
};

// Answers to invitations.
struct SPlayerComInvite {
    int32_t owner = -1;
    // "RespInvite"(u a, u b, u c); 1 when sent.
    int32_t ReqRespons(uint32_t a, uint32_t b, uint32_t c);
};

// The system report: client message 21.
inline constexpr uint8_t kSystemReportMsgId = 21;
inline constexpr uint32_t kSystemReportSize = 677;
inline constexpr uint32_t kSystemReportGfxTextSize = 512;

// Lays the report out from the machine records and the graphics device
// (description, two values). Texts are cut to their fields with a NUL.
void SBuildSystemReport(const SCpuInfo& cpu, const SMemoryInfo& memory, const SOsInfo& os, const char* gfxText,
                        uint32_t gfxFirst, uint32_t gfxSecond, uint8_t out[kSystemReportSize]);

// Runs a script text of the application-icon table as a text chunk named
// after its row; precompiled chunks are refused (the Lua of this client does
// not verify bytecode). True when it loaded and ran without an error.
bool SRunAppScriptText(const char* text, int32_t row);
// Calls the global function at a dotted path of Lua identifiers (looked up
// with raw gets, no metamethods) and answers its first result when that is
// a string; "" for a bad path, a missing function, an error or a non-string.
std::string SCallAppTipsFunction(const char* path);
