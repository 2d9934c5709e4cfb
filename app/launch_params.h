#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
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

// The process's exit statuses besides 0: a start that failed (the
// settings, the window or a start-up stage could not do its part), and a
// command line the client cannot start with.
inline constexpr int kExitStartFailed = 1;
inline constexpr int kExitBadCommandLine = 2;
// The longest password and server name taken (bytes); the account's limit
// is the login request's (kLoginAccountMax).
inline constexpr size_t kLaunchPasswordMax = 255;
inline constexpr size_t kLaunchServerNameMax = 255;

// What the command line asks for.
enum class ELaunchRequest {
    kStart,     // a command line to start with (in the record)
    kHelp,      // --help
    kVersion,   // --version
    kBad,       // a command line the client cannot start with
};
struct SLaunchCheck {
    ELaunchRequest request = ELaunchRequest::kStart;
    std::string problem;   // kBad: what is wrong, one line without its end
    // kStart without a server address or an account: what the client does
    // then, one line without its end; empty otherwise.
    std::string note;
};
// Reads the command line into `params` (as SParseLaunchArgs) and checks
// it. Every argument may be left off (an empty one counts as left off);
// refused are an option other than --help and --version, a server address
// that is not HOST:PORT (an IPv6 address, no host, no port), a port that is
// not a whole number from 1 to 65535 (leading zeros are allowed), an
// account, password or server name longer than its field. A start without
// a server address or an account gets a note: the login then waits for
// the UI scripts.
SLaunchCheck SCheckLaunchArgs(int argc, const char* const* argv, SLaunchParams* params);

// The usage text (two lines, each ending in '\n') for the program `name`.
std::string SLaunchUsage(const std::string& name);
// The usage and what each argument is (--help), each line ending in '\n'.
std::string SLaunchHelp(const std::string& name);

// Answers a command line that ends the process before the application
// starts: --help (the help text on `out`, 0), --version (the client's version
// numbers from "version.ini" in `programFolder` on `out`, 0; without that
// file a line on `err`, kExitStartFailed) and a bad command line (what is
// wrong and the usage on `err`, kExitBadCommandLine). -1 for a command line
// to start with, which is then in `params`; its note, when it has one, goes
// to `err` first.
int SAnswerCommandLine(int argc, const char* const* argv, const std::string& programFolder, SLaunchParams* params,
                       std::ostream& out, std::ostream& err);

// Splits the server address argument into host and port: the host runs to
// the first ':' (the whole text without one); the port is what follows that
// ':' up to the first blank after it (to the end when there is none after
// it); without a ':' the port is the text before the first blank.
void SSplitServerAddress(const std::string& arg, std::string* host, std::string* port);

// "normal"/"tiny"/"web" in any letter case; anything else is normal.
int32_t SParseStartMode(const std::string& arg);

// The port as a number when it is plain decimal digits (leading zeros
// allowed) naming 1 to 65535; 0 otherwise.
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
