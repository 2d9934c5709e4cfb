/*
 * Manages the input method. A counter of text-input requests and a master switch decide whether
 * text composition is on; RequestIme only marks the change, and the main frame applies it to the
 * window through ApplyPending. In multi-thread mode, composition, end and notify messages become
 * input records tagged with the enum below for the logic thread; otherwise their rules run at
 * once. The rules reach the UI scripts either as fixed script text or with the player's text
 * passed as a string argument.
 */
#include "app/ime.h"

#include "app/application.h"
#include "app/window_services.h"
#include "platform/ui/ui_manager.h"
#include "platform/window/sdl_text.h"

namespace {

enum : uint32_t {
    kRecImeNotify = 10,
    kRecImeSentenceMode = 11,
    kRecImeComposition = 12,
    kRecImeEndComposition = 13,
};

// The text travels as a script argument and is never spliced into script code; nothing happens
// without a UI.
void CallWithText(IShellHost& host, const char* function, const std::string& text)
{
    IUiManager* ui = host.HostUi();
    if (ui == nullptr)
        return;
    const SUiScriptArg arg[] = {SUiScriptArg::String(text)};
    ui->CallScript(function, arg, 1);
}

void RunText(IShellHost& host, const char* text)
{
    if (IUiManager* ui = host.HostUi())
        ui->DoString(text);
}

} // namespace

std::string SFormatCandidateText(const std::vector<std::string>& entries, uint32_t selection, uint32_t pageSize)
{
    std::string text;
    const auto count = static_cast<uint64_t>(entries.size());
    // Example: entries {"a","b","c"}, selection 1, pageSize 5 gives "2.b3.c". A selection of 3 or
    // more gives an empty text.
    if (count == 0 || count <= selection)
        return text;
    for (uint64_t i = 0; i < pageSize && i < count - selection; ++i) {
        const uint64_t index = selection + i;
        text.push_back(index < 9 ? static_cast<char>('1' + index) : '*');
        text.push_back('.');
        text += entries[static_cast<size_t>(index)];
        if (text.size() >= SImeState::kCandidateMax) {
            text.resize(SImeState::kCandidateMax);
            break;
        }
    }
    return text;
}

SImeState::SImeState(IShellHost& host) : m_host(host) {}

void SImeState::RequestIme(bool request)
{
    if (request) {
        m_requests.fetch_add(1);
    } else {
        int32_t n = m_requests.load();
        // On a failed exchange, n is reloaded and the loop retries; at 0 it stops, so the count
        // never goes below zero.
        while (n > 0 && !m_requests.compare_exchange_weak(n, n - 1)) {
        }
    }
    // Set for both directions; ApplyPending on the main frame clears it and updates the window.
    m_pending.store(true);
}

void SImeState::EnableIme(bool enable)
{
    if (m_host.HostMultiThread())
        m_host.HostPost(UM_ENABLEIME, enable ? 1 : 0, 0);
    else
        SetEnabled(enable);
}

void SImeState::SetEnabled(bool enable)
{
    // Skips an unchanged value so the window is not updated again.
    if (enable == m_enabled.load())
        return;
    m_enabled.store(enable);
    ApplyImeState();
}

bool SImeState::IsImeActive() const { return m_requests.load() > 0 && m_enabled.load(); }

void SImeState::ApplyImeState()
{
    if (IWindowPointer* pointer = m_host.HostPointer())
        pointer->SetTextInput(IsImeActive());
}

void SImeState::ApplyPending()
{
    if (m_pending.exchange(false))
        ApplyImeState();
}

void SImeState::CompositionMessage(uint64_t wParam, int64_t flags, const SMessageData* data)
{
    std::string text = data != nullptr ? data->text : std::string();
    // Keeps at most 255 bytes; a cut through a two-byte character is handled by the lead-byte
    // check in CompositionRule.
    if (text.size() > kCompositionMax)
        text.resize(kCompositionMax);
    if (m_host.HostMultiThread()) {
        SInputRecord r;
        r.type = kRecImeComposition;
        r.a = static_cast<int32_t>(wParam);
        r.b = static_cast<int32_t>(flags);
        r.text = std::make_unique<std::string>(std::move(text));
        m_host.HostPushInput(std::move(r));   // a dropped record frees its text
        return;
    }
    CompositionRule(flags, text);
}

void SImeState::CompositionRule(int64_t flags, const std::string& text)
{
    if (flags & kGcsCompStr)
        CallWithText(m_host, "IME.UpdateInput", text);
    // Both flags can arrive together: the composition update runs first, then the result
    // characters.
    if (flags & kGcsResultStr) {
        IUiManager* ui = m_host.HostUi();
        if (ui == nullptr)
            return;
        // Code-page text: a byte of 0x80 or more starts a two-byte
        // character.
        for (size_t i = 0; i < text.size() && text[i] != '\0';) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x80) {
                // A lead byte without its second byte is no character.
                if (i + 1 >= text.size() || text[i + 1] == '\0')
                    break;
                const std::u16string unit = SUtf8ToUtf16(SCodePageToUtf8(text.substr(i, 2)));
                // Only a pair that becomes exactly one UTF-16 unit is delivered. Example: "ab"
                // followed by one two-byte character gives OnInput for 'a', 'b', then that unit.
                if (unit.size() == 1)
                    ui->OnInput(2, unit[0]);
                i += 2;
            } else {
                ui->OnInput(2, c);
                ++i;
            }
        }
    }
}

void SImeState::EndCompositionMessage(uint64_t wParam, int64_t lParam)
{
    if (m_host.HostMultiThread()) {
        SInputRecord r;
        r.type = kRecImeEndComposition;
        r.a = static_cast<int32_t>(wParam);
        r.b = static_cast<int32_t>(lParam);
        m_host.HostPushInput(std::move(r));
        return;
    }
    RunText(m_host, "IME.Hide()");
}

bool SImeState::NotifyMessage(uint64_t code, int64_t lParam)
{
    switch (code) {
    // Codes 1, 3, 4 and 5 are all claimed here, but NotifyRule acts only on 4.
    case 1:
    case 3:
    case 4:
    case 5:
        if (m_host.HostMultiThread()) {
            SInputRecord r;
            r.type = kRecImeNotify;
            r.a = static_cast<int32_t>(code);
            r.b = static_cast<int32_t>(lParam);
            m_host.HostPushInput(std::move(r));
        } else {
            NotifyRule(static_cast<int32_t>(code));
        }
        return true;
    case 7:
        if (m_host.HostMultiThread()) {
            SInputRecord r;
            // This record carries only its type, because the rule needs no values.
            r.type = kRecImeSentenceMode;
            m_host.HostPushInput(std::move(r));
        } else {
            RunText(m_host, "ChatWindow.Refresh()");
        }
        return true;
    default:
        return false;
    }
}

void SImeState::NotifyRule(int32_t code)
{
    if (code == 4)
        RunText(m_host, "IME.Hide()");
}

void SImeState::CandidateList(const std::vector<std::string>& entries, uint32_t selection, uint32_t pageSize)
{
    const std::string text = SFormatCandidateText(entries, selection, pageSize);
    // An empty text, from an empty list or a selection outside it, is not sent to the scripts.
    if (!text.empty())
        CallWithText(m_host, "IME.UpdateResult", text);
}
