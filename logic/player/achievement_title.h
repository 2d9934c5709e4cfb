#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

// Achievements and titles of the local player.
//
// Achievement ids run 1 to 512; the server sends every state at login and
// the scripts apply single changes. Titles are owned with an end time and
// worn by the avatar, one per colour slot 0 to 7.

inline constexpr int32_t kAchievementCount = 512;
inline constexpr uint32_t kAchievementMsgLength = 1 + kAchievementCount;
inline constexpr int32_t kTitleColourCount = 8;
inline constexpr uint32_t kTitleRecordBytes = 6;

enum : uint8_t { kAchNotGained = 0, kAchGained = 1, kAchRewarded = 2 };

// The avatar's title slots, as the title member needs them. The NPC module
// supplies the real one; with none installed there is no avatar.
class ITitleWearer {
public:
    virtual bool HasAvatar() const = 0;
    // The id worn in a colour slot 0..7; 0 for none.
    virtual int32_t GetTitleSlot(int32_t colour) const = 0;
    virtual void SetTitleSlot(int32_t colour, int32_t id) = 0;
    // The head information shows the slots: it is redrawn after a change.
    virtual void MarkHeadRefresh() = 0;

protected:
    ~ITitleWearer() = default;
};
void SSetTitleWearer(ITitleWearer* wearer);
ITitleWearer* SGetTitleWearer();

class SItem;

class SPlayerAchievement {
public:
    void Reset(int32_t owner);

    // Message 17: exactly 513 bytes; anything else is ignored whole.
    void OnStatesMessage(const uint8_t* data, uint32_t length);

    // -1 when the row or the value is missing.
    static int32_t GetAchVal(int32_t id);
    // The sum of the values of every achievement not in state 0 (a missing
    // row adds -1). Summed in 64 bits and saturated to 32.
    int32_t GetTotalAchieveVal() const;
    void GainAchievement(int32_t id);
    void ProcessAchieveRwded(int32_t id);
    void ReqRwd(int32_t id) const;
    static int32_t GetAchParentId(int32_t id);
    // The four item keys of reward n (0..3) of an achievement; false when n
    // is out of range or the text is empty or unparsable.
    static bool GetAchRwdItemKeys(int32_t n, int32_t id, int32_t keys[4]);
    // That reward as a description item; null as for the keys.
    static SItem* GetAchRwdItem(int32_t n, int32_t id);

    // State of an achievement id; 0 outside 1..512.
    int32_t GetState(int32_t id) const;
    bool IsGained(int32_t id) const { return GetState(id) != kAchNotGained; }
    bool IsRwded(int32_t id) const { return GetState(id) == kAchRewarded; }

    int32_t Owner = -1;
    uint8_t State[kAchievementCount] = {};
};

struct SPlayerTitleObj {
    int32_t Id = 0;
    int64_t ExpireTime = -1;   // Unix seconds; -1: never ends

    // -1 for a negative end, else its low 32 bits.
    int32_t GetExpireTime() const
    {
        return ExpireTime < 0 ? -1 : static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ExpireTime)));
    }
    // Readers of the title's row (id - 1).
    const char* GetName() const;
    const char* GetDesc() const;
    int32_t GetColor() const;
    // Column "title_attr_append_%d"; -1 for n outside the columns.
    int32_t GetAttr(int32_t n) const;
    const char* GetDisplayEF() const;
    int32_t GetPriority() const;
    int32_t GetParentTitle() const;
    int32_t GetNameType() const;
};

// The held titles by id, in ascending order. Scripts keep the addresses of
// these records, so a record never moves or goes back to the heap while the
// title member lives: a removed title's record waits on a free list, still
// holding the removed title, until a later title reuses it in place.
class STitleRecords {
public:
    using Index = std::map<int32_t, SPlayerTitleObj*>;

    STitleRecords() = default;
    STitleRecords(const STitleRecords&) = delete;
    STitleRecords& operator=(const STitleRecords&) = delete;

    size_t size() const { return m_index.size(); }
    bool empty() const { return m_index.empty(); }
    size_t count(int32_t id) const { return m_index.count(id); }
    SPlayerTitleObj& at(int32_t id) const { return *m_index.at(id); }
    Index::const_iterator begin() const { return m_index.begin(); }
    Index::const_iterator end() const { return m_index.end(); }

    // Null when the id is not held.
    SPlayerTitleObj* Find(int32_t id) const;
    // The held title with the smallest id of at least `id`; null when none.
    SPlayerTitleObj* FirstFrom(int64_t id) const;
    // The record of the id: the held one, else a record taken from the free
    // list (or a new one) with the id and no expiry.
    SPlayerTitleObj& Put(int32_t id);
    // False when the id is not held.
    bool Erase(int32_t id);
    void Clear();

private:
    std::deque<SPlayerTitleObj> m_records;
    std::vector<SPlayerTitleObj*> m_free;
    Index m_index;
};

class SPlayerTitle {
public:
    void Reset(int32_t owner);
    void Release();

    // Message 18: byte 0 the id, then whole 6-byte records (title id u16,
    // remaining seconds i32). A trailing part record is not read.
    void OnTitlesMessage(const uint8_t* data, uint32_t length);

    bool HaveTitle(int32_t id) const { return Titles.count(id) != 0; }
    // Null for id 0, an id above the table's rows, or a title not owned.
    SPlayerTitleObj* GetTitleById(int32_t id) const;
    // The id worn in a colour; 0 outside 0..7 or without an avatar.
    static int32_t GetTitleByColor(int32_t colour);
    void AddTitle(int32_t id);
    void RmvTitle(int32_t id);
    static void SwitchTitle(int32_t colour, int32_t id);
    void ReqSwitchTitle(int32_t colour, int32_t id) const;
    void RestartIter()
    {
        m_iterNext = 0;
        m_iterValid = true;
    }
    // The title at the cursor, advancing it; null at the end. The cursor is
    // the next id to show, so titles may come and go between two steps: a
    // removed title the cursor stood on moves it to the next one.
    SPlayerTitleObj* NextTitle();
    // The description record, showing title `id` without expiry; null for
    // an id outside 1 to the title table's row count. Every call answers
    // the same record, which is not a held title.
    SPlayerTitleObj* GetDescTitle(int32_t id);

    int32_t Owner = -1;
    STitleRecords Titles;

private:
    SPlayerTitleObj m_descTitle;
    int64_t m_iterNext = 0;
    bool m_iterValid = false;
};
