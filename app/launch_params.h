#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The launch record: what the launcher passes on the command line, plus the
// login extras that a web launch would fill (this client never does; the
// start-up scripts receive their initial values).
//
// Command line, every argument optional, later ones ignored:
//   1 host:port   2 server name   3 version text   4 dump name
//   5 account     6 password      7 download address   8 start mode
// Texts are kept as the bytes given (the system's 8-bit code page).

enum StartMode : int32_t {
    kStartNormal = 0,
    kStartTiny = 1,
    kStartWeb = 2,
};

struct SLaunchParams {
    std::string host;
    std::string port;
    std::string serverName;
    std::string account;
    std::string password;
    std::string dumpName;
    std::string versionText;
    std::string downloadAddress;   // empty: no download address
    int32_t startMode = kStartNormal;
    int32_t isAdult = -1;
    uint32_t gameId = 0;
    uint32_t verifyType = 0;
    std::string userId;            // at most 255 bytes
    std::string serverId;          // at most 255 bytes
    uint32_t timeStamp = 0;
    std::string sign;              // at most 255 bytes

    bool HasDownloadAddress() const { return !downloadAddress.empty(); }
};

// Fills `params` from argv[1..] (argv[0] is the program). Absent arguments
// keep the initial values.
void SParseLaunchArgs(int argc, const char* const* argv, SLaunchParams* params);

// Splits the server address argument into host and port: the host runs to
// the first ':' (the whole text without one); the port is what follows that
// ':' up to the first blank after it (to the end when there is none after
// it); without a ':' the port is the text before the first blank.
void SSplitServerAddress(const std::string& arg, std::string* host, std::string* port);

// "normal"/"tiny"/"web" in any letter case; anything else is normal.
int32_t SParseStartMode(const std::string& arg);

// The port as a number when it is plain decimal digits naming 1 to 65535;
// 0 otherwise.
uint32_t SValidPort(const std::string& port);

// `text` with every byte outside [A-Za-z0-9_-] dropped, for file names built
// from command-line text (dump and report names).
std::string SSafeNamePart(const std::string& text);

// The launcher's file name, looked up in the program's folder.
inline constexpr const char* kLauncherName = "VEVevuruvo.exe";

// The folder of the running program (no trailing '/'), empty when unknown.
std::string SProgramFolder();

// Starts `folder`/VEVevuruvo.exe with that path as its only argument (an
// argument vector: no shell, no search path, no working-directory lookup),
// in the current environment and working directory, without waiting for it.
// False when the folder is empty, the file is not an executable regular file
// or the process cannot be started.
bool SStartLauncherIn(const std::string& folder);
