/*
 * A fake UI manager for tests that records every call except IsReady into a shared CallLog, by
 * name and arguments, and answers with results the test sets in its public fields. Init logs its
 * pointer arguments as plain addresses, so a test can check which objects were passed but not
 * their contents. CallScript also turns each argument into text and keeps the whole call in
 * scriptCalls, so tests can compare exact bytes instead of parsing log lines.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/ui_manager.h"
#include "tests/support/fakes/call_log.h"

// A recording UI manager for tests: every call logged by name and
// arguments; no Lua runs. CallScript is logged as
// "IUiManager::CallScript('path','text',42)" and also kept whole in
// `scriptCalls` (texts byte for byte).
namespace zktest {

class RecordingUiManager final : public SZenkarObject<IUiManager> {
public:
    // One recorded CallScript; args holds each argument as text without the quotes the log line
    // adds, so integer 42 and text "42" are both stored as "42" and differ only in the log.
    struct ScriptCall {
        std::string path;
        std::vector<std::string> args;   // integers in decimal
    };

    explicit RecordingUiManager(CallLog& log) : log(log) {}

    bool Init(std::ostream* gameLog, IUiRenderer* renderer, IUiScriptEnv* script, int32_t reserved, IGraphic* graphic,
              IAudio* audio, IPakfileMgr* pakMgr, IUIAppHelper* appHelper) override
    {
        // The pointers are cast to const void* so the log records their addresses rather than
        // anything they point to.
        log.Add("IUiManager::Init", static_cast<const void*>(gameLog), static_cast<const void*>(renderer),
                static_cast<const void*>(script), reserved, static_cast<const void*>(graphic),
                static_cast<const void*>(audio), static_cast<const void*>(pakMgr),
                static_cast<const void*>(appHelper));
        return initResult;
    }
    void Resize(int32_t w, int32_t h, int32_t r) override { log.Add("IUiManager::Resize", w, h, r); }
    bool SetStandaloneMode(bool s) override
    {
        log.Add("IUiManager::SetStandaloneMode", s);
        return standaloneResult;
    }
    bool IsReady() override { return ready; }
    void Update(float s) override { log.Add("IUiManager::Update", s); }
    void Render() override { log.Add("IUiManager::Render"); }
    bool DoString(const char* text) override
    {
        log.Add("IUiManager::DoString", text);
        return true;
    }
    // The log line is the formatted path followed by one ",value" per argument, e.g. integer 42
    // and text "hi" add ",42,'hi'"; integers stay bare and every other argument is quoted.
    bool CallScript(const char* path, const SUiScriptArg* args, int32_t count) override
    {
        ScriptCall call;
        // A null path is kept as an empty string in scriptCalls.
        call.path = path != nullptr ? path : "";
        std::string logged = CallLog::Format(path);
        for (int32_t i = 0; i < count; ++i) {
            const SUiScriptArg& a = args[i];
            // Any kind other than kInteger is treated as text; text is copied by its explicit
            // length, so embedded NUL bytes survive, and a null text becomes "nil", which the log
            // then shows quoted as 'nil'.
            std::string v = a.kind == SUiScriptArg::kInteger ? std::to_string(a.integer)
                            : a.text != nullptr                ? std::string(a.text, a.length)
                                                               : std::string("nil");
            logged += "," + (a.kind == SUiScriptArg::kInteger ? v : "'" + v + "'");
            call.args.push_back(std::move(v));
        }
        // The line is already fully built here, so it goes through AddRaw.
        log.AddRaw("IUiManager::CallScript(" + logged + ")");
        scriptCalls.push_back(std::move(call));
        return callResult;
    }
    void OnInput(int32_t k, int32_t v) override { log.Add("IUiManager::OnInput", k, v); }
    int32_t OnMouse(int32_t k, int32_t x, int32_t y) override
    {
        log.Add("IUiManager::OnMouse", k, x, y);
        // The value the test puts in mouseTaken is handed back to the caller as the result of
        // OnMouse.
        return mouseTaken;
    }
    void OnRelayA(int32_t a, int32_t b) override { log.Add("IUiManager::OnRelayA", a, b); }
    void OnRelayB(int32_t a, int32_t b) override { log.Add("IUiManager::OnRelayB", a, b); }
    void OnRelayC(int32_t a, int32_t b) override { log.Add("IUiManager::OnRelayC", a, b); }
    void OnRelayD(int32_t a) override { log.Add("IUiManager::OnRelayD", a); }
    void OnRelayE(int32_t a) override { log.Add("IUiManager::OnRelayE", a); }
    void OnFocusLost() override { log.Add("IUiManager::OnFocusLost"); }
    void Notify(int32_t v) override { log.Add("IUiManager::Notify", v); }

    CallLog& log;
    // The result fields below start out as success (true or 0), so a test changes only the one it
    // wants to fail.
    bool initResult = true;
    bool standaloneResult = true;
    bool ready = true;
    bool callResult = true;
    int32_t mouseTaken = 0;
    std::vector<ScriptCall> scriptCalls;
};

} // namespace zktest
