#pragma once
#include <cstdint>
#include <map>
#include <vector>

class SMap;
class SPlayer;
struct SNpc;

// A player's talent styles. A style is one allotment of talent points over
// the two talent groups of the player's profession; a player owns at most
// two styles and plays with one of them (the current style). The server
// sends the whole state in message 97; everything else is driven by the
// scripts, and results reach them as OnTalentEvent events. Every player
// record holds one list (SPlayer::GetTalent). Logic thread only.

// Message 97: 3 header bytes and two style records of 307 bytes, each with
// three group records of 99 bytes holding 48 talent entries of 2 bytes.
inline constexpr uint32_t kTalentMsgLen = 617;
inline constexpr uint32_t kTalentMsgHeadLen = 3;
inline constexpr uint32_t kTalentStyleRecordLen = 307;
inline constexpr uint32_t kTalentStyleHeadLen = 10;
inline constexpr uint32_t kTalentGroupRecordLen = 99;
inline constexpr uint32_t kTalentGroupHeadLen = 3;
inline constexpr uint32_t kTalentEntryLen = 2;
inline constexpr int32_t kTalentMsgStyles = 2;
inline constexpr int32_t kTalentMsgGroups = 3;
inline constexpr int32_t kTalentMsgEntries = 48;

inline constexpr int32_t kTalentMaxStyles = 2;
inline constexpr int32_t kTalentGroupCnt = 2;
// The task value that holds the end of the switch cooldown (server Unix
// seconds).
inline constexpr int32_t kTalentSwitchCdTask = 54;
// Map categories in which switching styles starts a cooldown.
inline constexpr int32_t kTalentCdMapCates[] = {3, 4, 8};

// One talent group of a style: points by talent id, and their sum.
struct STalentGroup {
    std::map<uint32_t, int32_t> talents;
    int32_t total = 0;
};

struct STalentStyle {
    std::map<uint32_t, STalentGroup> groups;
    int32_t mainTalent = 0;
    int32_t leftPoints = 0;
    int32_t suit = -1;

    STalentGroup* FindGroup(uint32_t group);
    const STalentGroup* FindGroup(uint32_t group) const;
};

// Points assigned tentatively to one talent since the pre-add began.
struct STalentPreAdd {
    uint32_t talent = 0;
    int32_t points = 0;
};

class STalentList {
public:
    STalentList() = default;

    // Player record set-up: no style, no pending points, owned by the
    // record at `playerIndex`.
    void Init(int32_t playerIndex);
    // Player record release: every style dropped, no owner.
    void Release();

    // ---- requests and server verdicts (the scripts' methods)
    void ReqAddTalentStyle(int32_t main);
    void ReqSwitchTalentStyle(int32_t style);
    void ReqSaveSuitByTalent(int32_t style, int32_t suit);
    void SaveSuitByTalent(int32_t style, int32_t suit);
    void SendTalentOpResult(int32_t result, int32_t style = -1, int32_t cooldown = -1);

    // ---- queries
    int32_t GetSuitByTalent(int32_t style) const;
    int32_t GetTalentStyleCnt() const { return static_cast<int32_t>(m_styles.size()); }
    int32_t GetTalentGroupCnt() const { return kTalentGroupCnt; }
    int32_t GetTalentGroupId(int32_t i) const;
    int32_t GetTalentLeftPoint(int32_t style) const;
    int32_t GetTalentGroupArranged(int32_t style, int32_t group) const;
    int32_t GetTalentP(int32_t style, int32_t talent) const;
    int32_t GetCurTalentStyle() const { return m_curStyle; }
    int32_t GetMainTalent(int32_t style) const;
    int32_t GetCurMainTalent() const;
    int32_t CalcCurLvPoints() const;

    // ---- tentative points
    void BeginPreAdd(int32_t main = 0);
    int32_t PreCanAddPoint(int32_t talent) const;
    void PreAddPoint(int32_t talent, int32_t points);
    int32_t PreCanRmvPoint(int32_t talent) const;
    void PreRmvPoint(int32_t talent, int32_t points);
    void EndPreAdd() {}
    void ExcPreAdd();
    void CancelPreAdd();
    int32_t PreHasChoice() const { return m_pending.empty() ? 0 : 1; }

    // ---- local changes
    void DoAddTalentStyle(int32_t main);
    void DoSwitchStyle(int32_t style);
    // The first argument is not used.
    void DoAddPoint(int32_t unused, int32_t talent, int32_t points);
    void AddTalentRes(int32_t n);
    void ClearTalentStyle(int32_t style);

    // ---- switch cooldown
    int32_t GetSwitchCDTime() const;
    int32_t CanNeedCDSwtTalent() const;

    // ---- for other modules
    // Message 97. A message shorter than 617 bytes, or whose style, group
    // or talent count exceeds the room the message has, changes nothing;
    // otherwise its styles replace the list's. 1 when applied.
    int32_t OnTalentMsg(const uint8_t* msg, uint32_t length);
    // The avatar entered `map` (null when its map slot is not valid).
    void RefreshSwitchTalentCD(SMap* map);

    // ---- parts of the operations above
    bool CanAddTalentStyle(int32_t main) const;
    // Adds a style and sends the request; false when refused.
    bool TryAddTalentStyle(int32_t main);
    bool IsProfMainTalent(int32_t main) const;
    int32_t CalcFirstStylePoints() const;
    void SelectStyle(int32_t style);
    void AddLeftPoints(int32_t n);
    void ClearSwitchCD();
    // The pending entry of a talent; null when it has none.
    STalentPreAdd* FindPreAdd(uint32_t talent);
    const STalentPreAdd* FindPreAdd(uint32_t talent) const;

    // The owning player while it is live (its slot holds a record in use);
    // else null.
    SPlayer* LivePlayer() const;
    // The style at an index; null out of range.
    STalentStyle* Style(int32_t style);
    const STalentStyle* Style(int32_t style) const;
    // The current style; null when none is current or the index names none.
    STalentStyle* CurStyle() { return Style(m_curStyle); }
    const STalentStyle* CurStyle() const { return Style(m_curStyle); }

    const std::vector<STalentStyle>& Styles() const { return m_styles; }
    const std::vector<STalentPreAdd>& Pending() const { return m_pending; }
    int32_t PlayerIndex() const { return m_player; }

private:
    // The switch cooldown's end moves to now + seconds.
    void StartSwitchCD(int64_t seconds) const;

    std::vector<STalentPreAdd> m_pending;
    std::vector<STalentStyle> m_styles;
    int32_t m_curStyle = -1;
    int32_t m_player = -1;
};

// The group of a talent (talent_parent_group_id of its row; -1 without).
int32_t STalentGroupOf(int32_t talent);

// The talents port of the skill module (message 97) and of the world
// objects (map entry, main talent): installed by the client wiring.
class ISkillTalentsPort;
class IWorldTalentsPort;
ISkillTalentsPort* STalentSkillPort();
IWorldTalentsPort* STalentWorldPort();
