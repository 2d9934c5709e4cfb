/*
 * Keeps a most-recent-first list of up to 36 contacts, each holding the level, profession, online
 * bit and mood text the server last reported, and runs the one-off activity-code HTTP query. Touch
 * moves a name to the front, evicting from the back when the list is full. The Get* queries add a
 * name only when it is new and mark it for a refresh. The 1,000 ms tick then sends one "Rp" per
 * marked entry, and the answer comes back through RpNotify, which raises ChaterInfoChg. The script
 * iteration cursor m_itr is stepped past any entry that moves or is erased.
 */
#include "social/society_utility.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "base/checked_format.h"
#include "base/curl_api.h"
#include "core/client_core.h"
#include "core/frame_scheduler.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "login/login_mgr.h"
#include "player/player.h"
#include "player/player_set.h"
#include "sys/clock.h"

namespace {

// Set by the constructor. The destructor clears it only while it still points at that instance, so
// a newer instance is not forgotten when an older one is destroyed.
SClientSocietyUtiliyMgr* g_society = nullptr;
SFriendFactsLookup g_friendLookup = nullptr;
SClientSocietyUtiliyMgr::SHostSource g_hostSource = nullptr;

constexpr int32_t kTickGroup1000Ms = 8;
constexpr int32_t kStrDefaultHost = 3682;
constexpr int32_t kStrPathFormat = 3683;
// The request path, as the query buffer held it.
constexpr size_t kMaxPathBytes = 1024;

// Scheduler callback; the context is the manager that Init registered.
void TickThunk(void* context) { static_cast<SClientSocietyUtiliyMgr*>(context)->OnTick(); }

bool IsEmpty(const char* text) { return text == nullptr || text[0] == 0; }

// libcurl write callback. It returns size*count even when Append drops bytes past its cap, because
// a shorter count would make curl abort the transfer.
size_t WriteAnswer(char* data, size_t size, size_t count, void* context)
{
    static_cast<SActivityAnswer*>(context)->Append(data, size * count);
    return size * count;
}

} // namespace

void SSetFriendFactsLookup(SFriendFactsLookup lookup) { g_friendLookup = lookup; }
SFriendFactsLookup SGetFriendFactsLookup() { return g_friendLookup; }

// The lookup fills a local first, so `out` is written only on success. A null `out` just tests
// whether the name is a friend.
bool SFindFriendFacts(const char* name, SFriendFacts* out)
{
    if (IsEmpty(name) || g_friendLookup == nullptr)
        return false;
    SFriendFacts facts;
    if (!g_friendLookup(name, &facts))
        return false;
    if (out != nullptr)
        *out = facts;
    return true;
}

// ---------------------------------------------------------------- HTTP

void SActivityAnswer::Append(const char* data, size_t size)
{
    // A chunk that would cross the cap is cut to the room left. For example, with 1,000 bytes
    // held, a 50-byte chunk keeps 23 of its bytes and later chunks are ignored.
    if (data == nullptr || m_text.size() >= kMaxBytes)
        return;
    m_text.append(data, std::min(size, kMaxBytes - m_text.size()));
}

int32_t SActivityAnswer::Value() const
{
    size_t at = 0;
    const std::string& t = m_text;
    // Skips a space and the bytes tab through carriage return, the same set that isspace accepts
    // in the C locale.
    while (at < t.size() && (t[at] == ' ' || (t[at] >= '\t' && t[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < t.size() && (t[at] == '+' || t[at] == '-'))
        negative = t[at++] == '-';
    int64_t v = 0;
    for (; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at) {
        v = v * 10 + (t[at] - '0');
        // The magnitude is held at INT32_MAX+1, so long digit runs cannot overflow int64 and
        // "-2147483648" still reaches INT32_MIN after negation. For example, "99999999999" gives
        // INT32_MAX and "-99999999999" gives INT32_MIN.
        if (v > int64_t{INT32_MAX} + 1)
            v = int64_t{INT32_MAX} + 1;
    }
    if (negative)
        v = -v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

std::string SPercentEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Two uppercase hex digits of the byte follow the '%'; for example, a space becomes
            // %20 and '/' becomes %2F.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool SHasControlChar(const char* text)
{
    if (text == nullptr)
        return false;
    // Read as unsigned so that bytes from 0x80 up, such as UTF-8 text, are not taken for control
    // characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        if (*p < 0x20 || *p == 0x7F)
            return true;
    return false;
}

bool SIsPlainHostName(const std::string& host)
{
    // Rejects a leading '-' or '.'; 253 is the longest DNS name.
    if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.')
        return false;
    for (unsigned char c : host)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

std::string SActivityHttpGet(const std::string& host, const std::string& path, const std::string& agent,
                             const SActivityHttpSettings& settings)
{
    SActivityAnswer answer;
    // No handle means no request at all, and the empty answer reads as value 0.
    CURL* c = SCurl().easy_init();
    if (c == nullptr)
        return {};
    // The port is always written out, and `path` must start with '/' for the URL to be well
    // formed; ActivityCode makes sure it does.
    const std::string url = "http://" + host + ":" + std::to_string(settings.port) + path;
    SCurl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    SCurl().easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only plain http is allowed, and together with no redirects and no proxy, the request can
    // reach only the host that was checked.
    SCurl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    SCurl().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    SCurl().easy_setopt(c, CURLOPT_PROXY, "");  // direct, whatever the environment says
    SCurl().easy_setopt(c, CURLOPT_HTTPGET, 1L);
    SCurl().easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    SCurl().easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    SCurl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeoutMs));
    SCurl().easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.totalTimeoutMs));
    SCurl().easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteAnswer);
    SCurl().easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    // A time-out or a cut connection keeps what arrived before it.
    SCurl().easy_perform(c);
    SCurl().easy_cleanup(c);
    return answer.Text();
}

// ---------------------------------------------------------------- module

SClientSocietyUtiliyMgr::SClientSocietyUtiliyMgr() : m_itr(m_list.end()) { g_society = this; }

SClientSocietyUtiliyMgr::~SClientSocietyUtiliyMgr()
{
    if (g_society == this)
        g_society = nullptr;
}

SClientSocietyUtiliyMgr* SGetSocietyUtility() { return g_society; }

std::unique_ptr<IClientLogicModule> SMakeSocietyUtility() { return std::make_unique<SClientSocietyUtiliyMgr>(); }

void SClientSocietyUtiliyMgr::SetHostSource(SHostSource source) { g_hostSource = source; }
SClientSocietyUtiliyMgr::SHostSource SClientSocietyUtiliyMgr::GetHostSource() { return g_hostSource; }

// Fails unless the script environment exists and the object can be published as SocietyUtility.
// The result is whether the 1,000 ms tick group accepted OnTick.
bool SClientSocietyUtiliyMgr::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    if (!SSetLuaGlobalObject("SocietyUtility", this, "SClientSocietyUtiliyMgr"))
        return false;
    m_itr = m_list.end();
    return core->GetScheduler().Register(kTickGroup1000Ms, TickThunk, this) != 0;
}

void SClientSocietyUtiliyMgr::Shutdown()
{
    m_list.clear();
    m_itr = m_list.end();
}

void SClientSocietyUtiliyMgr::Reset() { Shutdown(); }

SClientSocietyUtiliyMgr::Iter SClientSocietyUtiliyMgr::Find(const char* name)
{
    for (Iter it = m_list.begin(); it != m_list.end(); ++it)
        if (it->name == name)
            return it;
    return m_list.end();
}

// Erasing an entry would leave m_itr dangling, and splicing would carry the cursor to the front.
// Moving the cursor on to the following entry, or to end(), keeps it a live iterator.
void SClientSocietyUtiliyMgr::StepOff(Iter it)
{
    if (m_itr == it)
        ++m_itr;
}

SClientSocietyUtiliyMgr::Iter SClientSocietyUtiliyMgr::TouchEntry(const char* name)
{
    Iter it = Find(name);
    if (it != m_list.end()) {
        StepOff(it);
        // splice relinks the node without copying it.
        m_list.splice(m_list.begin(), m_list, it);
        return m_list.begin();
    }
    // Evicts the least recently touched entries until fewer than 36 remain, stepping the cursor
    // off each one before it is erased.
    while (m_list.size() >= kMaxRecentTouch) {
        Iter last = std::prev(m_list.end());
        StepOff(last);
        m_list.erase(last);
    }
    SRecentTouch entry;
    entry.name = name;
    m_list.push_front(std::move(entry));
    return m_list.begin();
}

void SClientSocietyUtiliyMgr::Touch(const char* name)
{
    if (!IsEmpty(name))
        TouchEntry(name);
}

// A listed name keeps its place; only a new one is pushed to the front. Either way refresh is set,
// so each call queues one "Rp" for the next tick. The value read now is what was stored before,
// which for a new entry is the defaults: online, level 0, profession 0.
SRecentTouch* SClientSocietyUtiliyMgr::AskFacts(const char* name)
{
    if (IsEmpty(name))
        return nullptr;
    Iter it = Find(name);
    if (it == m_list.end())
        it = TouchEntry(name);
    it->refresh = 1;
    return &*it;
}

int32_t SClientSocietyUtiliyMgr::GetOnlineState(const char* name)
{
    const SRecentTouch* e = AskFacts(name);
    return e != nullptr ? (e->flags & 1) : 0;
}

int32_t SClientSocietyUtiliyMgr::GetLv(const char* name)
{
    const SRecentTouch* e = AskFacts(name);
    return e != nullptr ? e->lv : 0;
}

int32_t SClientSocietyUtiliyMgr::GetProf(const char* name)
{
    const SRecentTouch* e = AskFacts(name);
    return e != nullptr ? e->prof : 0;
}

// Read-only: it neither touches nor marks a refresh. The pointer lives until the entry's feel is
// reassigned or the entry is erased.
const char* SClientSocietyUtiliyMgr::GetFeel(const char* name) const
{
    if (IsEmpty(name))
        return "";
    for (const SRecentTouch& e : m_list)
        if (e.name == name)
            return e.feel.c_str();
    return "";
}

void SClientSocietyUtiliyMgr::RpNotify(const char* name, const char* feel, int32_t lv, int32_t prof, int32_t flags)
{
    if (IsEmpty(name))
        return;
    // Answers for a name no longer listed, for example one evicted since its request, are dropped.
    Iter it = Find(name);
    if (it == m_list.end())
        return;
    // With the online bit set, the server's level and profession are taken. Offline, they come
    // from the friend list, or are 0 for a name that is not a friend.
    if ((flags & 1) != 0) {
        it->lv = lv;
        it->prof = prof;
    } else {
        SFriendFacts facts;
        const bool known = SFindFriendFacts(name, &facts);
        it->lv = known ? facts.level : 0;
        it->prof = known ? facts.prof : 0;
    }
    it->feel = feel != nullptr ? feel : "";
    it->flags = flags;
    // Clearing refresh drops any re-request still pending for this entry, since fresh facts have
    // just arrived.
    it->refresh = 0;
    it->updateTime = plat::TickCount();
    // The entry may go while the scripts run; the event gets its own copy.
    const std::string copy = it->name;
    SRaiseLuaEvent("OnChatEvent", "ChaterInfoChg", {copy.c_str()});
}

const char* SClientSocietyUtiliyMgr::BeginItrRecentTouch()
{
    m_itr = m_list.begin();
    return m_itr != m_list.end() ? m_itr->name.c_str() : nullptr;
}

const char* SClientSocietyUtiliyMgr::NextRecentTouch()
{
    if (m_itr != m_list.end())
        ++m_itr;
    return m_itr != m_list.end() ? m_itr->name.c_str() : nullptr;
}

// Refresh is cleared whether or not building the message succeeded, so a failed request is not
// retried until the next Get* call marks the entry again.
void SClientSocietyUtiliyMgr::OnTick()
{
    for (SRecentTouch& e : m_list) {
        if (e.refresh == 0)
            continue;
        SRpcMsg msg;
        if (msg.Begin("Rp") != 0 && msg.Args().PutString(e.name.c_str()) != 0)
            msg.Send();
        e.refresh = 0;
    }
}

// An empty code or no local player raises nothing. Otherwise ActivityCodeResult is raised with 0
// when the code, the agent or the host fails its check, and with the leading integer of the answer
// body when they pass.
void SClientSocietyUtiliyMgr::ActivityCode(const char* code)
{
    if (IsEmpty(code))
        return;
    const SPlayer* me = SGetMe();
    if (me == nullptr)
        return;
    int32_t result = 0;
    // The code and the agent text go into the request line and a header:
    // a control character there could end the line and start another.
    char agent[kPlayerText32Size + 1] = {};
    // The buffer is one byte longer than the copied field and zero-filled, so the agent text stays
    // terminated whatever the field holds.
    std::memcpy(agent, me->Text32, kPlayerText32Size);
    // The configured host wins; when it is absent or empty, the string table's default is used.
    std::string host = g_hostSource != nullptr ? g_hostSource() : std::string();
    if (host.empty()) {
        const char* fallback = SGetStringResText(kStrDefaultHost);
        host = fallback != nullptr ? fallback : "";
    }
    if (!SHasControlChar(code) && !SHasControlChar(agent) && SIsPlainHostName(host)) {
        const SClientLoginMgr* login = SGetClientLoginMgr();
        const uint32_t svrId = login != nullptr ? login->GetSvrId() : 0;
        const char* format = SGetStringResText(kStrPathFormat);
        char path[kMaxPathBytes] = {};
        // The agent and the code are percent-encoded, so they cannot add '/', '?' or '&' to the
        // path.
        SFormatChecked(path, sizeof path, format != nullptr ? format : "",
                       {SPercentEncode(agent), me->BaseValueA, svrId, SPercentEncode(code)});
        std::string target = path;
        // A path is joined straight onto host:port, so one without a leading slash gets it. For
        // example, "a?b" becomes "/a?b".
        if (target.empty() || target.front() != '/')
            target.insert(target.begin(), '/');
        SActivityAnswer answer;
        const std::string body = SActivityHttpGet(host, target, agent, m_http);
        answer.Append(body.data(), body.size());
        result = answer.Value();
    }
    SRaiseLuaEvent("OnTaskEvent", "ActivityCodeResult", {result});
}
