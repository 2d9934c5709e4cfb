#pragma once
// A local stand-in of the operator's activity-code endpoint
// (tools/activity_code_server.py): it records each request line with its
// agent text and answers as its mode says.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/servers.h"
#include "tests/support/test_support.h"

namespace socialtest {

class ActivityServer {
public:
    ActivityServer(const std::string& mode, const std::vector<std::string>& parts)
    {
        std::vector<std::string> argv{zktest::PythonPath(), zktest::SourceDir() + "/tools/activity_code_server.py",
                                      "--record", Record(), mode};
        argv.insert(argv.end(), parts.begin(), parts.end());
        ok = process.Start(argv, true, &error) && process.WaitAccepting(process.Port(), &error);
    }
    std::string Record() const { return dir / "requests"; }
    std::string Requests() const
    {
        return std::filesystem::exists(Record()) ? zktest::ReadFile(Record()) : std::string();
    }

    zktest::TempDir dir;
    zktest::ServerProcess process;
    bool ok = false;
    std::string error;
};

} // namespace socialtest
