#include "app/launch_params.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ostream>

#include "config/cfg_startup.h"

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
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string TooLong(const char* what, size_t length, size_t limit)
{
    return std::string("the ") + what + " is " + std::to_string(length) + " bytes long; at most " +
           std::to_string(limit) + " fit";
}

} // namespace

SLaunchCheck SCheckLaunchArgs(int argc, const char* const* argv, SLaunchParams* params)
{
    SLaunchCheck check;
    SParseLaunchArgs(argc, argv, params);
    const int given = argc > 1 ? argc - 1 : 0;
    if (given == 0) {
        check.request = ELaunchRequest::kBad;
        check.problem = "no arguments";
        return check;
    }
    const std::string first = argv[1] != nullptr ? argv[1] : "";
    if (first == "--help") {
        check.request = ELaunchRequest::kHelp;
        return check;
    }
    if (first == "--version") {
        check.request = ELaunchRequest::kVersion;
        return check;
    }
    check.request = ELaunchRequest::kBad;
    // No server address begins with a dash.
    if (first.size() > 1 && first[0] == '-') {
        check.problem = "unknown option " + first;
        return check;
    }
    if (given < kLaunchArgsNeeded) {
        check.problem = "too few arguments: " + std::to_string(given) + " given, " +
                        std::to_string(kLaunchArgsNeeded) + " needed";
        return check;
    }
    const SLaunchParams& p = *params;
    if (p.host.empty() || first.find(':') == std::string::npos) {
        check.problem = "the server address \"" + first + "\" is not HOST:PORT";
        return check;
    }
    if (!AllDigits(p.port)) {
        check.problem = "the port \"" + p.port + "\" is not a number";
        return check;
    }
    if (SValidPort(p.port) == 0) {
        check.problem = "the port " + p.port + " is outside 1 to 65535";
        return check;
    }
    if (p.serverName.size() > kLaunchServerNameMax) {
        check.problem = TooLong("server name", p.serverName.size(), kLaunchServerNameMax);
        return check;
    }
    if (p.account.size() > kLaunchAccountMax) {
        check.problem = TooLong("account", p.account.size(), kLaunchAccountMax);
        return check;
    }
    if (p.password.size() > kLaunchPasswordMax) {
        check.problem = TooLong("password", p.password.size(), kLaunchPasswordMax);
        return check;
    }
    check.request = ELaunchRequest::kStart;
    return check;
}

std::string SLaunchUsage(const std::string& name)
{
    return "usage: " + name +
           " HOST:PORT SERVER-NAME VERSION DUMP-NAME ACCOUNT PASSWORD [DOWNLOAD-ADDRESS [START-MODE]]\n" +
           "       " + name + " --help | --version\n";
}

int SAnswerCommandLine(int argc, const char* const* argv, const std::string& programFolder, SLaunchParams* params,
                       std::ostream& out, std::ostream& err)
{
    std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (const size_t slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.empty())
        name = "zkclient";
    const SLaunchCheck check = SCheckLaunchArgs(argc, argv, params);
    switch (check.request) {
    case ELaunchRequest::kStart:
        return -1;
    case ELaunchRequest::kHelp:
        out << SLaunchUsage(name);
        return 0;
    case ELaunchRequest::kVersion: {
        // The numbers the client sends at login, from the program's folder
        // (the start makes it the working folder).
        const std::string path = programFolder + "/version.ini";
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
    if (port.empty() || port.size() > 5)
        return 0;
    uint32_t value = 0;
    for (char c : port) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value >= 1 && value <= 65535 ? value : 0;
}

std::string SSafeNamePart(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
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
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path - 1)
        return {};
    std::string p(path, static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

bool SStartLauncherIn(const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::string path = (folder.back() == '/' ? folder : folder + "/") + kLauncherName;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0)
        return false;
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // Not waited for: the client ends right after, and the launcher goes on
    // as a child of the system.
    return true;
}
