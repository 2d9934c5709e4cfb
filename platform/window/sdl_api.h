#pragma once
// The calls of the SDL library that the SDL window makes, reached through a
// table filled when the first window is opened: the library and the dozens
// of display, sound and input libraries it pulls in are opened then, not at
// every start of the program (a headless start never opens them).
//
// Include this only in the source file that makes the calls: each SDL name
// used there is redirected to the table.
#include <SDL2/SDL.h>

#define ZK_SDL_CALLS(X) \
    X(SDL_CreateColorCursor) \
    X(SDL_CreateRGBSurfaceWithFormatFrom) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyWindow) \
    X(SDL_FillRect) \
    X(SDL_FlashWindow) \
    X(SDL_FreeCursor) \
    X(SDL_FreeSurface) \
    X(SDL_GetCurrentDisplayMode) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetDisplayMode) \
    X(SDL_GetDisplayUsableBounds) \
    X(SDL_GetError) \
    X(SDL_GetGlobalMouseState) \
    X(SDL_GetNumDisplayModes) \
    X(SDL_GetWindowFlags) \
    X(SDL_GetWindowPosition) \
    X(SDL_GetWindowSize) \
    X(SDL_GetWindowSurface) \
    X(SDL_GetWindowTitle) \
    X(SDL_InitSubSystem) \
    X(SDL_LoadBMP_RW) \
    X(SDL_MapRGB) \
    X(SDL_MinimizeWindow) \
    X(SDL_PollEvent) \
    X(SDL_PushEvent) \
    X(SDL_QuitSubSystem) \
    X(SDL_RWFromFile) \
    X(SDL_SetCursor) \
    X(SDL_SetHint) \
    X(SDL_SetHintWithPriority) \
    X(SDL_SetWindowAlwaysOnTop) \
    X(SDL_SetWindowBordered) \
    X(SDL_SetWindowPosition) \
    X(SDL_SetWindowSize) \
    X(SDL_SetWindowTitle) \
    X(SDL_ShowCursor) \
    X(SDL_ShowWindow) \
    X(SDL_StartTextInput) \
    X(SDL_UpdateWindowSurface) \
    X(SDL_UpperBlit) \
    X(SDL_WaitEventTimeout) \
    X(SDL_WarpMouseInWindow) \

struct SSdlApi {
#define ZK_SDL_MEMBER(name) decltype(&::name) name;
    ZK_SDL_CALLS(ZK_SDL_MEMBER)
#undef ZK_SDL_MEMBER
};

// Opens the library at the first call; false when it cannot be opened or
// lacks a call. Nothing below may be called before this answered true.
bool SSdlLoad();
// The table; filled once SSdlLoad() answered true.
const SSdlApi& SSdl();

#ifndef ZK_SDL_API_NO_REDIRECT
#define SDL_CreateColorCursor (SSdl().SDL_CreateColorCursor)
#define SDL_CreateRGBSurfaceWithFormatFrom (SSdl().SDL_CreateRGBSurfaceWithFormatFrom)
#define SDL_CreateWindow (SSdl().SDL_CreateWindow)
#define SDL_DestroyWindow (SSdl().SDL_DestroyWindow)
#define SDL_FillRect (SSdl().SDL_FillRect)
#define SDL_FlashWindow (SSdl().SDL_FlashWindow)
#define SDL_FreeCursor (SSdl().SDL_FreeCursor)
#define SDL_FreeSurface (SSdl().SDL_FreeSurface)
#define SDL_GetCurrentDisplayMode (SSdl().SDL_GetCurrentDisplayMode)
#define SDL_GetCurrentVideoDriver (SSdl().SDL_GetCurrentVideoDriver)
#define SDL_GetError (SSdl().SDL_GetError)
#define SDL_GetDisplayMode (SSdl().SDL_GetDisplayMode)
#define SDL_GetDisplayUsableBounds (SSdl().SDL_GetDisplayUsableBounds)
#define SDL_GetGlobalMouseState (SSdl().SDL_GetGlobalMouseState)
#define SDL_GetNumDisplayModes (SSdl().SDL_GetNumDisplayModes)
#define SDL_GetWindowFlags (SSdl().SDL_GetWindowFlags)
#define SDL_GetWindowPosition (SSdl().SDL_GetWindowPosition)
#define SDL_GetWindowSize (SSdl().SDL_GetWindowSize)
#define SDL_GetWindowSurface (SSdl().SDL_GetWindowSurface)
#define SDL_GetWindowTitle (SSdl().SDL_GetWindowTitle)
#define SDL_InitSubSystem (SSdl().SDL_InitSubSystem)
#define SDL_LoadBMP_RW (SSdl().SDL_LoadBMP_RW)
#define SDL_MapRGB (SSdl().SDL_MapRGB)
#define SDL_MinimizeWindow (SSdl().SDL_MinimizeWindow)
#define SDL_PollEvent (SSdl().SDL_PollEvent)
#define SDL_PushEvent (SSdl().SDL_PushEvent)
#define SDL_QuitSubSystem (SSdl().SDL_QuitSubSystem)
#define SDL_RWFromFile (SSdl().SDL_RWFromFile)
#define SDL_SetCursor (SSdl().SDL_SetCursor)
#define SDL_SetHint (SSdl().SDL_SetHint)
#define SDL_SetHintWithPriority (SSdl().SDL_SetHintWithPriority)
#define SDL_SetWindowAlwaysOnTop (SSdl().SDL_SetWindowAlwaysOnTop)
#define SDL_SetWindowBordered (SSdl().SDL_SetWindowBordered)
#define SDL_SetWindowPosition (SSdl().SDL_SetWindowPosition)
#define SDL_SetWindowSize (SSdl().SDL_SetWindowSize)
#define SDL_SetWindowTitle (SSdl().SDL_SetWindowTitle)
#define SDL_ShowCursor (SSdl().SDL_ShowCursor)
#define SDL_ShowWindow (SSdl().SDL_ShowWindow)
#define SDL_StartTextInput (SSdl().SDL_StartTextInput)
#define SDL_UpdateWindowSurface (SSdl().SDL_UpdateWindowSurface)
#define SDL_UpperBlit (SSdl().SDL_UpperBlit)
#define SDL_WaitEventTimeout (SSdl().SDL_WaitEventTimeout)
#define SDL_WarpMouseInWindow (SSdl().SDL_WarpMouseInWindow)
#endif
