#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "core/client_modules.h"

// The society utility: the players the local player recently had contact
// with (chat partners, mail senders and receivers), with what the server
// last told about each of them, fetched lazily with the named request "Rp";
// and the one-off HTTP query that checks an activity code. Published to the
// scripts as SocietyUtility.

// One recent contact.
struct SRecentTouch {
    std::string name;        // the key (exact bytes)
    std::string feel;        // mood text as the server last sent it
    int32_t flags = 1;       // bit 0: online
    int32_t lv = 0;
    int32_t prof = 0;
    int32_t refresh = 1;     // 1: request the facts on the next tick
    uint32_t updateTime = 0; // clock of the last RpNotify
};

inline constexpr size_t kMaxRecentTouch = 36;

// What the friend list knows of a player by name. The friend module fills
// the lookup at start-up; without one no name is a friend.
struct SFriendFacts {
    int32_t level = 0;
    int32_t prof = 0;
    int32_t appellationId = 0;
};
using SFriendFactsLookup = bool (*)(const char* name, SFriendFacts* out);
void SSetFriendFactsLookup(SFriendFactsLookup lookup);
SFriendFactsLookup SGetFriendFactsLookup();
// False (and `out` untouched) when the name is not a friend.
bool SFindFriendFacts(const char* name, SFriendFacts* out);

// ---- activity code over HTTP

// The answer buffer of the activity-code query: every chunk the server
// sends is appended until 1,023 bytes are held; the rest is dropped. The
// network hands the answer over in pieces of its own choosing: were each
// piece written over the last, a number split between two pieces would read
// as its tail alone, so the pieces are joined.
class SActivityAnswer {
public:
    static constexpr size_t kMaxBytes = 1023;
    void Append(const char* data, size_t size);
    const std::string& Text() const { return m_text; }
    // The decimal integer at the start, read the way atoi reads it (leading
    // blanks, a sign, digits), clamped to the 32-bit range; 0 when none.
    int32_t Value() const;

private:
    std::string m_text;
};

// RFC 3986 percent-encoding: every byte but A-Z a-z 0-9 - . _ ~ becomes %XX.
std::string SPercentEncode(const std::string& text);
// True when the text holds a byte below 0x20 or 0x7F.
bool SHasControlChar(const char* text);
// A host name the query may go to: letters, digits, '.' and '-' only (no
// port, user, path or spaces that could steer the request elsewhere).
bool SIsPlainHostName(const std::string& host);

// Where and how long the query runs. The operator's endpoint listens on
// port 80; tests point it at a local server.
struct SActivityHttpSettings {
    int32_t port = 80;
    int32_t connectTimeoutMs = 5000;
    int32_t totalTimeoutMs = 8000;
};

// One HTTP/1.0 GET of `path` on host:port with the agent text, direct (no
// proxy), no redirects, within the time-outs. The answer body as far as it
// arrived (empty when the exchange failed).
std::string SActivityHttpGet(const std::string& host, const std::string& path, const std::string& agent,
                             const SActivityHttpSettings& settings);

class SClientSocietyUtiliyMgr final : public IClientLogicModule {
public:
    SClientSocietyUtiliyMgr();
    ~SClientSocietyUtiliyMgr() override;
    SClientSocietyUtiliyMgr(const SClientSocietyUtiliyMgr&) = delete;
    SClientSocietyUtiliyMgr& operator=(const SClientSocietyUtiliyMgr&) = delete;

    bool Init() override;
    void Shutdown() override;
    void Reset() override;

    // ---- methods the scripts and the chat and mail modules call
    void Touch(const char* name);
    int32_t GetOnlineState(const char* name);
    int32_t GetLv(const char* name);
    int32_t GetProf(const char* name);
    const char* GetFeel(const char* name) const;
    void RpNotify(const char* name, const char* feel, int32_t lv, int32_t prof, int32_t flags);
    const char* BeginItrRecentTouch();
    const char* NextRecentTouch();
    void ActivityCode(const char* code);

    // The 1,000 ms tick: one "Rp" per contact whose facts are pending.
    void OnTick();

    const std::list<SRecentTouch>& GetContacts() const { return m_list; }
    SActivityHttpSettings& HttpSettings() { return m_http; }
    // The host of the activity-code query: op.ini [Other] SvrHost as the
    // application read it; the string table's default when empty.
    using SHostSource = std::string (*)();
    static void SetHostSource(SHostSource source);
    static SHostSource GetHostSource();

private:
    using Iter = std::list<SRecentTouch>::iterator;
    Iter Find(const char* name);
    // Touch, answering the entry.
    Iter TouchEntry(const char* name);
    // The entry of a name, touched when new, marked for a refresh.
    SRecentTouch* AskFacts(const char* name);
    // Moves the iteration position off an entry about to move or go.
    void StepOff(Iter it);

    std::list<SRecentTouch> m_list;
    Iter m_itr;
    SActivityHttpSettings m_http;
};

SClientSocietyUtiliyMgr* SGetSocietyUtility();
std::unique_ptr<IClientLogicModule> SMakeSocietyUtility();
