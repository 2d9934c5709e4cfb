#pragma once
#include <chrono>
#include <cstdint>

// SIGINT and SIGTERM as the end of a session: a window that takes them in
// hands out the close message (the scripts hear of it as if the player had
// closed the window), and the quit message follows once the close has had
// kQuitDelayMs to be handled, so the program leaves through its exit state.
// The handlers are process-wide; each window keeps its own view of them.
class SSignalClose {
public:
    static constexpr uint32_t kQuitDelayMs = 200;

    // Installs the handlers; signals raised before this are not counted.
    void Enable();

    struct Step {
        bool close = false;   // a new signal: queue the close message
        bool quit = false;    // the delay after the first one has passed
    };
    // What the signals ask of the window now (nothing until Enable).
    Step Take();

private:
    bool m_enabled = false;
    uint32_t m_seen = 0;
    bool m_quitDue = false;
    std::chrono::steady_clock::time_point m_since;
};
