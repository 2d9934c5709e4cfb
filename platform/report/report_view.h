#pragma once
#include <cstdint>
#include <string>

// The error report dialog as a view: a window with a caption, three texts,
// a read-only field for the report name and one button, driven by the error
// report (app/error_report.h), which owns the upload rounds and decides when
// the button may be pressed. Texts are 8-bit text as read from the string
// file.
//
// Controls:
//   kReportExplain   the explaining text of the failure
//   kReportButton    the one button; pressing it closes the dialog, and it
//                    can only be pressed while enabled
//   kReportHint      the line asking to pass the report name to support
//   kReportName      read-only field with the report name
//   kReportStatus    the retry status line
//
// A view is used by one thread, the one that shows the report.
enum SReportControl : int32_t {
    kReportButton = 1001,
    kReportExplain = 1003,
    kReportName = 1004,
    kReportStatus = 1005,
    kReportHint = 1006,
};

class IErrorReportView {
public:
    virtual ~IErrorReportView() = default;
    // Shows the dialog (button disabled, every text empty). False when it
    // cannot be shown; the report is then skipped.
    virtual bool Open() = 0;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetItemText(int32_t control, const std::string& text) = 0;
    virtual void EnableItem(int32_t control, bool enabled) = 0;
    // Lets `ms` milliseconds pass with the dialog shown (the pause between
    // upload rounds).
    virtual void Wait(uint32_t ms) = 0;
    // Returns when the button has been pressed; call it only once the button
    // is enabled.
    virtual void WaitForButton() = 0;
    virtual void Close() = 0;
};

// The view of this build: there is no dialog toolkit, so the dialog is
// written to standard error, one line per change ("[error report] ...").
// Nobody can press the button: it counts as pressed as soon as it is
// enabled, so the report never blocks a process that runs unattended.
IErrorReportView* SCreateConsoleReportView();
