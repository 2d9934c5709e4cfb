#include "task/signup_mgr.h"

#include "base/checked_format.h"
#include "core/client_core.h"
#include "player/signup.h"
#include "social/sys_message.h"

namespace {

// The longest sign-up text shown; a data text that formats longer is cut.
constexpr size_t kSignupTextCap = 1024;

} // namespace

int SSignupMgr::OnMessage(const uint8_t* data, uint32_t length) { return SApplySignupMsg(data, length) ? 1 : 0; }

std::unique_ptr<IClientLogicModule> SMakeSignupMgr() { return std::make_unique<SSignupMgr>(); }

std::string SFormatSignupText(int32_t stringId, const char* taskName)
{
    // The text is data: a "%d" or a second "%s" in it must not reach printf
    // with only one name behind it.
    char text[kSignupTextCap];
    SFormatChecked(text, sizeof text, SGetStringResText(stringId), {taskName != nullptr ? taskName : ""});
    return text;
}

int32_t SShowSignupText(int32_t stringId, const char* taskName)
{
    if (taskName == nullptr || *taskName == '\0')
        return 0;
    return SSysMessage(SFormatSignupText(stringId, taskName).c_str(), kSysMessageKind, 0);
}
