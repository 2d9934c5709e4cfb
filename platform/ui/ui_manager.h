#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>

#include "base/zenkar.h"

class IAudio;
class IGraphic;
class IPakfileMgr;
class IUiRenderer;
class IUIAppHelper;   // the application services (built by the application)
class IUiRichTextFactory;

// The UI library as the client drives it: the UI manager that runs the Lua
// user interface in the client's own Lua state, the persistent settings
// store and the UI's error logger.
//
// Threads: in multi-thread mode the UI manager is driven on the logic thread;
// the main thread only asks IsReady (any time) and runs "SExit()" after the
// logic thread has ended. Never two threads inside the Lua state at once.

// One argument of CallScript: a string (bytes and length, may hold any byte)
// or an integer.
struct SUiScriptArg {
    enum Kind : int32_t { kString = 0, kInteger = 1 };
    Kind kind = kString;
    const char* text = nullptr;   // kString; null passes nil
    size_t length = 0;            // kString
    int64_t integer = 0;          // kInteger

    // The argument points into the text: keep it alive until the call.
    static SUiScriptArg String(const std::string& s) { return {kString, s.data(), s.size(), 0}; }
    static SUiScriptArg String(std::string&&) = delete;
    static SUiScriptArg String(const char* s) { return {kString, s, s != nullptr ? std::strlen(s) : 0, 0}; }
    static SUiScriptArg Integer(int64_t v) { return {kInteger, nullptr, 0, v}; }
};

// A function the UI gives the scripts (see IUiScriptEnv::PublishFunction).
class IUiScriptFunction {
public:
    enum : int32_t { kMaxResults = 8 };
    // Called with the Lua call's arguments: strings as kString, numbers as
    // kInteger (cut toward zero; NaN and numbers beyond 64 bits give 0),
    // anything else as a null kString. Writes at most kMaxResults integers
    // and answers how many; a negative answer raises a Lua error with the
    // text `error`.
    virtual int32_t Call(const SUiScriptArg* args, int32_t count, int64_t* results, std::string* error) = 0;

protected:
    ~IUiScriptFunction() = default;
};

// The script environment the UI runs in: the client's Lua state, seen only
// through what the UI manager asks of it (the script layer implements it, so
// this layer needs no Lua). The stack is left as it was after each call.
class IUiScriptEnv {
public:
    enum Result : int32_t { kDone = 0, kNoFunction = 1, kFailed = 2 };
    // Runs a text (never one with outside text pasted in). kFailed, with the
    // error message, when it does not compile or raises an error.
    virtual Result RunText(const char* text, std::string* error) = 0;
    // Calls the function at a dotted global path with the arguments as Lua
    // values. kNoFunction when the path names no function; kFailed, with the
    // error message, when the call raises an error.
    virtual Result CallFunction(const char* functionPath, const SUiScriptArg* args, int32_t count,
                                std::string* error) = 0;
    // Makes `function` callable from the scripts at the path "Table.Name"
    // (the global table is made when missing). The function stays the
    // caller's, who withdraws it before it goes. False when the function is
    // null, the path is not of that form or a global of the table's name is
    // no table.
    virtual bool PublishFunction(const char* path, IUiScriptFunction* function) = 0;
    // Removes the function from the path; the Lua functions made for it,
    // wherever the scripts keep them, raise an error from then on.
    virtual void WithdrawFunction(const char* path, IUiScriptFunction* function) = 0;

protected:
    ~IUiScriptEnv() = default;
};

class IUiManager : public IZenkar {
public:
    ~IUiManager() override = default;

    // True when usable (false without a script environment). The script
    // environment is the client's and stays the caller's, alive until the
    // manager is released; `reserved` is 0. The game log (may be null)
    // receives the UI's error lines.
    virtual bool Init(std::ostream* gameLog, IUiRenderer* renderer, IUiScriptEnv* script, int32_t reserved,
                      IGraphic* graphic, IAudio* audio, IPakfileMgr* pakMgr, IUIAppHelper* appHelper) = 0;
    virtual void Resize(int32_t width, int32_t height, int32_t reserved) = 0;
    // True when the mode is accepted; false fails the UI start-up stage.
    virtual bool SetStandaloneMode(bool standalone) = 0;
    // True once the UI has finished loading. Safe from any thread.
    virtual bool IsReady() = 0;
    virtual void Update(float elapsedSeconds) = 0;
    virtual void Render() = 0;

    // Runs a Lua text in the client's Lua state. False when it does not
    // compile or raises an error (logged as a UI error); callers ignore it.
    // Never paste outside text into it: use CallScript.
    virtual bool DoString(const char* text) = 0;
    // Calls the function at a dotted global path ("Login.SetInitIP") with the
    // arguments as Lua values, so texts arrive byte for byte whatever they
    // hold. False when the path names no function or the call fails (logged
    // as a UI error, never with the arguments).
    virtual bool CallScript(const char* functionPath, const SUiScriptArg* args, int32_t count) = 0;

    // Keyboard: kind 0 key down, 1 key up, 2 character; handed to the UI
    // scripts' UiEvent.OnInput(kind, value) when they define it.
    virtual void OnInput(int32_t kind, int32_t value) = 0;
    // Mouse: kind 0 move, 1 wheel steps (y 0), 2 left down, 3 left up,
    // 5 right down, 6 right up. Nonzero when the UI took the event.
    virtual int32_t OnMouse(int32_t kind, int32_t x, int32_t y) = 0;
    // Relays from the graphics library's window object.
    virtual void OnRelayA(int32_t a, int32_t b) = 0;
    virtual void OnRelayB(int32_t a, int32_t b) = 0;
    virtual void OnRelayC(int32_t a, int32_t b) = 0;
    virtual void OnRelayD(int32_t a) = 0;
    virtual void OnRelayE(int32_t a) = 0;
    virtual void OnFocusLost() = 0;
    // A notification number (the application's UiNotify).
    virtual void Notify(int32_t value) = 0;
};

// The persistent key-value store, kept in sections. Every operation is
// safe from any thread.
class IGameConfigs {
public:
    // Opens the store `name` ("common_configs"): its content becomes that of
    // the file <folder>/<name>.ini, or empty when there is none. An empty
    // `path` means the user's settings folder (see SetGameConfigsFolder),
    // otherwise `path` is the folder. `flags` is 0.
    virtual void Open(const char* name, const char* path, int32_t flags) = 0;
    // Writes the store (replacing the file at once, never half-written).
    // False when the store was never opened or the file cannot be written.
    virtual bool Save() = 0;

    // The stored value, else the default (also for a value of another kind).
    virtual int32_t GetInt(const char* section, const char* key, int32_t defaultValue) = 0;
    virtual int32_t GetValue(const char* section, const char* key, int32_t defaultValue) = 0;
    virtual std::string GetString(const char* section, const char* key, const char* defaultValue) = 0;
    virtual bool GetBool(const char* section, const char* key, bool defaultValue) = 0;

    // A later read answers the value; Save keeps it. Null section or key:
    // nothing.
    virtual void SetInt(const char* section, const char* key, int32_t value) = 0;
    virtual void SetValue(const char* section, const char* key, int32_t value) = 0;
    virtual void SetString(const char* section, const char* key, const char* value) = 0;
    virtual void SetBool(const char* section, const char* key, bool value) = 0;

protected:
    ~IGameConfigs() = default;
};

// Errors of the UI: Lua errors of the texts and calls that the UI manager
// runs.
class IUiLogger {
public:
    // True once the UI met an error (until Clear).
    virtual bool HasError() = 0;
    // Records an error and writes it to the game log given (may be null),
    // with every occurrence of the secret text replaced by "***".
    virtual void LogError(std::ostream* gameLog, const char* text) = 0;
    virtual void Clear() = 0;
    // A text that must never reach a log (the launch password); empty or
    // null sets none.
    virtual void SetSecret(const char* text) = 0;

protected:
    ~IUiLogger() = default;
};

// A new UI manager (count 1), never null here. Its windows that the scripts
// fill with rich text ("UIRichText.SetText") get their rich-text objects from
// the factory, which outlives the manager; without one the UI has no rich
// text and setting it fails with a script error.
IUiManager* SCreateUiManager(IUiRichTextFactory* richText = nullptr);
// The process's settings store; never null, never released.
IGameConfigs* GetGameConfigs();
// The process's UI logger; never null, never released.
IUiLogger* GetUiLogger();

// The folder that an empty Open path stands for. By default
// $XDG_CONFIG_HOME/zenkar-client, else $HOME/.config/zenkar-client. A
// non-empty folder replaces it (tests point it at a temp folder); null or
// empty restores the default.
void SetGameConfigsFolder(const char* folder);
std::string GetGameConfigsFolder();
