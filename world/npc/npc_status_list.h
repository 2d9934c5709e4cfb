#pragma once
#include <cstdint>
#include <vector>

struct SStatus;

// The statuses lying on one world object, in arrival order. Fields and the
// owner/clear steps are here; the statuses change adds the rest.
struct SNpcStatusList {
    int32_t owner = -1;
    std::vector<SStatus*> records;
    int32_t cursor = 0;  // script iteration

    void SetOwner(int32_t ownerIndex);
    // Empties the list. The status-record pool comes with the statuses
    // change, which gives the records back here.
    void Clear();

    // Not built yet: no status is held; nothing is sent.
    bool IsHaveStatus(int32_t statusId) const;
    void ReqRmvStatus(int32_t instanceId);
    void ReqRmvCancelableStatus();
};
