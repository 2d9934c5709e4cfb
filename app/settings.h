#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class IAudio;
class IGameConfigs;
class IGraphic;
class IUiManager;

// ---------------------------------------------------------------------------
// Start-up settings: the small INI files beside the program, read once by
// the start state. Texts are 8-bit text of at most 1,023 characters.

inline constexpr int32_t kDefaultLoadTimeoutSeconds = 60;

struct SStartupSettings {
    std::string reportName;            // from the first network adapter, "" without one
    std::string dumpUrl;               // gamesettings.ini [Game] DumpURL
    std::string registerUrl;           // ad.ini [Ad] InnerURL, replaced by op.ini [Register] URL
    int32_t advertFlag = 0;            // ad.ini [Ad] SvrAd
    std::string errorDir;              // gamesettings.ini [Game] ErrorDir
    std::string screenshotDir;         // gamesettings.ini [Game] Screenshot
    int32_t gmTools = 0;               // gamesettings.ini [Game] GMTools: 1 turns the GM tools on
    int32_t registerWidth = 0;         // op.ini [Register] Width
    int32_t registerHeight = 0;        // op.ini [Register] Hight
    std::string preRegisterUrl;        // op.ini [PreRegister] URL
    int32_t preRegisterEnable = 0;     // op.ini [PreRegister] PreRegisterEnable
    int32_t preRegisterWidth = 0;      // op.ini [PreRegister] Width
    int32_t preRegisterHeight = 0;     // op.ini [PreRegister] Hight
    std::string rechargeUrl;           // op.ini [Other] RechargeURL
    std::string antienthralUrl;        // op.ini [Other] AntienthralURL
    std::string gmUrl;                 // op.ini [Other] GMURL
    std::string phoneBindUrl;          // op.ini [PhoneBind] PhoneBindURL
    int32_t phoneBindNotify = 1;       // op.ini [PhoneBind] PhoneBindNotfify (0 when op.ini lacks it)
    std::string findPasswordUrl;       // op.ini [Other] PwdURL
    std::string vipChannelUrl;         // op.ini [VipChannel] VIPChannelURL
    int32_t vipChannelEnable = 1;      // op.ini [VipChannel] VipChannelEnable (0 when op.ini lacks it)
    std::string fullDownloadUrl;       // op.ini [FullClient] DownloadURL
    int32_t downloadNotify = 1;        // 0 once op.ini is read and ./fullres.ini exists
    std::string promotionUrl;          // op.ini [Promotion] PromotionURL
    int32_t promotionWidth = 0;        // op.ini [Promotion] Width
    int32_t promotionHeight = 0;       // op.ini [Promotion] Hight
    std::string newRoleHelperUrl;      // op.ini [NewRoleHelp] NewRoleHelperURL
    int32_t newRoleHelperWidth = 0;    // op.ini [NewRoleHelp] Width
    int32_t newRoleHelperHeight = 0;   // op.ini [NewRoleHelp] Hight
    int32_t newRoleHelperEnable = 1;   // op.ini [NewRoleHelp] HelperEnable
    std::string rechargeFirstUrl;      // op.ini [Recharge] RechargeFirstURL
    std::string rechargeAgainUrl;      // op.ini [Recharge] RechargeAgainURL
    int32_t firstRechargeEnable = 1;   // op.ini [Recharge] FirstEnable
    // gamesettings.ini [Game] LoadTimeout: the longest a map load waits for
    // the graphics library, in seconds; missing or below 1: the default.
    int32_t loadTimeoutSeconds = kDefaultLoadTimeoutSeconds;
};

// The byte mask combined with each byte of the adapter's hardware address in
// the report name.
constexpr uint8_t kReportNameMask = 0x3C;

// The report name of a hardware address: each byte XOR kReportNameMask, in
// lower-case hexadecimal without leading zeros, joined by "_".
std::string SMakeReportName(const uint8_t mac[6]);

// Reads "./gamesettings.ini", "./ad.ini", "./op.ini" and the presence of
// "./fullres.ini" (relative to the working directory, straight from disk,
// names matched the loose-file way) into `settings`, after running the
// process start-up (InitProcessServices). `gameLog` (may be null) becomes
// the process-wide game log; the start mode, the advert flag and op.ini's
// [Other] SvrHost are published process-wide. False only when the process
// start-up fails ("KernelInit Failed" goes to the game log).
bool SReadStartupSettings(SStartupSettings* settings, std::ostream* gameLog, int32_t startMode);

// Process-wide values published by the reader. Safe from any thread.
std::ostream* SGetGameLog();
void SSetGameLog(std::ostream* gameLog);
int32_t SGetStartMode();
int32_t SGetAdvertFlag();
// The GM tools (gamesettings.ini [Game] GMTools); 0, off, unless the file
// turns them on.
int32_t SGetGmTools();
std::string SGetSvrHost();
// The map load's time-out in milliseconds (the default before a read).
uint32_t SGetLoadTimeoutMs();

// The 26 (key, value) pairs that the scripts get through SetGlobalVars, in
// their order; integers as decimal text.
std::vector<std::pair<std::string, std::string>> SStartupGlobalVars(const SStartupSettings& settings);

// Hands the register page address to the login scripts:
// Login.SetRegisterURL(address). Nothing without a UI manager.
void SSendRegisterUrlToScripts(IUiManager* ui, const SStartupSettings& settings);
// SetGlobalVars(key, value) for each of the 26 pairs. Nothing without a UI
// manager.
//
// Both pass the values as Lua string arguments, never inside Lua source,
// so addresses holding quotes, "]]", line breaks or any length arrive in the
// scripts exactly as the files hold them.
void SSendGlobalVarsToScripts(IUiManager* ui, const SStartupSettings& settings);

// ---------------------------------------------------------------------------
// Persisted game settings: the application's mirror of the display and sound
// settings kept in the settings store (section "GameConfigs"), and the queue
// of deferred writes by which the UI writes arbitrary keys from the logic
// thread.
//
// Threads: the setters, the reconciliation and the commits run on the main
// thread (in multi-thread mode through the private window messages); the
// getters and the queueing run on the logic thread. The current values are
// atomics, and the deferred-write slots pass from one thread to the other by
// an atomic state, so no lock is needed and no half-filled slot is ever
// committed.

// Percentages, and the quality level 0 to 3.
struct SDisplaySettings {
    int32_t displayQuality = 2;
    int32_t musicVolume = 50;
    int32_t soundVolume = 50;
    int32_t mainVolume = 100;
    int32_t mouseSensitivity = 40;
};

class SGameSettings {
public:
    static constexpr int kPendingSlots = 10;

    // `store` null means the process's store (GetGameConfigs), fetched anew
    // at every use.
    explicit SGameSettings(IGameConfigs* store = nullptr);
    SGameSettings(const SGameSettings&) = delete;
    SGameSettings& operator=(const SGameSettings&) = delete;

    // Start-up reconciliation of the stored values with the graphics object
    // and the audio device (the graphics stage); nothing when either is null.
    // Fills the default record and the current values.
    void ApplyStoredSettings(IGraphic* graphic, IAudio* audio, int32_t screenWidth, int32_t screenHeight);

    // The setters of the UI. Quality: only 0 to 3 and only with a graphics
    // object, else nothing at all. Sensitivity and volumes are stored and
    // written even without the object; the object gets value / 100.
    void SetDisplayQuality(IGraphic* graphic, int32_t value);
    void SetMouseSensitivity(IGraphic* graphic, int32_t value);
    void SetMusicVolume(IAudio* audio, int32_t value);
    void SetSoundVolume(IAudio* audio, int32_t value);
    void SetMainVolume(int32_t value);
    // Writes "WndWidth" and "WndHeight" (the caller then applies the window
    // mode).
    void StoreWindowSize(int32_t width, int32_t height);

    SDisplaySettings Current() const;
    SDisplaySettings Defaults() const;
    int32_t ScreenWidth() const { return m_screenWidth.load(); }
    int32_t ScreenHeight() const { return m_screenHeight.load(); }
    bool DefaultsKnown() const { return m_defaultsKnown.load(); }

    // Deferred writes. Queue* takes the first free slot (0 to 9) and answers
    // its index, or -1 when the section or key is null or every slot waits
    // (the write is dropped). The caller then commits the slot at once
    // (single-thread mode) or posts its index to the main thread, which calls
    // CommitWrite. Sections, keys and texts are kept whole.
    int32_t QueueIntWrite(const char* section, const char* key, int32_t value);
    int32_t QueueStringWrite(const char* section, const char* key, const char* text);
    // Writes the slot's value (integer: the store's SetValue; text:
    // SetString) and frees the slot. False, doing nothing, for an index
    // outside 0 to 9 or a slot that holds no complete write.
    bool CommitWrite(int32_t slot);
    // How many slots wait for their commit.
    int32_t PendingWrites() const;

private:
    IGameConfigs* Store() const;

    enum SlotState : int32_t { kFree = 0, kFilling = 1, kWaiting = 2, kCommitting = 3 };
    struct PendingWrite {
        std::atomic<int32_t> state{kFree};
        bool isText = false;
        std::string section;
        std::string key;
        int32_t value = 0;
        std::string text;
    };
    int32_t Claim();

    IGameConfigs* m_store;
    std::atomic<int32_t> m_quality{2};
    std::atomic<int32_t> m_music{50};
    std::atomic<int32_t> m_sound{50};
    std::atomic<int32_t> m_main{100};
    std::atomic<int32_t> m_sensitivity{40};
    std::atomic<int32_t> m_defQuality{2};
    std::atomic<int32_t> m_defMusic{50};
    std::atomic<int32_t> m_defSound{50};
    std::atomic<int32_t> m_defMain{100};
    std::atomic<int32_t> m_defSensitivity{40};
    std::atomic<int32_t> m_screenWidth{0};
    std::atomic<int32_t> m_screenHeight{0};
    std::atomic<bool> m_defaultsKnown{false};
    std::array<PendingWrite, kPendingSlots> m_pending;
};

// Section and keys of the store.
inline constexpr const char kGameConfigsSection[] = "GameConfigs";
inline constexpr const char kLoginInfoSection[] = "LoginInfo";
