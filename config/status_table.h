#pragma once
#include <cstdint>

#include "config/npc_tables.h"
#include "config/string_tables.h"

// The status templates, "./settings/skill/status.txt": one row per kind of
// timed effect that the server lays on world objects. The template id is the
// 1-based row position; the id column itself is loaded but not used.

constexpr const char* kNpcStatusName = "NpcStatus";
constexpr const char* kNpcStatusPath = "./settings/skill/status.txt";

// Columns in declaration order. A run of numbered columns is named by its
// first column.
enum : int32_t {
    kStatusId = 0,
    kStatusName = 1,               // text
    kStatusPersist = 2,            // total duration
    kStatusEventMask = 3,
    kStatusPrecond = 4,
    kStatusTimeTriggerTime = 5,
    kStatusTimeTriggerParam = 6,
    kStatusGroup = 7,
    kStatusLevel = 8,
    kStatusCategory0 = 9,          // .. 11
    kStatusPileCount = 12,
    kStatusReplace = 13,
    kStatusShare = 14,
    kStatusManual = 15,            // 0 not removable, 2 removed on a right-button release
    kStatusOffline = 16,
    kStatusDead = 17,
    kStatusSync = 18,
    kStatusSave = 19,
    kStatusExtraParam0 = 20,       // .. 22
    kStatusIcon = 23,              // text
    kStatusDesc = 24,              // text
    kStatusCustomDesc = 25,        // text
    kStatusDescParamAffect = 26,
    kStatusBodyEfId0 = 27,         // .. 31
    kStatusProcessBar = 32,        // -1: no progress bar
    kStatusValue = 33,
    kStatusColumnCount = 34,
};

constexpr int32_t kStatusCategoryCount = 3;
constexpr int32_t kStatusExtraParamCount = 3;
constexpr int32_t kStatusBodyEfCount = 5;

// `status_manual` values.
constexpr int32_t kStatusManualForbidden = 0;
constexpr int32_t kStatusManualOnRelease = 2;

class SStatusTemplateSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;

protected:
    ~SStatusTemplateSet() override = default;
};

class SStatusTemplateSetCreator : public STabCreatorOf<SStatusTemplateSet> {
public:
    SStatusTemplateSetCreator();
};

extern SStatusTemplateSetCreator gStatusTemplateSetCreator;

// The loaded table through the client's reader block; null when absent.
ILogicCfg* SGetStatusTemplateTable();
// Template id 1..count; the empty row otherwise. Cells read -1 (integers)
// or the empty text where the file lacks the column.
SCfgTableRow SGetStatusTemplateRow(int64_t templateId);
