#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"

// The client program exports the AES functions by name and no other
// function of its own. The program is built beside the tests
// (<build>/app/zkclient next to <build>/tests/).
namespace {

std::string ProgramPath()
{
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    std::string dir(self, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));          // <build>/tests
    return dir.substr(0, dir.rfind('/')) + "/app/zkclient";
}

TEST(AesExports, TheProgramExportsExactlyTheThreeFunctions)
{
    const std::string program = ProgramPath();
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    zktest::CommandResult r = zktest::RunCommand({"/usr/bin/nm", "-D", "--defined-only", program});
    ASSERT_EQ(r.exitCode, 0);
    // Functions defined in the program's dynamic symbol table ("T"); the
    // weak ("W") and data entries are template copies and the runtime's.
    std::set<std::string> functions;
    std::istringstream lines(r.out);
    std::string address, type, name;
    while (lines >> address >> type >> name) {
        if (type == "T" && name.rfind("__", 0) != 0)
            functions.insert(name);
    }
    // main is exported only because a system library (the sound server's
    // client library) refers to it by name.
    functions.erase("main");
    EXPECT_EQ(functions, (std::set<std::string>{"decrypt_aes_ecb", "encrypt_aes_ecb", "set_aes_key_128"}));
}

} // namespace
