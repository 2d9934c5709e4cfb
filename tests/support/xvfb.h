#pragma once
// An X server for the tests that open SDL windows: Xvfb on a display it
// picks itself, writing its screen into a frame-buffer file, and a reader of
// that file.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "tests/support/test_support.h"

extern char** environ;

namespace zktest {

class XvfbDisplay {
public:
    // Starts Xvfb on a display it picks itself; false when it cannot run.
    bool Start(const std::string& fbdir)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-fbdir", fbdir.c_str(),
                              "-nolisten", "tcp", nullptr};
        const int rc = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            m_pid = 0;
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
            if (poll(&p, 1, 200) <= 0)
                continue;
            char c[16];
            const ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0)
                break;
            number.append(c, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.empty() || number.find('\n') == std::string::npos)
            return false;
        m_display = ":" + number.substr(0, number.find('\n'));
        return true;
    }
    // Start, then SDL's windows of this process go to the new display.
    bool StartForSdl(const std::string& fbdir)
    {
        if (!Start(fbdir))
            return false;
        setenv("DISPLAY", m_display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        return true;
    }
    ~XvfbDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    const std::string& Display() const { return m_display; }
    bool Installed() const { return access("/usr/bin/Xvfb", X_OK) == 0; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

// Xvfb's screen 0 as it keeps it in its frame-buffer folder: an XWD file, a
// big-endian header, a colour map, then the pixels.
class XvfbScreen {
public:
    // False when the file is missing or not 32 bits a pixel.
    bool Load(const std::string& fbdir)
    {
        m_shot = ReadFile(fbdir + "/Xvfb_screen0");
        if (m_shot.size() < 100)
            return false;
        const uint32_t headerSize = BigEndian32(0);
        m_byteOrder = BigEndian32(7 * 4);
        m_bytesPerLine = BigEndian32(12 * 4);
        m_pixels = headerSize + static_cast<size_t>(BigEndian32(19 * 4)) * 12;
        return BigEndian32(11 * 4) == 32 && m_pixels < m_shot.size();
    }
    // The pixel at (x, y) of the screen as 0xRRGGBB; 0 outside the file.
    uint32_t At(int x, int y) const
    {
        const size_t o = m_pixels + static_cast<size_t>(y) * m_bytesPerLine + static_cast<size_t>(x) * 4;
        if (x < 0 || y < 0 || o + 4 > m_shot.size())
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const auto b = static_cast<uint32_t>(static_cast<unsigned char>(m_shot[o + static_cast<size_t>(i)]));
            v |= m_byteOrder == 0 ? b << (8 * i) : b << (8 * (3 - i));
        }
        return v & 0xFFFFFFu;
    }

private:
    uint32_t BigEndian32(size_t at) const
    {
        return (static_cast<uint32_t>(static_cast<unsigned char>(m_shot[at])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(m_shot[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(m_shot[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<unsigned char>(m_shot[at + 3]));
    }

    std::string m_shot;
    uint32_t m_byteOrder = 0;
    uint32_t m_bytesPerLine = 0;
    size_t m_pixels = 0;
};

} // namespace zktest
