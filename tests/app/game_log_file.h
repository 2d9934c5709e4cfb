#pragma once
// The game log as the program has it: the application object opens
// "vmc_game.log" in the working folder, and the lines the wiring sends to
// the game log (the login's, the core's lost connections) reach that file
// while it is the current application. Tests of the wired client that read
// what the user reads make one of these once their game folder is the
// working folder.
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "tests/core/game_peer.h"
#include "tests/support/test_support.h"

namespace zktest {

class GameLogFile {
public:
    GameLogFile() { SSetCurrentApp(&m_app); }
    // The application's own destructor stops being the current one.
    GameLogFile(const GameLogFile&) = delete;
    GameLogFile& operator=(const GameLogFile&) = delete;

    // The complete lines written so far.
    std::vector<std::string> Lines() const { return CompleteLines(ReadFile(m_path)); }
    // The lines that start with `prefix`.
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : Lines())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    std::string Last() const
    {
        const std::vector<std::string> lines = Lines();
        return lines.empty() ? std::string() : lines.back();
    }

private:
    std::string m_path = (std::filesystem::current_path() / "vmc_game.log").string();
    SWinApplication m_app{SAppServices{}};
};

} // namespace zktest
