#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/report/report_view.h"
#include "tests/support/fakes/call_log.h"

// A recording report dialog for tests: every call logged ("SetItemText(1005,
// 'Retry 4')"), the current texts and button state kept, waits return at
// once after running the test's hook (which may change files between upload
// rounds). WaitForButton logs "WaitForButton(false)" when the button was not
// enabled, which a real user could not have pressed.
namespace zktest {

class RecordingReportView final : public IErrorReportView {
public:
    explicit RecordingReportView(CallLog& log) : log(log) {}

    bool Open() override
    {
        log.Add("Open");
        return openResult;
    }
    void SetCaption(const std::string& text) override
    {
        log.Add("SetCaption", text);
        caption = text;
    }
    void SetItemText(int32_t control, const std::string& text) override
    {
        log.Add("SetItemText", control, text);
        texts[control] = text;
    }
    void EnableItem(int32_t control, bool enabled) override
    {
        log.Add("EnableItem", control, enabled);
        this->enabled[control] = enabled;
    }
    void Wait(uint32_t ms) override
    {
        log.Add("Wait", ms);
        ++waits;
        if (onWait)
            onWait(waits);
    }
    void WaitForButton() override { log.Add("WaitForButton", enabled[kReportButton]); }
    void Close() override { log.Add("Close"); }

    CallLog& log;
    bool openResult = true;
    std::string caption;
    std::map<int32_t, std::string> texts;
    std::map<int32_t, bool> enabled;
    int waits = 0;
    std::function<void(int)> onWait;   // gets the number of the wait (1, 2, ...)
};

} // namespace zktest
