#include "login/login_mgr.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>

#include <openssl/crypto.h>

#include "config/cfg_startup.h"
#include "control/main_ui.h"
#include "core/client_interface.h"
#include "core/net_client.h"
#include "login/aes_ecb.h"
#include "login/login_env.h"
#include "login/login_internal.h"
#include "login/login_request.h"
#include "login/login_scene.h"
#include "pak/ini_file.h"
#include "sys/clock.h"

using login_detail::FireEvent;

namespace {

SLoginHostHooks g_hostHooks;

int32_t StartMode() { return SGetLoginStartMode(); }

void GameLogLine(const char* line)
{
    if (g_hostHooks.gameLog != nullptr)
        g_hostHooks.gameLog(line);
}

void WipeString(std::string& s)
{
    if (!s.empty())
        OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

uint32_t WallSecond() { return static_cast<uint32_t>(plat::UnixTime()); }

// ---------------------------------------------------------------- resolver

// How long the default resolver waits for an answer before it gives up on
// this try (the name lookup goes on alone and its answer is dropped).
constexpr uint32_t kResolveWaitMs = 3000;

struct ResolveState {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    int32_t error = 0;
    std::string dotted;
};

int32_t ResolveBounded(const std::string& host, std::string* dotted)
{
    in_addr probe{};
    if (inet_pton(AF_INET, host.c_str(), &probe) == 1) {
        *dotted = host;
        return 0;
    }
    auto state = std::make_shared<ResolveState>();
    try {
        std::thread([state, host] {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* list = nullptr;
            int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
            std::string text;
            if (rc == 0) {
                rc = EAI_NONAME;
                for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
                    if (a->ai_family != AF_INET)
                        continue;
                    char buf[INET_ADDRSTRLEN] = {};
                    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
                    if (inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf) != nullptr) {
                        text = buf;
                        rc = 0;
                        break;
                    }
                }
                freeaddrinfo(list);
            }
            std::lock_guard<std::mutex> hold(state->m);
            state->error = rc;
            state->dotted = std::move(text);
            state->done = true;
            state->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return EAI_SYSTEM;
    }
    std::unique_lock<std::mutex> hold(state->m);
    if (!state->cv.wait_for(hold, std::chrono::milliseconds(kResolveWaitMs), [&] { return state->done; }))
        return EAI_AGAIN;
    if (state->error == 0)
        *dotted = state->dotted;
    return state->error;
}

IConnection* ConnectDefault(const std::string& address, uint16_t port)
{
    IClient* client = SGetNetClient();
    return client != nullptr ? client->Connect(address.c_str(), port, 0) : nullptr;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// One login attempt: everything its worker reads and writes. The inputs are
// written before the worker starts and never after; the worker hands its
// connection back through pendingConn as its last act.
struct SLoginAttempt {
    std::string connectHost;
    uint16_t connectPort = 0;
    std::string account;
    std::string password;
    int32_t plainPassword = 0;
    int32_t pwdEncodeMode = 0;
    int32_t loginTypeFlag = 0;
    std::string extraText1, extraText2, extraText3;
    int32_t extraValue = 0;
    int32_t extraByte = 0;
    std::string switchToken;
    int32_t versions[4] = {};
    uint8_t mac[6] = {};
    bool haveFacts = false;
    SLoginMachineFacts facts;
    uint8_t startModeByte = 0;
    int32_t svrAd = 0;
    SLoginNetOps ops;
    std::shared_ptr<SLoginDnsReport> dns;

    // When the attempt began: the wall-clock second its time-out counts
    // from and the millisecond time its first connect waits a second from.
    uint32_t startSecond = 0;
    uint32_t startTick = 0;

    std::atomic<uint32_t> timeoutSec{0};
    std::atomic<IConnection*> pendingConn{nullptr};

    std::mutex m;
    std::condition_variable cv;
    bool finished = false;    // the worker has ended
    bool abandoned = false;   // nobody waits for it any more: it closes what it made
    // Game log lines of failed connects (the first, then every tenth retry,
    // and the give-up), written by the poll; guarded by m.
    std::vector<std::string> reports;
    std::string lastReason;   // of the last failed try; guarded by m

    ~SLoginAttempt() { WipeString(password); }

    bool Stopped() const { return timeoutSec.load() == 0; }
};

namespace {

// Builds and sends the login request on a connected connection.
bool SendLoginRequest(SLoginAttempt& a, IConnection* conn)
{
    SLoginRequestFields f;
    f.account = a.account.c_str();
    f.password = a.password.c_str();
    f.plainPassword = a.plainPassword;
    f.pwdEncodeMode = a.pwdEncodeMode;
    f.loginTypeFlag = a.loginTypeFlag;
    std::memcpy(f.versions, a.versions, sizeof f.versions);
    std::memcpy(f.mac, a.mac, sizeof f.mac);
    f.fingerprint = a.haveFacts ? &a.facts : nullptr;
    f.startModeByte = a.startModeByte;
    f.extraText1 = a.extraText1.c_str();
    f.extraText2 = a.extraText2.c_str();
    f.extraValue = a.extraValue;
    f.extraText3 = a.extraText3.c_str();
    f.extraByte = a.extraByte;
    f.svrAd = a.svrAd;
    f.switchToken = a.switchToken.c_str();
    uint8_t request[kLoginRequestBytes];
    SBuildLoginRequest(f, request);
    const bool sent = conn->Send(request, kLoginRequestBytes) != 0;
    OPENSSL_cleanse(request, sizeof request);
    return sent;
}

void NoteDnsFailure(SLoginDnsReport& dns, int32_t error)
{
    const uint32_t now = WallSecond();
    if (error != dns.lastError.load() && now - dns.lastReport.load() > SClientLoginMgr::kDnsReportIntervalSec) {
        dns.lastError.store(error);
        dns.lastReport.store(now);
        dns.pending.store(1);
    }
}

// Why a try made no connection, as the user reads it.
std::string ConnectFailureReason(int32_t resolveError, bool madeConnection)
{
    if (resolveError != 0)
        return std::string("the host name could not be resolved: ") + gai_strerror(resolveError);
    if (madeConnection)
        return "the connection closed before the login request went out";
    const int error = SNetLastConnectError();
    return error != 0 ? SNetConnectErrorText(error) : "no connection was made";
}

// A failed try: the first one and then every tenth retry go to the game log
// (through the poll), with the address and the reason.
void NoteConnectFailure(SLoginAttempt& a, uint32_t failures, std::string reason)
{
    std::lock_guard<std::mutex> hold(a.m);
    if ((failures - 1) % SClientLoginMgr::kConnectReportEvery == 0) {
        a.reports.push_back("Login: no connection to " + SNetLogAddress(a.connectHost, a.connectPort) + ": " +
                            reason + "; try " + std::to_string(failures) + ", trying again every second");
    }
    a.lastReason = std::move(reason);
}

// The worker: one connect a second until one has sent the login request or
// the time-out ends it. The time-out is checked between every two steps, so
// an attempt told to stop ends after the step it is in.
void RunWorker(const std::shared_ptr<SLoginAttempt>& ap)
{
    SLoginAttempt& a = *ap;
    const uint32_t s0 = a.startSecond;
    uint32_t last = a.startTick;
    IConnection* made = nullptr;
    uint32_t failures = 0;
    while (WallSecond() - s0 < a.timeoutSec.load()) {
        if (plat::TicksSince(plat::TickCount(), last) > SClientLoginMgr::kConnectIntervalMs) {
            std::string address;
            const int32_t error = a.ops.resolve ? a.ops.resolve(a.connectHost, &address) : EAI_FAIL;
            if (error != 0) {
                NoteDnsFailure(*a.dns, error);
                address = a.connectHost;
            }
            if (a.Stopped())
                break;
            IConnection* conn = a.ops.connect ? a.ops.connect(address, a.connectPort) : nullptr;
            if (conn != nullptr) {
                if (!a.Stopped() && conn->IsConnected() != 0 && SendLoginRequest(a, conn)) {
                    made = conn;
                    break;
                }
                conn->Close();
            }
            if (!a.Stopped())
                NoteConnectFailure(a, ++failures, ConnectFailureReason(error, conn != nullptr));
            last = plat::TickCount();
        }
        std::unique_lock<std::mutex> hold(a.m);
        a.cv.wait_for(hold, std::chrono::milliseconds(1), [&] { return a.Stopped(); });
    }
    // The request is built and sent (or the attempt gave up): the worker's
    // copy of the password is not needed any more. Wiped before the
    // hand-over, so the poll that takes the connection sees it gone.
    WipeString(a.password);
    std::lock_guard<std::mutex> hold(a.m);
    if (made != nullptr) {
        if (a.abandoned)
            made->Close();
        else
            a.pendingConn.store(made);
    } else if (!a.Stopped()) {
        // The time-out ended it: said once, with the last reason.
        a.reports.push_back("Login: gave up connecting to " + SNetLogAddress(a.connectHost, a.connectPort) +
                            " after " + std::to_string(a.timeoutSec.load()) + " seconds (" +
                            std::to_string(failures) + " tries" +
                            (a.lastReason.empty() ? std::string() : ", last: " + a.lastReason) + ")");
    }
    a.finished = true;
    a.cv.notify_all();
}

// Waits up to `ms` for the worker of `a` to end.
bool WaitFinished(SLoginAttempt& a, uint32_t ms, bool abandonOnTimeout)
{
    std::unique_lock<std::mutex> hold(a.m);
    const bool done = a.cv.wait_for(hold, std::chrono::milliseconds(ms), [&] { return a.finished; });
    if (!done && abandonOnTimeout)
        a.abandoned = true;
    return done;
}

// At the end of the module a left worker may still sit in a connect; the
// network client's connect time-out bounds that.
constexpr uint32_t kFinalWaitMs = kNetDefaultConnectTimeoutMs + kResolveWaitMs + 1000;

} // namespace

// ---------------------------------------------------------------- free functions

SLoginNetOps SDefaultLoginNetOps()
{
    SLoginNetOps ops;
    ops.resolve = ResolveBounded;
    ops.connect = ConnectDefault;
    return ops;
}

void SSetLoginHostHooks(const SLoginHostHooks& hooks) { g_hostHooks = hooks; }
const SLoginHostHooks& SGetLoginHostHooks() { return g_hostHooks; }

void SReadLoginKey(const char* path, uint8_t key[16])
{
    std::memcpy(key, kDefaultLoginKey, 16);
    SIniFile ini;
    if (!ini.Load(path))
        return;
    char text[64] = {};
    if (!ini.GetString(kLoginKeySection, kLoginKeyName, text, sizeof text))
        return;
    uint8_t parsed[16] = {};
    bool good = std::strlen(text) == 32;
    for (int i = 0; good && i < 16; ++i) {
        const int hi = HexDigit(text[2 * i]);
        const int lo = HexDigit(text[2 * i + 1]);
        good = hi >= 0 && lo >= 0;
        if (good)
            parsed[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    if (good)
        std::memcpy(key, parsed, 16);
    else
        GameLogLine("Login key setting is not 32 hex digits; the built-in key is used");
    OPENSSL_cleanse(text, sizeof text);
    OPENSSL_cleanse(parsed, sizeof parsed);
}

SClientLoginMgr* SGetClientLoginMgr()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr)
        return nullptr;
    return dynamic_cast<SClientLoginMgr*>(core->GetModules().GetModule(EClientModule::LoginMgr));
}

std::unique_ptr<IClientLogicModule> SMakeClientLoginMgr() { return std::make_unique<SClientLoginMgr>(); }

// ---------------------------------------------------------------- module

SClientLoginMgr::SClientLoginMgr()
    : dns(std::make_shared<SLoginDnsReport>()), scene(std::make_unique<SLoginScene>()),
      netOps(SDefaultLoginNetOps())
{
}

SClientLoginMgr::~SClientLoginMgr()
{
    StopAttempt();
    ReapLeftWorkers(kFinalWaitMs);
    WipePassword();
}

bool SClientLoginMgr::Init()
{
    state = 0;
    StopAttempt();
    host.clear();
    account.clear();
    WipePassword();
    extraText1.clear();
    extraText2.clear();
    extraText3.clear();
    switchToken.clear();
    switchHost.clear();
    switchPort = 0;
    pwdEncodeMode = 0;
    roleSelection = 1;
    extraValue2 = -1;
    canCreateRole = 1;
    roleCount = 0;
    for (SClientRoleInfo& r : roles)
        r = SClientRoleInfo{};

    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return false;
    const int top = env->GetTop();
    const bool published = env->PushUserType({static_cast<void*>(this), "SClientLoginMgr"}) &&
                           env->SetGlobal("LoginMgr");
    env->SetTop(top);
    if (!published)
        return false;

    scene->Deactivate();

    uint8_t key[16];
    SReadLoginKey(kLoginSettingsPath, key);
    if (set_aes_key_128(key) != 1)
        GameLogLine("Login key could not be installed");
    OPENSSL_cleanse(key, sizeof key);

    if (!pollRegistered) {
        if (SClientCore* core = SGetClientCore())
            pollRegistered = core->GetScheduler().Register(kPollGroup, &SClientLoginMgr::PollThunk, this) != 0;
    }
    return true;
}

void SClientLoginMgr::Shutdown()
{
    StopAttempt();
    // The network client outlives the modules: a worker still in a connect
    // ends before it is gone.
    ReapLeftWorkers(kFinalWaitMs);
    state = 0;
}

void SClientLoginMgr::PollThunk(void* self) { static_cast<SClientLoginMgr*>(self)->PollStep(); }

uint32_t SClientLoginMgr::GetTimeoutSec() const
{
    return attempt ? attempt->timeoutSec.load() : timeoutSec;
}

bool SClientLoginMgr::AttemptHoldsPassword() const { return attempt && !attempt->password.empty(); }

int32_t SClientLoginMgr::GetLeftWorkerCount()
{
    ReapLeftWorkers(0);
    return static_cast<int32_t>(leftWorkers.size());
}

void SClientLoginMgr::ReapLeftWorkers(uint32_t waitMs)
{
    for (auto it = leftWorkers.begin(); it != leftWorkers.end();) {
        if (WaitFinished(*it->second, waitMs, false)) {
            it->first.join();
            it = leftWorkers.erase(it);
        } else {
            ++it;
        }
    }
    // Only at the very end: what still hangs is left to end on its own; it
    // holds nothing of the module.
    if (waitMs >= kFinalWaitMs) {
        for (auto& left : leftWorkers)
            left.first.detach();
        leftWorkers.clear();
    }
}

void SClientLoginMgr::StopAttempt()
{
    timeoutSec = 0;
    if (attempt) {
        SLoginAttempt& a = *attempt;
        a.timeoutSec.store(0);
        {
            std::lock_guard<std::mutex> hold(a.m);
            a.cv.notify_all();
        }
        if (worker.joinable()) {
            if (WaitFinished(a, stopWaitMs, true)) {
                worker.join();
            } else {
                leftWorkers.emplace_back(std::move(worker), attempt);
                worker = std::thread();
            }
        }
        if (IConnection* conn = a.pendingConn.exchange(nullptr))
            conn->Close();
        attempt.reset();
    }
    ReapLeftWorkers(0);
}

void SClientLoginMgr::StartWorker()
{
    auto a = std::make_shared<SLoginAttempt>();
    const bool useSwitch = !switchToken.empty();
    a->connectHost = useSwitch ? switchHost : host;
    // Both ports were checked to lie in 1 to 65535 when they were stored.
    a->connectPort = static_cast<uint16_t>(useSwitch ? switchPort : port);
    a->account = account;
    a->password = password;
    a->plainPassword = plainPassword;
    a->pwdEncodeMode = pwdEncodeMode;
    a->loginTypeFlag = loginTypeFlag;
    a->extraText1 = extraText1;
    a->extraText2 = extraText2;
    a->extraText3 = extraText3;
    a->extraValue = extraValue;
    a->extraByte = extraByte;
    a->switchToken = switchToken;
    const SLogicVersion& v = SGetLogicVersion();
    a->versions[0] = v.major;
    a->versions[1] = v.minor;
    a->versions[2] = v.revision;
    a->versions[3] = v.build;
    a->haveFacts = SGatherLoginMachineFacts(&a->facts, a->mac);
    a->startModeByte = SLoginStartModeByte(StartMode());
    a->svrAd = g_hostHooks.svrAd != nullptr ? g_hostHooks.svrAd() : 0;
    a->ops = netOps;
    a->dns = dns;
    a->timeoutSec.store(timeoutSec);
    a->startSecond = WallSecond();
    a->startTick = plat::TickCount();
    attempt = a;
    try {
        worker = std::thread([a] { RunWorker(a); });
    } catch (const std::system_error&) {
        // No thread: the attempt stays in state 1 like one whose time ran out.
        attempt.reset();
    }
}

void SClientLoginMgr::SetPassword(const char* text)
{
    WipePassword();
    password = text != nullptr ? text : "";
}

void SClientLoginMgr::WipePassword() { WipeString(password); }

void SClientLoginMgr::ArmScene() { scene->Arm(); }

namespace {

// Why a login to `port` with `fields` cannot be the one asked for; empty
// when it can. Names the port's value and a text's length, never a text.
std::string LoginFault(int32_t port, const SLoginRequestFields& fields)
{
    if (!SIsLoginPort(port))
        return "port " + std::to_string(port) + " is outside 1 to 65535";
    const SLoginFieldOverflow over = SFindLoginFieldOverflow(fields);
    if (over.field == nullptr)
        return {};
    return std::string("the ") + over.field + " does not fit its field (" + std::to_string(over.length) +
           " bytes, at most " + std::to_string(over.limit) + ")";
}

} // namespace

int32_t SClientLoginMgr::StartLogin(const char* hostArg, int32_t portArg, const char* accountArg,
                                    const char* passwordArg, int32_t timeout, int32_t type, const char* text1,
                                    const char* text2, int32_t value1, const char* text3, int32_t value2,
                                    int32_t value3)
{
    // A cut port or text would log in somewhere else or as someone else:
    // nothing is sent, and a running attempt goes on.
    SLoginRequestFields check;
    check.account = accountArg;
    check.password = passwordArg;
    check.plainPassword = type == 1 ? 1 : 0;
    check.pwdEncodeMode = pwdEncodeMode;
    check.extraText1 = text1;
    check.extraText2 = text2;
    check.extraText3 = text3;
    if (const std::string fault = LoginFault(portArg, check); !fault.empty()) {
        GameLogLine(("Login refused: " + fault).c_str());
        return 0;
    }

    // A running attempt ends first; a leftover worker or connection is
    // released in any state.
    StopAttempt();

    state = 1;
    // The caller's text stays as it is: the account is lower-cased in our copy.
    std::string lowered = accountArg != nullptr ? accountArg : "";
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    host = hostArg != nullptr ? hostArg : "";
    port = portArg;
    account = std::move(lowered);
    SetPassword(passwordArg);
    timeoutSec = static_cast<uint32_t>(timeout);
    plainPassword = type == 1 ? 1 : 0;
    loginTypeFlag = type == 2 ? 1 : 0;
    extraText1 = text1 != nullptr ? text1 : "";
    extraText2 = text2 != nullptr ? text2 : "";
    extraValue = value1;
    extraText3 = text3 != nullptr ? text3 : "";
    extraByte = value2;
    extraValue2 = value3;
    switchToken.clear();
    roleSelection = 1;
    enterTime = 0;
    enterDelayStart = 0;
    enterExc = 0;
    StartWorker();
    ArmScene();
    return 1;
}

void SClientLoginMgr::StartSwitchLogin(const char* hostArg, int32_t portArg, const char* token,
                                       int32_t roleSel)
{
    // The server's address and token as they came: a port of 0 or a token
    // the request would cut cannot reach the new server, so the player goes
    // back to the login screen as after a dropped connection.
    SLoginRequestFields check;
    check.switchToken = token;
    if (const std::string fault = LoginFault(portArg, check); !fault.empty()) {
        GameLogLine(("Server switch refused: " + fault).c_str());
        resumeMode = kLoginModeLoginScreen;
        Reset();
        FireEvent("OnCoreEvent", "Disconnect", {0});
        return;
    }

    // A running attempt ends first; a leftover worker or connection is
    // released in any state.
    StopAttempt();

    state = 1;
    switchHost = hostArg != nullptr ? hostArg : "";
    switchPort = portArg;
    switchToken = token != nullptr ? token : "";
    roleSelection = roleSel;
    timeoutSec = kNoTimeout;
    StartWorker();
    // The player control shows its loading screen until the new server
    // has had time to answer.
    if (g_hostHooks.showLoadEffect != nullptr)
        g_hostHooks.showLoadEffect();
    if (g_hostHooks.setStopLoadTime != nullptr)
        g_hostHooks.setStopLoadTime(plat::TickCount() + kSwitchLoadMs);
    if (roleSelection != 0) {
        scene->ShowStartBackScence();
        ArmScene();
    }
}

void SClientLoginMgr::CancelLogin()
{
    StopAttempt();
    state = 0;
}

void SClientLoginMgr::BeginEnterGame()
{
    state = 8;
    enterDelayStart = plat::TickCount();
}

void SClientLoginMgr::PollStep()
{
    if (state == 1) {
        IConnection* conn = attempt ? attempt->pendingConn.exchange(nullptr) : nullptr;
        ReportConnectFailures();
        if (conn != nullptr) {
            // A server that takes the connection and never answers keeps the
            // login here (state 2): the line says where it waits.
            GameLogLine(("Login: connected to " + SNetLogAddress(attempt->connectHost, attempt->connectPort) +
                         " and sent the login request; waiting for the server's answer")
                            .c_str());
            SSetServerConnection(conn);
            // The switch login is used up once its request went out.
            switchToken.clear();
            switchHost.clear();
            switchPort = 0;
            resumeMode = 0;
            state = 2;
        } else if (dns->pending.load() != 0) {
            const std::string& shown = !switchToken.empty() ? switchHost : host;
            GameLogLine(("DNSFailed:Host " + shown + " Error:" + std::to_string(dns->lastError.load())).c_str());
            dns->pending.store(0);
        }
    } else if (state == 8) {
        const uint32_t now = plat::TickCount();
        if (plat::TicksSince(now, enterDelayStart) > kEnterDelayMs) {
            state = kLoginStateInGame;
            enterTime = now;
            enterDelayStart = 0;
            if (scene->IsActive()) {
                scene->Leave();
                scene->HideModels();
                scene->Deactivate();
            }
            SShowMainUI();
        }
    }
}

void SClientLoginMgr::ReportConnectFailures()
{
    if (!attempt)
        return;
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> hold(attempt->m);
        lines.swap(attempt->reports);
    }
    for (const std::string& line : lines)
        GameLogLine(line.c_str());
}

int32_t SClientLoginMgr::IsInGameSettled() const
{
    return state == kLoginStateInGame && enterTime != 0 &&
                   plat::TicksSince(plat::TickCount(), enterTime) > kSettledMs
               ? 1
               : 0;
}

void SClientLoginMgr::CheckAutoLogin()
{
    if (StartMode() == kLoginStartModeWeb)
        return;
    if (!account.empty() && !password.empty() && !host.empty())
        resumeMode = kLoginModeAutoLogin;
}

uint32_t SClientLoginMgr::GetOnlineTime() const
{
    return enterTime == 0 ? 0 : plat::TicksSince(plat::TickCount(), enterTime);
}

int32_t SClientLoginMgr::GetCurSelIdx() const { return scene->GetSelectedSlot(); }

void SClientLoginMgr::ClearRoleList()
{
    host.clear();
    account.clear();
    WipePassword();
    port = 0;
    plainPassword = 0;
    roleCount = 0;
    renamePending = 0;
    sceneView = 0;
    canCreateRole = 1;
}

void SClientLoginMgr::Reset()
{
    StopAttempt();
    state = 0;
    if (resumeMode != kLoginModeServerSwitch) {
        scene->Leave();
        scene->ShowStartBackScence();
    }
    switch (resumeMode) {
    case kLoginModeAutoLogin: {
        const std::string h = host;
        const int32_t p = port;
        const std::string a = account;
        std::string pw = password;
        const int32_t type = plainPassword;
        ClearRoleList();
        StartLogin(h.c_str(), p, a.c_str(), pw.c_str(), -1, type);
        WipeString(pw);
        break;
    }
    case kLoginModeLoginScreen:
        ClearRoleList();
        state = 0;
        ArmScene();
        break;
    case kLoginModeRoleList:
        roleCount = 0;
        sceneView = 0;
        state = 6;
        ArmScene();
        // The web start keeps returning to the role list.
        if (StartMode() == kLoginStartModeWeb)
            return;
        break;
    default:
        break;
    }
    resumeMode = kLoginModeLoginScreen;
}

// ---------------------------------------------------------------- scene forwarding

void SClientLoginMgr::PrepareSelRole()
{
    scene->PrepareSelRole(roles, roleCount);
    sceneView = 1;
}

void SClientLoginMgr::PrepareCreateRole()
{
    scene->PrepareCreateRole();
    sceneView = 2;
}

void SClientLoginMgr::ReturnNewRole() { scene->ReturnNewRole(); }
void SClientLoginMgr::ShowNewRole(int32_t slot) { scene->ShowNewRole(slot); }
void SClientLoginMgr::MouseHover(int32_t x, int32_t y) { scene->MouseHover(x, y); }
int32_t SClientLoginMgr::MouseClick(int32_t x, int32_t y) { return scene->MouseClick(x, y); }
void SClientLoginMgr::TurnFront() { scene->TurnFront(); }
void SClientLoginMgr::TurnRole(int32_t delta) { scene->TurnRole(delta); }
void SClientLoginMgr::ShowStartBackScence() { scene->ShowStartBackScence(); }

namespace {
constexpr int32_t kFacePart = 21;
constexpr int32_t kHairStylePart = 19;
constexpr int32_t kHairColorPart = 20;
} // namespace

int32_t SClientLoginMgr::GetFaceNum() const { return scene->GetLookOptionNum(kFacePart); }
int32_t SClientLoginMgr::GetHairStyleNum() const { return scene->GetLookOptionNum(kHairStylePart); }
int32_t SClientLoginMgr::GetHairColorNum() const { return scene->GetLookOptionNum(kHairColorPart); }
void SClientLoginMgr::SwitchNewRoleFace(int32_t option) { scene->SwitchNewRoleFace(option); }
void SClientLoginMgr::SwitchNewRoleHairStyle(int32_t option) { scene->SwitchNewRoleHairStyle(option); }
void SClientLoginMgr::SwitchNewRoleHairColor(int32_t option) { scene->SwitchNewRoleHairColor(option); }
std::string SClientLoginMgr::GetHairDesc(int32_t option) const
{
    return scene->GetLookOptionDesc(kHairStylePart, option + 1);
}
std::string SClientLoginMgr::GetFaceDesc(int32_t option) const
{
    return scene->GetLookOptionDesc(kFacePart, option + 1);
}
uint32_t SClientLoginMgr::GetHairColor(int32_t option) const { return scene->GetHairColor(option + 1); }
const char* SClientLoginMgr::GetProfGameTrick(int32_t prof) const { return scene->GetProfGameTrick(prof); }
const char* SClientLoginMgr::GetProfHistroy(int32_t prof) const { return scene->GetProfHistroy(prof); }
const char* SClientLoginMgr::GetProfNickName(int32_t prof) const { return scene->GetProfNickName(prof); }
const char* SClientLoginMgr::GetProfIntro(int32_t prof) const { return scene->GetProfIntro(prof); }
const char* SClientLoginMgr::GetProfSkillDesc(int32_t prof) const { return scene->GetProfSkillDesc(prof); }
int32_t SClientLoginMgr::GetProfDiff(int32_t prof) const { return scene->GetProfDiff(prof); }
const char* SClientLoginMgr::GetProfDef(int32_t prof) const { return scene->GetProfDef(prof); }
const char* SClientLoginMgr::GetNewroleName(int32_t table, int32_t row) const
{
    return scene->GetNewroleName(table, row);
}
int32_t SClientLoginMgr::GetNewroleTbWordCnt(int32_t table) const { return scene->GetNewroleTbWordCnt(table); }
void SClientLoginMgr::GainAllNewroleWord(int32_t table, const char* globalName) const
{
    scene->GainAllNewroleWord(table, globalName);
}

void SClientLoginMgr::ShowLoginAccount()
{
    if (resumeMode != kLoginModeRoleList)
        FireEvent("OnLoginEvent", "OnShowAccount");
}
