#include "app/launch_params.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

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
