/*
 * Loads the optional start-up INI files into an SStartupSettings record, publishes a few of its
 * values through process-wide atomics and a mutex-guarded host string, and passes the record to
 * the UI scripts as argument values. SGameSettings mirrors the stored display and sound settings.
 * ApplyStoredSettings reconciles the store with the graphics and audio objects and fills the
 * defaults and current values. After that, each setter changes the device, the mirror and the
 * store together. Deferred writes move through fixed slots by an atomic state: one thread claims
 * and fills a slot, and another commits it.
 */
#include "app/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>

#include "base/log.h"
#include "pak/data_fault.h"
#include "pak/ini_file.h"
#include "base/machine_info.h"
#include "base/process_services.h"
#include "platform/graphics/graphic.h"
#include "sys/loose_path.h"
#include "platform/ui/ui_manager.h"

namespace {

constexpr int kTextBufferSize = 1024;   // texts of at most 1,023 characters

// Written by SReadStartupSettings and read by the getters from any thread; only the host string
// needs the lock, since a std::string cannot be replaced and read atomically.
std::atomic<std::ostream*> g_gameLog{nullptr};
std::atomic<int32_t> g_startMode{0};
std::atomic<int32_t> g_advertFlag{0};
std::atomic<int32_t> g_gmTools{0};
// Holds the default until a read stores the checked value, so SGetLoadTimeoutMs answers 60,000
// before any read.
std::atomic<int32_t> g_loadTimeoutSeconds{kDefaultLoadTimeoutSeconds};
std::mutex g_svrHostLock;
std::string g_svrHost;

// Reads an INI file from disk (never through the packs); false when it
// cannot be read. A missing file is left to the caller (the start-up INI
// files are optional); one that is there but cannot be read is reported,
// naming it: its settings are lost.
bool LoadIniFromDisk(const char* path, SIniCtrl* ini)
{
    std::string onDisk;
    // A name that does not resolve counts as a missing file and is not reported.
    if (!plat::ResolveLoosePath(path, &onDisk))
        return false;
    std::ifstream in(onDisk, std::ios::binary);
    std::string data;
    if (in)
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An open file whose read left the stream bad is a failure too; errno is taken at once, before
    // building the message can change it.
    if (!in.is_open() || in.bad()) {
        const int error = errno;
        SReportDataFault(std::string("Cannot read ") + path + " (" + onDisk + "): " +
                         (error != 0 ? SErrnoText(error) : "read error") + "; its settings are not used");
        return false;
    }
    // A file that parses counts as loaded, and that is what lets ad.ini's and op.ini's values
    // replace the defaults.
    return ini->Parse(data.data(), data.size());
}

std::string IniText(const SIniCtrl& ini, const char* section, const char* key)
{
    // A missing file, section or key all give an empty text, so absent and empty cannot be told
    // apart.
    char buffer[kTextBufferSize] = {};
    if (!ini.GetString(section, key, buffer, sizeof buffer))
        return {};
    return buffer;
}

int32_t IniInt(const SIniCtrl& ini, const char* section, const char* key, int32_t defaultValue)
{
    // The default is set before the call as well as passed, so a missing key answers the default
    // whatever GetInt does with the output.
    int32_t value = defaultValue;
    ini.GetInt(section, key, &value, defaultValue);
    return value;
}

// 1 when the file or its folder does not exist; 0 when it exists or its
// attributes fail for another reason.
int32_t MissingFileFlag(const char* path)
{
    std::string onDisk;
    if (plat::ResolveLoosePath(path, &onDisk))
        return 0;
    struct stat st {};
    // Loose resolution failed; stat on the mapped name tells a truly absent file from one that
    // exists but could not be resolved.
    if (::stat(plat::MapLoosePath(path).c_str(), &st) == 0)
        return 0;
    return (errno == ENOENT || errno == ENOTDIR) ? 1 : 0;
}

int32_t Percent(float value)
{
    return static_cast<int32_t>(value * 100.0f);   // truncated, as the store keeps it
}

} // namespace

std::string SMakeReportName(const uint8_t mac[6])
{
    // Six bytes of at most two hex digits plus five separators fit well within 32. Example: a byte
    // 0x3C becomes "0" and 0x00 becomes "3c".
    char text[32];
    std::snprintf(text, sizeof text, "%x_%x_%x_%x_%x_%x", mac[0] ^ kReportNameMask, mac[1] ^ kReportNameMask,
                  mac[2] ^ kReportNameMask, mac[3] ^ kReportNameMask, mac[4] ^ kReportNameMask,
                  mac[5] ^ kReportNameMask);
    return text;
}

bool SReadStartupSettings(SStartupSettings* settings, std::ostream* gameLog, int32_t startMode)
{
    if (settings == nullptr)
        return false;
    if (gameLog != nullptr)
        SSetGameLog(gameLog);
    if (!InitProcessServices()) {
        if (gameLog != nullptr)
            *gameLog << "KernelInit Failed\n" << std::flush;
        return false;
    }

    SStartupSettings& s = *settings;
    // Reset to the struct's defaults first, so values from an earlier call never outlive a file
    // that is now missing.
    s = SStartupSettings();

    SIniCtrl game;
    LoadIniFromDisk("./gamesettings.ini", &game);   // a missing file leaves every key missing
    s.dumpUrl = IniText(game, "Game", "DumpURL");
    s.reportName.clear();

    SOsInfo os{};
    os.m_nAdapters = 0;
    // The adapter count is zeroed before the query, so a query that fills nothing leaves the
    // report name empty.
    SGetOsInfo(&os);
    if (os.m_nAdapters > 0)
        s.reportName = SMakeReportName(os.m_aAdapter[0].m_aMac);

    s.errorDir = IniText(game, "Game", "ErrorDir");
    s.advertFlag = 0;
    s.registerUrl.clear();
    s.downloadNotify = 1;
    s.phoneBindNotify = 1;
    s.vipChannelEnable = 1;
    s.firstRechargeEnable = 1;
    s.newRoleHelperEnable = 1;
    s.screenshotDir = IniText(game, "Game", "Screenshot");
    // Any value other than exactly 1, including 2, turns the tools off.
    s.gmTools = IniInt(game, "Game", "GMTools", 0) == 1 ? 1 : 0;
    g_gmTools.store(s.gmTools);
    s.loadTimeoutSeconds = IniInt(game, "Game", "LoadTimeout", kDefaultLoadTimeoutSeconds);
    // A day at most, so the milliseconds fit; nothing below a second.
    if (s.loadTimeoutSeconds < 1 || s.loadTimeoutSeconds > 86400)
        s.loadTimeoutSeconds = kDefaultLoadTimeoutSeconds;
    g_loadTimeoutSeconds.store(s.loadTimeoutSeconds);

    g_startMode.store(startMode);
    // Cleared before ad.ini is read, so a file removed since an earlier read no longer publishes
    // its flag.
    g_advertFlag.store(0);

    SIniCtrl ad;
    if (LoadIniFromDisk("./ad.ini", &ad)) {
        s.registerUrl = IniText(ad, "Ad", "InnerURL");
        s.advertFlag = IniInt(ad, "Ad", "SvrAd", 0);
        g_advertFlag.store(s.advertFlag);
    }

    std::string svrHost;
    SIniCtrl op;
    if (LoadIniFromDisk("./op.ini", &op)) {
        // Replaces ad.ini's InnerURL whenever op.ini loads, even with an empty text when op.ini
        // has no [Register] URL.
        s.registerUrl = IniText(op, "Register", "URL");
        s.registerWidth = IniInt(op, "Register", "Width", 0);
        // The file spells this key "Hight", and the other height keys are spelled the same way.
        s.registerHeight = IniInt(op, "Register", "Hight", 0);
        s.preRegisterUrl = IniText(op, "PreRegister", "URL");
        s.preRegisterEnable = IniInt(op, "PreRegister", "PreRegisterEnable", 0);
        s.preRegisterWidth = IniInt(op, "PreRegister", "Width", 0);
        s.preRegisterHeight = IniInt(op, "PreRegister", "Hight", 0);
        s.rechargeFirstUrl = IniText(op, "Recharge", "RechargeFirstURL");
        s.rechargeAgainUrl = IniText(op, "Recharge", "RechargeAgainURL");
        s.firstRechargeEnable = IniInt(op, "Recharge", "FirstEnable", 1);
        s.rechargeUrl = IniText(op, "Other", "RechargeURL");
        s.antienthralUrl = IniText(op, "Other", "AntienthralURL");
        s.findPasswordUrl = IniText(op, "Other", "PwdURL");
        s.gmUrl = IniText(op, "Other", "GMURL");
        s.phoneBindUrl = IniText(op, "PhoneBind", "PhoneBindURL");
        // Once op.ini is there, a missing switch means off; only a client
        // without the file keeps these two on.
        s.phoneBindNotify = IniInt(op, "PhoneBind", "PhoneBindNotfify", 0);
        s.vipChannelUrl = IniText(op, "VipChannel", "VIPChannelURL");
        s.vipChannelEnable = IniInt(op, "VipChannel", "VipChannelEnable", 0);
        s.promotionUrl = IniText(op, "Promotion", "PromotionURL");
        s.promotionWidth = IniInt(op, "Promotion", "Width", 0);
        s.promotionHeight = IniInt(op, "Promotion", "Hight", 0);
        s.newRoleHelperUrl = IniText(op, "NewRoleHelp", "NewRoleHelperURL");
        s.newRoleHelperWidth = IniInt(op, "NewRoleHelp", "Width", 0);
        s.newRoleHelperHeight = IniInt(op, "NewRoleHelp", "Hight", 0);
        s.newRoleHelperEnable = IniInt(op, "NewRoleHelp", "HelperEnable", 1);
        s.fullDownloadUrl = IniText(op, "FullClient", "DownloadURL");
        // Checked only when op.ini loads; without op.ini, downloadNotify keeps its default of 1.
        s.downloadNotify = MissingFileFlag("./fullres.ini");
        svrHost = IniText(op, "Other", "SvrHost");
    }
    {
        std::lock_guard<std::mutex> hold(g_svrHostLock);
        g_svrHost = svrHost;
    }
    return true;
}

std::ostream* SGetGameLog()
{
    return g_gameLog.load();
}

void SSetGameLog(std::ostream* gameLog)
{
    g_gameLog.store(gameLog);
}

int32_t SGetStartMode()
{
    return g_startMode.load();
}

int32_t SGetAdvertFlag()
{
    return g_advertFlag.load();
}

int32_t SGetGmTools()
{
    return g_gmTools.load();
}

uint32_t SGetLoadTimeoutMs()
{
    // Seconds times 1,000; the reader's cap of 86,400 keeps this within uint32_t.
    return static_cast<uint32_t>(g_loadTimeoutSeconds.load()) * 1000u;
}

std::string SGetSvrHost()
{
    std::lock_guard<std::mutex> hold(g_svrHostLock);
    return g_svrHost;
}

std::vector<std::pair<std::string, std::string>> SStartupGlobalVars(const SStartupSettings& s)
{
    // Integers become decimal text, and the pair order is the order in which the scripts receive
    // them.
    auto n = [](int32_t v) { return std::to_string(v); };
    return {
        {"PhoneRegisterURL", s.preRegisterUrl},
        {"PreRegisterEnable", n(s.preRegisterEnable)},
        {"PhoneRegisterWidth", n(s.preRegisterWidth)},
        {"PhoneRegisterHeight", n(s.preRegisterHeight)},
        {"RegisterWidth", n(s.registerWidth)},
        {"RegisterHeight", n(s.registerHeight)},
        {"VIPChannelURL", s.vipChannelUrl},
        {"VIPChannelEnable", n(s.vipChannelEnable)},
        {"MobileTelValidateWeb", s.phoneBindUrl},
        {"MobileTelValidateEnable", n(s.phoneBindNotify)},
        {"DownloadNotify", n(s.downloadNotify)},
        {"FullDownloadURL", s.fullDownloadUrl},
        {"FindPassword", s.findPasswordUrl},
        {"RechargeURL", s.rechargeUrl},
        {"AntienthralURL", s.antienthralUrl},
        {"GMLinkURL", s.gmUrl},
        {"RechargeFirstURL", s.rechargeFirstUrl},
        {"RechargeAgainURL", s.rechargeAgainUrl},
        {"FirstRechargeEnable", n(s.firstRechargeEnable)},
        {"PromotionURL", s.promotionUrl},
        {"PromotionWidth", n(s.promotionWidth)},
        {"PromotionHight", n(s.promotionHeight)},
        {"NewRoleHelperURL", s.newRoleHelperUrl},
        {"NewRoleHelperWidth", n(s.newRoleHelperWidth)},
        {"NewRoleHelperHight", n(s.newRoleHelperHeight)},
        {"NewRoleHelperEnable", n(s.newRoleHelperEnable)},
    };
}

void SSendRegisterUrlToScripts(IUiManager* ui, const SStartupSettings& settings)
{
    if (ui == nullptr)
        return;
    SUiScriptArg arg = SUiScriptArg::String(settings.registerUrl);
    ui->CallScript("Login.SetRegisterURL", &arg, 1);
}

void SSendGlobalVarsToScripts(IUiManager* ui, const SStartupSettings& settings)
{
    if (ui == nullptr)
        return;
    // One CallScript per pair, 26 in all, each with the key and the value as two string arguments.
    for (const auto& [key, value] : SStartupGlobalVars(settings)) {
        SUiScriptArg args[2] = {SUiScriptArg::String(key), SUiScriptArg::String(value)};
        ui->CallScript("SetGlobalVars", args, 2);
    }
}

// ---------------------------------------------------------------------------

SGameSettings::SGameSettings(IGameConfigs* store) : m_store(store) {}

IGameConfigs* SGameSettings::Store() const
{
    // A null store is looked up on every call rather than cached.
    return m_store != nullptr ? m_store : GetGameConfigs();
}

void SGameSettings::ApplyStoredSettings(IGraphic* graphic, IAudio* audio, int32_t screenWidth,
                                        int32_t screenHeight)
{
    if (graphic == nullptr || audio == nullptr)
        return;
    IGameConfigs* store = Store();
    const char* sec = kGameConfigsSection;
    // -1 marks a key the store does not hold.
    const int32_t storedQuality = store->GetInt(sec, "DisplayQuality", -1);
    const int32_t storedSensitivity = store->GetInt(sec, "MouseSensitivity", -1);
    const int32_t storedMusic = store->GetInt(sec, "MusicVolume", -1);
    const int32_t storedSound = store->GetInt(sec, "SoundVolume", -1);
    const int32_t storedMain = store->GetInt(sec, "MainVolume", -1);

    const int32_t quality = graphic->GetDisplayQuality(false);
    const int32_t sensitivity = Percent(graphic->GetMouseSensitivity(false));
    const int32_t music = Percent(audio->GetMusicVolume(false));
    const int32_t sound = Percent(audio->GetSoundVolume(false));

    // Missing keys are seeded from the device's current values, and present ones are applied only
    // when they differ. A stored quality outside 0 to 3 is not applied; the unsigned cast also
    // excludes negative values.
    if (storedQuality == -1)
        store->SetInt(sec, "DisplayQuality", quality);
    else if (storedQuality != quality && static_cast<uint32_t>(storedQuality) <= 3)
        graphic->SetDisplayQuality(storedQuality);

    if (storedSensitivity == -1)
        store->SetInt(sec, "MouseSensitivity", sensitivity);
    else if (storedSensitivity != sensitivity)
        graphic->SetMouseSensitivity(storedSensitivity / 100.0f);

    // Stored volumes are scaled by the main volume before they reach the device. Example:
    // MainVolume 80 and MusicVolume 50 give 0.8 * 0.5 = 0.4. A stored main volume forces the apply
    // even when the music value already matches.
    const int32_t main = storedMain == -1 ? 100 : storedMain;
    if (storedMusic == -1)
        store->SetInt(sec, "MusicVolume", music);
    else if (storedMusic != music || storedMain != -1)
        audio->SetMusicVolume((main / 100.0f) * (storedMusic / 100.0f));

    if (storedSound == -1)
        store->SetInt(sec, "SoundVolume", sound);
    else if (storedSound != sound || storedMain != -1)
        audio->SetSoundVolume((main / 100.0f) * (storedSound / 100.0f));

    if (storedMain == -1)
        store->SetInt(sec, "MainVolume", 100);

    // The getters called with true supply the defaults; the main volume's default is fixed at 100.
    m_defQuality.store(graphic->GetDisplayQuality(true));
    m_defMusic.store(Percent(audio->GetMusicVolume(true)));
    m_defSound.store(Percent(audio->GetSoundVolume(true)));
    m_defMain.store(100);
    m_defSensitivity.store(Percent(graphic->GetMouseSensitivity(true)));
    m_screenWidth.store(screenWidth);
    m_screenHeight.store(screenHeight);
    m_defaultsKnown.store(true);

    // Current values are reread from the store after the seeding above, so these fallbacks apply
    // only to a key the store still lacks.
    m_quality.store(store->GetInt(sec, "DisplayQuality", m_defQuality.load()));
    m_sensitivity.store(store->GetInt(sec, "MouseSensitivity", m_defSensitivity.load()));
    m_main.store(store->GetInt(sec, "MainVolume", 100));
    m_music.store(store->GetInt(sec, "MusicVolume", m_defMusic.load()));
    m_sound.store(store->GetInt(sec, "SoundVolume", m_defSound.load()));
}

void SGameSettings::SetDisplayQuality(IGraphic* graphic, int32_t value)
{
    // The unsigned cast makes negative values fail the range test too, so -1 applies and writes
    // nothing.
    if (graphic == nullptr || static_cast<uint32_t>(value) > 3)
        return;
    graphic->SetDisplayQuality(value);
    m_quality.store(value);
    Store()->SetInt(kGameConfigsSection, "DisplayQuality", value);
}

void SGameSettings::SetMouseSensitivity(IGraphic* graphic, int32_t value)
{
    if (graphic != nullptr)
        graphic->SetMouseSensitivity(value / 100.0f);
    m_sensitivity.store(value);
    Store()->SetInt(kGameConfigsSection, "MouseSensitivity", value);
}

void SGameSettings::SetMusicVolume(IAudio* audio, int32_t value)
{
    if (audio != nullptr)
        audio->SetMusicVolume(value / 100.0f);
    m_music.store(value);
    Store()->SetInt(kGameConfigsSection, "MusicVolume", value);
}

void SGameSettings::SetSoundVolume(IAudio* audio, int32_t value)
{
    if (audio != nullptr)
        audio->SetSoundVolume(value / 100.0f);
    m_sound.store(value);
    Store()->SetInt(kGameConfigsSection, "SoundVolume", value);
}

void SGameSettings::SetMainVolume(int32_t value)
{
    m_main.store(value);
    Store()->SetInt(kGameConfigsSection, "MainVolume", value);
}

void SGameSettings::StoreWindowSize(int32_t width, int32_t height)
{
    IGameConfigs* store = Store();
    store->SetValue(kGameConfigsSection, "WndWidth", width);
    store->SetValue(kGameConfigsSection, "WndHeight", height);
}

SDisplaySettings SGameSettings::Current() const
{
    SDisplaySettings s;
    s.displayQuality = m_quality.load();
    s.musicVolume = m_music.load();
    s.soundVolume = m_sound.load();
    s.mainVolume = m_main.load();
    s.mouseSensitivity = m_sensitivity.load();
    return s;
}

SDisplaySettings SGameSettings::Defaults() const
{
    SDisplaySettings s;
    s.displayQuality = m_defQuality.load();
    s.musicVolume = m_defMusic.load();
    s.soundVolume = m_defSound.load();
    s.mainVolume = m_defMain.load();
    s.mouseSensitivity = m_defSensitivity.load();
    return s;
}

int32_t SGameSettings::Claim()
{
    // Scans from slot 0, so the lowest free slot is taken; the compare-exchange lets only one
    // caller move a given slot from free to filling.
    for (int32_t i = 0; i < kPendingSlots; ++i) {
        int32_t expected = kFree;
        if (m_pending[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire))
            return i;
    }
    return -1;
}

int32_t SGameSettings::QueueIntWrite(const char* section, const char* key, int32_t value)
{
    if (section == nullptr || key == nullptr)
        return -1;
    int32_t slot = Claim();
    if (slot < 0)
        return -1;
    PendingWrite& w = m_pending[slot];
    w.isText = false;
    w.section = section;
    w.key = key;
    w.value = value;
    w.text.clear();
    // Release after every field is written, paired with the acquire in CommitWrite, so the
    // committing thread sees a complete write.
    w.state.store(kWaiting, std::memory_order_release);
    return slot;
}

int32_t SGameSettings::QueueStringWrite(const char* section, const char* key, const char* text)
{
    if (section == nullptr || key == nullptr)
        return -1;
    int32_t slot = Claim();
    if (slot < 0)
        return -1;
    PendingWrite& w = m_pending[slot];
    w.isText = true;
    w.section = section;
    w.key = key;
    w.value = 0;
    // A null text is stored as an empty one.
    w.text = text != nullptr ? text : "";
    w.state.store(kWaiting, std::memory_order_release);
    return slot;
}

bool SGameSettings::CommitWrite(int32_t slot)
{
    if (slot < 0 || slot >= kPendingSlots)
        return false;
    PendingWrite& w = m_pending[slot];
    int32_t expected = kWaiting;
    // Only a waiting slot can be taken, so a second commit of the same index, or a commit of a
    // slot still filling, gets false.
    if (!w.state.compare_exchange_strong(expected, kCommitting, std::memory_order_acquire))
        return false;
    IGameConfigs* store = Store();
    if (w.isText)
        store->SetString(w.section.c_str(), w.key.c_str(), w.text.c_str());
    else
        store->SetValue(w.section.c_str(), w.key.c_str(), w.value);
    // The slot becomes free only after the store call, so Claim cannot refill it while it is being
    // written.
    w.state.store(kFree, std::memory_order_release);
    return true;
}

int32_t SGameSettings::PendingWrites() const
{
    int32_t n = 0;
    // Counts waiting slots only; slots being filled or committed are left out.
    for (const PendingWrite& w : m_pending)
        if (w.state.load(std::memory_order_acquire) == kWaiting)
            ++n;
    return n;
}
