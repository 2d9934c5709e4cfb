#include "platform/report/report_view.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class SConsoleReportView final : public IErrorReportView {
public:
    bool Open() override
    {
        std::fprintf(stderr, "[error report] opened\n");
        return true;
    }
    void SetCaption(const std::string& text) override
    {
        std::fprintf(stderr, "[error report] caption: %s\n", text.c_str());
    }
    void SetItemText(int32_t control, const std::string& text) override
    {
        // Unknown control ids are printed with the label "text".
        std::fprintf(stderr, "[error report] %s: %s\n", Label(control), text.c_str());
    }
    void EnableItem(int32_t control, bool enabled) override {}
    void Wait(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void WaitForButton() override {}
    void Close() override { std::fprintf(stderr, "[error report] closed\n"); }

private:
    static const char* Label(int32_t control)
    {
        switch (control) {
        case kReportButton: return "button";
        case kReportExplain: return "message";
        case kReportName: return "report name";
        case kReportStatus: return "status";
        case kReportHint: return "hint";
        default: return "text";
        }
    }
};

} // namespace

// Each call makes a new heap object; the caller deletes it through the interface's virtual
// destructor.
IErrorReportView* SCreateConsoleReportView()
{
    return new SConsoleReportView();
}
