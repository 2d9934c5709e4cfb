#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class IShellHost;
struct SMessageData;

// The input method: the UI asks for text input while a text field has the
// focus, and the composition and candidate texts go to the UI's scripts
// (IME.UpdateInput, IME.UpdateResult, IME.Hide) as Lua string arguments, so
// whatever the player composes arrives as data.
//
// The composition text travels inside its window message and its input
// record: it is the text of the moment it was typed, never read back later
// from the window.

// Change flags of a composition.
inline constexpr int64_t kGcsCompStr = 0x8;
inline constexpr int64_t kGcsResultStr = 0x800;

// The candidate text: from the selected entry on, at most `pageSize`
// entries, each preceded by its label ('1' + index below 9, '*' from 9 on)
// and '.', no separator; cut at 2,047 bytes. Empty when the list is empty
// or the selection is not inside it.
std::string SFormatCandidateText(const std::vector<std::string>& entries, uint32_t selection, uint32_t pageSize);

class SImeState {
public:
    static constexpr size_t kCompositionMax = 255;
    static constexpr size_t kCandidateMax = 2047;

    explicit SImeState(IShellHost& host);

    // A text-input request more (true) or one less (false, never below 0).
    // The association is applied by the next main frame.
    void RequestIme(bool request);
    // The master switch: posts UM_ENABLEIME in multi-thread mode.
    void EnableIme(bool enable);
    // UM_ENABLEIME and the single-thread path.
    void SetEnabled(bool enable);
    bool IsImeActive() const;
    // Main thread: composition on or off for the window.
    void ApplyImeState();
    // Main frame: applies a pending association.
    void ApplyPending();
    int32_t RequestCount() const { return m_requests.load(); }
    bool Enabled() const { return m_enabled.load(); }

    // WM_IME_COMPOSITION with the composition text carried in the message
    // (main thread): an input record with a copy of the text in multi-thread
    // mode, the rule at once otherwise.
    void CompositionMessage(uint64_t wParam, int64_t flags, const SMessageData* data);
    // The composition rule (logic thread in multi-thread mode).
    void CompositionRule(int64_t flags, const std::string& text);
    // WM_IME_ENDCOMPOSITION.
    void EndCompositionMessage(uint64_t wParam, int64_t lParam);
    // WM_IME_NOTIFY: true when handled (the other codes go to the default
    // processing).
    bool NotifyMessage(uint64_t code, int64_t lParam);
    // A candidate list changed or opened: its text reaches the scripts.
    void CandidateList(const std::vector<std::string>& entries, uint32_t selection, uint32_t pageSize);
    // The notification rule of record 10 (code 4 hides; 3 and 5 have no
    // list in this build).
    void NotifyRule(int32_t code);

private:
    IShellHost& m_host;
    std::atomic<int32_t> m_requests{0};
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_pending{false};
};
