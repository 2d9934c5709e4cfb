#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/client_core.h"
#include "core/client_modules.h"
#include "login/role_info.h"

class IConnection;
class SLoginScene;
struct SLoginAttempt;

// The login module (Lua global "LoginMgr", type "SClientLoginMgr"): takes
// the player from the login screen into the game. A worker thread of its own
// connects to the server once a second and sends the 482-byte login request;
// the 100 ms poll hands that connection to the core; the server's message 3
// then drives the login states through the login result, the role list and
// the role requests, until the enter-game message leads to state 9.
//
// Threads: everything but the worker runs on the thread that ticks the core.
// The worker sees only its attempt (login_mgr.cpp): copies of the inputs,
// the time-out, the connection it hands back and the host-name failure
// report. Stopping an attempt never waits without limit: a worker that does
// not end within a short bound (a resolver or connect that hangs) is left to
// end on its own; it then closes what it opened and touches nothing else.

// How the worker reaches the network. Tests put fakes here.
struct SLoginNetOps {
    // Host name -> dotted IPv4 address (the first of the answer); 0 on
    // success, else the resolver's error code.
    std::function<int32_t(const std::string& host, std::string* dotted)> resolve;
    // A connection to a dotted address, or null.
    std::function<IConnection*(const std::string& address, uint16_t port)> connect;
};
// getaddrinfo on a helper thread with a bounded wait; the network client's
// Connect(address, port, 0), bounded by its connect time-out.
SLoginNetOps SDefaultLoginNetOps();

// What the login module needs of the application, filled by the wiring (the
// start mode is login_env.h's).
struct SLoginHostHooks {
    // "SvrAd" of section "Ad" of "./ad.ini", sent in the login request.
    int32_t (*svrAd)() = nullptr;
    // One line to the game log (without its line end).
    void (*gameLog)(const char* line) = nullptr;
    // The player control's loading screen. A server switch shows its blur
    // effect and sets the tick at which the control ends that loading
    // screen; a failed login result ends it with the given stop flags (the
    // control clears them from its own flags).
    void (*showLoadEffect)() = nullptr;
    void (*setStopLoadTime)(uint32_t tick) = nullptr;
    void (*stopLoad)(uint32_t flags) = nullptr;
};
void SSetLoginHostHooks(const SLoginHostHooks& hooks);
const SLoginHostHooks& SGetLoginHostHooks();

// The settings file and the login key's place in it (32 hex digits).
inline constexpr const char* kLoginSettingsPath = "./gamesettings.ini";
inline constexpr const char* kLoginKeySection = "Login";
inline constexpr const char* kLoginKeyName = "AesKey";
// The key the game server uses unless the game folder says otherwise.
inline constexpr uint8_t kDefaultLoginKey[16] = {0x5a, 0x6b, 0x2e, 0x91, 0x07, 0xc4, 0x3d, 0xf8,
                                                 0x16, 0xa2, 0x4f, 0x88, 0x0b, 0xe5, 0x72, 0x39};
// Reads the login key from the settings file into `key`; the default when
// the file or the key is missing, or when the value is not 32 hex digits
// (that case writes one line to the game log, without the value).
void SReadLoginKey(const char* path, uint8_t key[16]);

// Whether `port` names a TCP port (1 to 65535).
inline bool SIsLoginPort(int32_t port) { return port >= 1 && port <= 65535; }

// Login result codes that leave the connection open.
bool SIsRecoverableLoginCode(int32_t code);
// String-table id of login code text index 0..23 (20..23: the day, hour,
// minute and second units); 0 for none.
int32_t SLoginCodeStringId(int32_t index);
// "%d%s" of the time left before a role is destroyed; "" for none (all bits).
std::string SRoleDestroyTimeText(uint32_t seconds);

// The head of a role list (server message 3, sub-message 0).
struct SRoleListHead {
    int32_t canCreate = 1;
    int32_t total = 0;
    int32_t page = 0;
    int32_t count = 0;   // records kept, 0..5
    uint32_t serverId = 0;
};
// Reads a role list: its head and the kept records (at most five) in the
// order they are shown, the one with the largest ordering key first (the
// later of equal keys), then the others in record order, wrapping. False,
// and nothing written, when the message is too short for its head or for
// the records it announces.
bool SReadRoleList(const uint8_t* data, uint32_t length, SRoleListHead* head,
                   SClientRoleInfo roles[kMaxKeptRoles]);

// The host-name failure report: written by the worker, read and cleared by
// the poll. Shared with the workers, so one that is left to end on its own
// never writes into a module that is gone.
struct SLoginDnsReport {
    std::atomic<uint32_t> lastReport{0};   // wall-clock second of the last report
    std::atomic<int32_t> lastError{0};
    std::atomic<int32_t> pending{0};
};

class SClientLoginMgr final : public IClientLogicModule, public IClientLoginState {
public:
    static constexpr uint32_t kNoTimeout = 0xFFFFFFFFu;
    // The poll's group on the core's scheduler (100 ms).
    static constexpr int32_t kPollGroup = 4;
    static constexpr uint32_t kConnectIntervalMs = 1000;
    static constexpr uint32_t kEnterDelayMs = 120;
    static constexpr uint32_t kSettledMs = 5000;
    // A server switch keeps the loading screen up this long (the control
    // ends it 200 ms after this deadline).
    static constexpr uint32_t kSwitchLoadMs = 2000;
    // A failed login result ends the loading screen's panel (0x80, with its
    // stop notification) and blur effect (0x01).
    static constexpr uint32_t kFailedLoginStopFlags = 0x81;
    static constexpr uint32_t kDnsReportIntervalSec = 5;
    // Failed connects go to the game log: the first, then every tenth retry.
    static constexpr uint32_t kConnectReportEvery = 10;

    SClientLoginMgr();
    ~SClientLoginMgr() override;
    SClientLoginMgr(const SClientLoginMgr&) = delete;
    SClientLoginMgr& operator=(const SClientLoginMgr&) = delete;

    // IClientLogicModule
    bool Init() override;
    void Shutdown() override;
    int OnMessage(const uint8_t* data, uint32_t length) override;
    void Reset() override;

    // IClientLoginState
    int32_t GetLoginState() const override { return state; }
    void CheckAutoLogin() override;
    void SetLoginMode(int32_t mode) override { resumeMode = mode; }
    void BeginEnterGame() override;
    void PollStep() override;
    void StartSwitchLogin(const char* host, int32_t port, const char* token, int32_t roleSelection) override;
    int32_t IsInGameSettled() const override;

    // Login. 0, and nothing changes, when the values cannot make the login
    // they name: a port outside 1 to 65535, or a text the request would
    // carry cut (SFindLoginFieldOverflow); the game log names the fault.
    // 1 when the attempt started.
    int32_t StartLogin(const char* host, int32_t port, const char* account, const char* password,
                       int32_t timeout = -1, int32_t type = 0, const char* text1 = "", const char* text2 = "",
                       int32_t value1 = 0, const char* text3 = "", int32_t value2 = 0, int32_t value3 = -1);
    void CancelLogin();

    // Role screen.
    void CreateRole(const char* name, int32_t prof, int32_t sex, int32_t face, int32_t hairStyle = 0,
                    int32_t hairColor = 0);
    void DelRole(const char* name, const char* password);
    void SelectRole(const char* name);
    void SwitchRoleList(int32_t page);
    void Rename(int32_t index, const char* newName);
    void MouseDBClick(int32_t x, int32_t y);
    void ShowLoginAccount();

    // The login scene's Lua methods.
    void PrepareSelRole();
    void PrepareCreateRole();
    void ReturnNewRole();
    void ShowNewRole(int32_t slot);
    void MouseHover(int32_t x, int32_t y);
    int32_t MouseClick(int32_t x, int32_t y);
    void TurnFront();
    void TurnRole(int32_t delta);
    void ShowStartBackScence();
    // Role creation: the look options of the selected model (faces are
    // figure part 21, hair styles 19, hair colours 20; options 0-based).
    int32_t GetFaceNum() const;
    int32_t GetHairStyleNum() const;
    int32_t GetHairColorNum() const;
    void SwitchNewRoleFace(int32_t option);
    void SwitchNewRoleHairStyle(int32_t option);
    void SwitchNewRoleHairColor(int32_t option);
    std::string GetHairDesc(int32_t option) const;
    std::string GetFaceDesc(int32_t option) const;
    uint32_t GetHairColor(int32_t option) const;
    // Profession texts and name words of the scene's tables.
    const char* GetProfGameTrick(int32_t prof) const;
    const char* GetProfHistroy(int32_t prof) const;
    const char* GetProfNickName(int32_t prof) const;
    const char* GetProfIntro(int32_t prof) const;
    const char* GetProfSkillDesc(int32_t prof) const;
    int32_t GetProfDiff(int32_t prof) const;
    const char* GetProfDef(int32_t prof) const;
    const char* GetNewroleName(int32_t table, int32_t row) const;
    int32_t GetNewroleTbWordCnt(int32_t table) const;
    void GainAllNewroleWord(int32_t table, const char* globalName) const;

    // Lua queries.
    int32_t IsPlaying() const { return state == kLoginStateInGame ? 1 : 0; }
    uint32_t GetOnlineTime() const;
    uint32_t GetSvrId() const { return serverId; }
    int32_t GetTotalRoleCnt() const { return totalRoleCount; }
    int32_t GetCurSelIdx() const;
    int32_t GetChannelNum() const { return 8; }
    void ResetPWDEncodeMode(int32_t mode) { pwdEncodeMode = mode; }
    // Script methods that take their arguments and do nothing.
    void ShowRole(int32_t) {}
    void HideRole() {}
    void RoltateRole(int32_t) {}
    void ReqCreatePwd() {}
    void ReplyCreatePwd(const char*) {}

    // Read access for the module's users and tests.
    int32_t GetRoleCount() const { return roleCount; }
    const SClientRoleInfo& GetRole(int32_t i) const { return roles[i]; }
    SClientRoleInfo* GetRoles() { return roles; }
    int32_t GetResumeMode() const { return resumeMode; }
    int32_t GetCanCreateRole() const { return canCreateRole; }
    int32_t GetRolePage() const { return rolePage; }
    int32_t GetSceneView() const { return sceneView; }
    int32_t GetPwdEncodeMode() const { return pwdEncodeMode; }
    const std::string& GetHost() const { return host; }
    const std::string& GetAccount() const { return account; }
    int32_t GetPort() const { return port; }
    bool HasPassword() const { return !password.empty(); }
    // Whether the current attempt's worker still holds its copy of the
    // password (only until its request is built and sent). Call it once the
    // worker handed its connection over or ended.
    bool AttemptHoldsPassword() const;
    uint32_t GetTimeoutSec() const;
    bool HasWorker() const { return worker.joinable(); }
    SLoginScene& GetScene() { return *scene; }

    // Replaces how the worker reaches the network (before StartLogin).
    void SetNetOps(SLoginNetOps ops) { netOps = std::move(ops); }
    // How long stopping an attempt waits for its worker before leaving it
    // to end on its own.
    void SetStopWaitMs(uint32_t ms) { stopWaitMs = ms; }
    // Workers left to end on their own that have not ended yet.
    int32_t GetLeftWorkerCount();

private:
    friend struct SLoginReplies;

    // Ends the current attempt: its time-out becomes 0, the worker is waited
    // for (bounded) and a connection not yet handed over is closed.
    void StopAttempt();
    void StartWorker();
    void ClearRoleList();
    void ArmScene();
    void DropConnection(int32_t code);
    void ReapLeftWorkers(uint32_t waitMs);
    // Writes the worker's connect failure lines to the game log: the first
    // failed try, every tenth retry, and the give-up when the time-out ended
    // the worker without a connection. The scripts hear nothing of them.
    void ReportConnectFailures();
    void SetPassword(const char* text);
    void WipePassword();
    static void PollThunk(void* self);

    // Replies (login_replies.cpp).
    void OnLoginResult(int32_t code, int32_t param);
    bool OnRoleList(const uint8_t* data, uint32_t length);
    void ShowCodeText(int32_t code, int32_t param);
    void FireLoginAccountRet(int32_t code);
    int32_t FindRole(const char* name) const;

    int32_t state = 0;
    int32_t sceneView = 0;
    // The current attempt: the worker's inputs, its time-out (timeoutSec)
    // and the connection it hands back (pendingConn).
    std::shared_ptr<SLoginAttempt> attempt;
    uint32_t timeoutSec = 0;   // the time-out the next worker starts with
    std::thread worker;
    std::string host;
    int32_t port = 0;
    std::string account;
    uint32_t serverId = 0;
    std::string password;
    int32_t plainPassword = 0;
    int32_t enterExc = 0;
    int32_t canCreateRole = 1;
    SClientRoleInfo roles[kMaxKeptRoles];
    int32_t roleCount = 0;
    int32_t totalRoleCount = 0;
    int32_t renamePending = 0;
    int32_t rolePage = 0;
    uint32_t enterDelayStart = 0;
    int32_t resumeMode = 0;
    uint32_t enterTime = 0;
    uint32_t selectTime = 0;
    int32_t loginTypeFlag = 0;
    std::string extraText1;
    std::string extraText2;
    int32_t extraValue = 0;
    std::string extraText3;
    int32_t extraByte = 0;
    int32_t extraValue2 = -1;
    std::string switchToken;
    std::string switchHost;
    int32_t switchPort = 0;
    int32_t roleSelection = 1;
    std::shared_ptr<SLoginDnsReport> dns;
    int32_t pwdEncodeMode = 0;

    std::unique_ptr<SLoginScene> scene;
    SLoginNetOps netOps;
    uint32_t stopWaitMs = 1500;
    bool pollRegistered = false;
    // Workers that did not end within the stop bound, with their attempts.
    std::vector<std::pair<std::thread, std::shared_ptr<SLoginAttempt>>> leftWorkers;
};

// The scripts' SelectRole: only on the role screen (state 3); the number
// the scripts may pass after the name is not used.
void SLuaSelectRole(SClientLoginMgr* self, const char* name, int32_t unused = -1);
// The scripts' MouseDBClick and ShowNewRole take one more number, not used.
void SLuaMouseDBClick(SClientLoginMgr* self, int32_t x, int32_t y, int32_t unused = -1);
void SLuaShowNewRole(SClientLoginMgr* self, int32_t slot, int32_t unused = 0);

// The module in the core's LoginMgr slot; null without one.
SClientLoginMgr* SGetClientLoginMgr();
// The factory for the module container.
std::unique_ptr<IClientLogicModule> SMakeClientLoginMgr();
