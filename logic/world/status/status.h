#pragma once
#include <cstdint>
#include <memory>

#include "core/client_modules.h"

// Statuses: the timed effects the server lays on world objects. The server
// owns them; the client keeps one record per status in the object's status
// list (SNpcStatusList, world/npc/npc_status_list.h), shows the template's
// body effects on the object's model, tells the scripts, and asks the server
// to remove one ("RmvStatus"). The module SStatusMgr reads messages 99 to 103.
// Everything runs on the logic thread but the local id counter, which is
// atomic.

// Capacity of the status-record pool (20 for each of the 778 objects).
inline constexpr int32_t kStatusPoolSize = 15560;
// The first instance id the client gives a status the server sent with id 0;
// the ids then count up, wrapping through 32 bits and never giving 0.
inline constexpr int32_t kFirstLocalStatusId = -1000;
// The delayed-action kind of statuses in the scripts' OnDlyAction events
// (dly_action_buff); the skill cast bar is kind 1.
inline constexpr int32_t kDlyActionBuff = 2;

// Message ids and fixed lengths.
inline constexpr uint8_t kMsgStatusList = 99;       // variable: 5 + 6 per entry
inline constexpr uint8_t kMsgStatusAdd = 100;
inline constexpr uint8_t kMsgSelfStatusSync = 101;
inline constexpr uint8_t kMsgStatusRemove = 102;
inline constexpr uint8_t kMsgSelfStatusField = 103;
inline constexpr uint32_t kStatusListHeadLen = 5;
inline constexpr uint32_t kStatusListEntryLen = 6;
inline constexpr uint32_t kStatusAddLen = 11;
inline constexpr uint32_t kSelfStatusSyncLen = 12;
inline constexpr uint32_t kStatusRemoveLen = 9;
inline constexpr uint32_t kSelfStatusFieldLen = 10;
// Fields of message 103.
inline constexpr int32_t kStatusFieldElapsed = 0;
inline constexpr int32_t kStatusFieldPile = 1;

// One status on one object: a 16-byte record of the status-record pool.
struct SStatus {
    int32_t id = 0;          // the server's instance id, or a local one
    int32_t templateId = 0;  // row position in "status.txt"
    int32_t elapsed = 0;     // elapsed part of the duration, as reported
    int32_t pile = 0;        // current pile count

    // The scripts' view. For a template id outside the table integers read
    // 0 and texts the empty text; a column the file lacks reads -1 or the
    // empty text.
    int32_t GetID() const { return id; }
    int32_t GetTempID() const { return templateId; }
    // The remaining duration when the template has one (status_persist
    // above 0), else status_persist as read.
    int32_t GetPersist() const;
    int32_t GetTotalPersist() const;
    int32_t GetCurPileCount() const { return pile; }
    // status_extra_param_n for n 0 to 2; 0 for other n.
    int32_t GetParam(int32_t n) const;
    const char* GetIcon() const;
    const char* GetDesc() const;
    const char* GetCustomDesc() const;
    const char* GetName() const;
    int32_t GetDescParamAffect() const;

    // An integer or text column of the template (-1 / the empty text when
    // the template is outside the table).
    int32_t TemplateInt(int32_t column) const;
    const char* TemplateStr(int32_t column) const;
    bool HasIcon() const;
    // status_processbar is not -1.
    bool HasProgressBar() const;
};
static_assert(sizeof(SStatus) == 16, "a status record is four words");

// Creates the status-record pool for SStatus records (the global data
// set-up's pool hook); 1 or 0.
int SCreateStatusPool(int32_t capacity);
// The local instance-id counter back to kFirstLocalStatusId (when the pools
// are made).
void SResetStatusSerial();
// Sets the counter so that the next local id is `next` (0 is then skipped).
void SSetStatusSerialCounter(int32_t next);
// The next local instance id: one atomic step of the counter, 0 skipped.
int32_t SNextLocalStatusId();

// A new record {instance id, or a local one when 0; template id; 0; 0};
// null when the template id is not 1 to the row count of "status.txt" or
// the pool is exhausted.
SStatus* SCreateStatus(int32_t templateId, int32_t instanceId);
// Gives a record back to the pool with its first two words cleared; null
// and records of no pool are ignored.
void SReleaseStatus(SStatus* status);

class SStatusMgr final : public IClientLogicModule {
public:
    SStatusMgr();
    ~SStatusMgr() override;
    SStatusMgr(const SStatusMgr&) = delete;
    SStatusMgr& operator=(const SStatusMgr&) = delete;

    // Publishes the module as the script global StatusMgr; true when that
    // succeeded.
    bool Init() override;
    void Shutdown() override {}
    void Reset() override {}
    // Messages 99 to 103, each read whole: a message shorter than its
    // layout changes nothing. The answer is 1 when the message was read
    // (whether or not its object was found), 0 when it was refused.
    int OnMessage(const uint8_t* data, uint32_t length) override;

    // The scratch record set to {0, template id, 0, 0} to describe a
    // template to the scripts; null for a template id of 0 or below. The
    // record is refilled by the next call.
    SStatus* GetDescStatus(int32_t templateId);

private:
    bool OnStatusList(const uint8_t* data, uint32_t length);
    bool OnStatusAdd(const uint8_t* data, uint32_t length);
    bool OnSelfStatusSync(const uint8_t* data, uint32_t length);
    bool OnStatusRemove(const uint8_t* data, uint32_t length);
    bool OnSelfStatusField(const uint8_t* data, uint32_t length);

    SStatus m_desc;
};

// The module while one exists, else null.
SStatusMgr* SGetStatusMgr();
std::unique_ptr<IClientLogicModule> SMakeStatusMgr();
