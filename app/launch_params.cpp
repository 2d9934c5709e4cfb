/*
 * Reads the launcher's command line into SLaunchParams, checks it, and answers the requests that
 * end the process early. SAnswerCommandLine derives the program name and calls SCheckLaunchArgs.
 * That function first fills the record through SParseLaunchArgs, then tests the first argument and
 * the field lengths. SAnswerCommandLine then prints the help text, the version from version.ini,
 * or the problem and usage. The other helpers validate ports, strip text for file names, find the
 * running program's folder through /proc/self/exe, and spawn the launcher from it.
 */
#include "app/launch_params.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ostream>

#include "config/cfg_startup.h"
#include "logic/login/login_request.h"

// environ is handed to posix_spawn so the launcher inherits this process's environment.
extern char** environ;

void SSplitServerAddress(const std::string& arg, std::string* host, std::string* port)
{
    const size_t colon = arg.find(':');
    const size_t blank = arg.find(' ');
    if (colon == std::string::npos) {
        *host = arg;
        *port = blank == std::string::npos ? arg : arg.substr(0, blank);
        return;
    }
    *host = arg.substr(0, colon);
    if (blank == std::string::npos || blank < colon)
        *port = arg.substr(colon + 1);
    else
        *port = arg.substr(colon + 1, blank - colon - 1);
}

int32_t SParseStartMode(const std::string& arg)
{
    // Only ASCII capitals are lowered, so "TINY" and "Web" match while other bytes stay as given.
    std::string lower = arg;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "tiny")
        return kStartTiny;
    if (lower == "web")
        return kStartWeb;
    return kStartNormal;
}

void SParseLaunchArgs(int argc, const char* const* argv, SLaunchParams* params)
{
    // Filling a default record and moving it in replaces every field of params, so nothing from an
    // earlier call survives. An index past argc or a null entry counts as absent.
    SLaunchParams p;
    auto arg = [&](int i) -> const char* { return i < argc && argv[i] != nullptr ? argv[i] : nullptr; };
    if (const char* a = arg(1))
        SSplitServerAddress(a, &p.host, &p.port);
    if (const char* a = arg(2))
        p.serverName = a;
    if (const char* a = arg(3))
        p.versionText = a;
    if (const char* a = arg(4))
        p.dumpName = a;
    if (const char* a = arg(5))
        p.account = a;
    if (const char* a = arg(6))
        p.password = a;
    if (const char* a = arg(7))
        p.downloadAddress = a;
    if (const char* a = arg(8))
        p.startMode = SParseStartMode(a);
    *params = std::move(p);
}

namespace {

bool AllDigits(const std::string& text)
{
    // Empty text is not a number, so an empty port fails here.
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// An IPv6 literal: bracketed ("[::1]:7000") or bare ("::1", "fe80::1"),
// which the address split would cut at its first colon. The login reaches
// IPv4 addresses and host names only.
bool LooksLikeIpv6(const std::string& address)
{
    if (!address.empty() && address[0] == '[')
        return true;
    size_t colons = 0;
    for (char c : address) {
        if (c == ':')
            ++colons;
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' ||
                   c == '%'))
            return false;
    }
    return colons >= 2;
}

std::string TooLong(const char* what, size_t length, size_t limit)
{
    // E.g. ("password", 300, 255) gives "the password is 300 bytes long; at most 255 fit".
    return std::string("the ") + what + " is " + std::to_string(length) + " bytes long; at most " +
           std::to_string(limit) + " fit";
}

// What is wrong with the server address argument `arg` (split into `host`
// and `port`); empty when it is absent or names a host and a port the
// login can use.
std::string ServerAddressProblem(const std::string& arg, const std::string& host, const std::string& port)
{
    if (arg.empty())
        return {};
    const std::string quoted = "the server address \"" + arg + "\"";
    if (LooksLikeIpv6(arg.substr(0, arg.find(' '))))
        return quoted + " is an IPv6 address; the client takes an IPv4 address or a host name, as HOST:PORT";
    // The checks run in this order and the first failure wins: ":7000" has no host, "host: 7000"
    // has an empty port because the blank ends it, "host:7x" is not a number, and "host:0" is out
    // of range.
    const size_t colon = arg.find(':');
    if (colon == std::string::npos)
        return quoted + " is not HOST:PORT";
    if (host.empty())
        return quoted + " has no host";
    if (port.empty())
        return quoted + " has no port";
    // The port reaches the scripts as a number: nothing else may pass.
    if (!AllDigits(port))
        return "the port \"" + port + "\" is not a number";
    if (SValidPort(port) == 0)
        return "the port " + port + " is outside 1 to 65535";
    return {};
}

} // namespace

SLaunchCheck SCheckLaunchArgs(int argc, const char* const* argv, SLaunchParams* params)
{
    SLaunchCheck check;
    SParseLaunchArgs(argc, argv, params);
    // Only the first argument can be an option; --help elsewhere is plain text. params is already
    // filled even when help, version or a problem is returned.
    const std::string first = argc > 1 && argv[1] != nullptr ? argv[1] : "";
    if (first == "--help") {
        check.request = ELaunchRequest::kHelp;
        return check;
    }
    if (first == "--version") {
        check.request = ELaunchRequest::kVersion;
        return check;
    }
    // kBad is set before the checks so each early return carries it; kStart is set only once every
    // check passes.
    check.request = ELaunchRequest::kBad;
    // No server address begins with a dash.
    if (first.size() > 1 && first[0] == '-') {
        check.problem = "unknown option " + first;
        return check;
    }
    const SLaunchParams& p = *params;
    check.problem = ServerAddressProblem(first, p.host, p.port);
    if (!check.problem.empty())
        return check;
    if (p.serverName.size() > kLaunchServerNameMax) {
        check.problem = TooLong("server name", p.serverName.size(), kLaunchServerNameMax);
        return check;
    }
    if (p.account.size() > kLoginAccountMax) {
        check.problem = TooLong("account", p.account.size(), kLoginAccountMax);
        return check;
    }
    if (p.password.size() > kLaunchPasswordMax) {
        check.problem = TooLong("password", p.password.size(), kLaunchPasswordMax);
        return check;
    }
    check.request = ELaunchRequest::kStart;
    // The client still starts: a UI may ask the player for what is missing.
    const bool noAddress = p.host.empty();
    const bool noAccount = p.account.empty();
    const char* missing = noAddress && noAccount ? "no server address and no account"
                          : noAddress            ? "no server address"
                          : noAccount            ? "no account"
                                                 : nullptr;
    if (missing != nullptr)
        check.note = std::string(missing) + " given: the login waits for the UI scripts to give " +
                     (noAddress && noAccount ? "them" : "one");
    return check;
}

std::string SLaunchUsage(const std::string& name)
{
    return "usage: " + name +
           " [HOST:PORT [SERVER-NAME [VERSION [DUMP-NAME [ACCOUNT [PASSWORD [DOWNLOAD-ADDRESS [START-MODE]]]]]]]]\n" +
           "       " + name + " --help | --version\n";
}

std::string SLaunchHelp(const std::string& name)
{
    return SLaunchUsage(name) +
           "Every argument may be left off, from the last one back; an empty one counts as left off.\n"
           "  HOST:PORT         the login server: an IPv4 address or a host name, and a port from 1 to 65535\n"
           "  SERVER-NAME       the server's name in the window title (at most " +
           std::to_string(kLaunchServerNameMax) +
           " bytes)\n"
           "  VERSION           the version text in the window title\n"
           "  DUMP-NAME         a part of the crash dump's and the error report's names\n"
           "  ACCOUNT           the account to log in with (at most " +
           std::to_string(kLoginAccountMax) +
           " bytes)\n"
           "  PASSWORD          its password (at most " +
           std::to_string(kLaunchPasswordMax) +
           " bytes)\n"
           "  DOWNLOAD-ADDRESS  where newer packs are downloaded from (none when left off)\n"
           "  START-MODE        normal (the default), tiny or web\n"
           "Without a server address or an account the client starts and the login waits for the UI scripts.\n";
}

int SAnswerCommandLine(int argc, const char* const* argv, const std::string& programFolder, SLaunchParams* params,
                       std::ostream& out, std::ostream& err)
{
    // Only the part after the last '/' names the program in messages, with a fixed fallback when
    // argv[0] is missing or ends in '/'.
    std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (const size_t slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.empty())
        name = "zkclient";
    const SLaunchCheck check = SCheckLaunchArgs(argc, argv, params);
    switch (check.request) {
    case ELaunchRequest::kStart:
        if (!check.note.empty())
            err << name << ": " << check.note << "; " << name << " --help lists the arguments\n";
        // -1 tells the caller to go on starting; the note is only a warning on err.
        return -1;
    case ELaunchRequest::kHelp:
        out << SLaunchHelp(name);
        return 0;
    case ELaunchRequest::kVersion: {
        // The numbers the client sends at login, from the program's folder
        // (the start makes it the working folder).
        const std::string path = programFolder + "/version.ini";
        // The file must be readable before SReadLogicVersion is called; the version then prints as
        // four dot-separated numbers.
        if (programFolder.empty() || ::access(path.c_str(), R_OK) != 0) {
            err << name << ": no version: " << path << " cannot be read\n";
            return kExitStartFailed;
        }
        SReadLogicVersion(path.c_str());
        const SLogicVersion& v = SGetLogicVersion();
        out << name << ' ' << v.major << '.' << v.minor << '.' << v.revision << '.' << v.build << '\n';
        return 0;
    }
    case ELaunchRequest::kBad:
        break;
    }
    err << name << ": " << check.problem << '\n' << SLaunchUsage(name);
    return kExitBadCommandLine;
}

uint32_t SValidPort(const std::string& port)
{
    if (!AllDigits(port))
        return 0;
    // Leading zeros are skipped before the length test, so "07000" gives 7000 while "0" and "000"
    // give 0. At most five digits are accumulated, so the value cannot overflow; "65536" passes
    // the length test and fails the final bound.
    const size_t first = port.find_first_not_of('0');
    // Past five digits (after leading zeros) the number is above 65535.
    if (first == std::string::npos || port.size() - first > 5)
        return 0;
    uint32_t value = 0;
    for (size_t i = first; i < port.size(); ++i)
        value = value * 10 + static_cast<uint32_t>(port[i] - '0');
    return value <= 65535 ? value : 0;
}

std::string SSafeNamePart(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // E.g. "my dump/1.0" becomes "mydump10"; text with no kept bytes gives an empty string.
    for (char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '_' || c == '-';
        if (keep)
            out.push_back(c);
    }
    return out;
}

std::string SProgramFolder()
{
    char path[PATH_MAX];
    // readlink does not terminate the buffer and truncates without saying so. A result that fills
    // the buffer therefore counts as unknown, and the string is built from n bytes.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path - 1)
        return {};
    std::string p(path, static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return {};
    // E.g. "/opt/game/client" gives "/opt/game"; a program at the root gives "/".
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

bool SStartLauncherIn(const std::string& folder)
{
    if (folder.empty())
        return false;
    // A '/' is added only when the folder lacks one, so "/opt/" and "/opt" give the same path.
    const std::string path = (folder.back() == '/' ? folder : folder + "/") + kLauncherName;
    struct stat st;
    // stat follows links, so a link to an executable regular file passes. A directory or a file
    // without execute permission is refused before spawning.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0)
        return false;
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    // No file actions or attributes are given, so the child keeps this process's working
    // directory.
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // Not waited for: the client ends right after, and the launcher goes on
    // as a child of the system.
    return true;
}
