#pragma once
#include <cstdint>
#include <vector>

struct SStatus;

// The statuses lying on one world object, in arrival order, as records of
// the status-record pool (world/status/status.h). The owner is found by its
// pool index when events are raised and body effects shown; the bodies are
// in world/status/status_list.cpp.
struct SNpcStatusList {
    int32_t owner = -1;
    std::vector<SStatus*> records;
    int32_t cursor = 0;  // script iteration

    void SetOwner(int32_t ownerIndex);
    // Empties the list: every record goes back to the pool, without events
    // and without touching the model (the object is being cleared).
    void Clear();

    // The record with that instance id, or null.
    SStatus* Find(int32_t instanceId) const;
    // The first record of that template, or null.
    SStatus* FindByTemplate(int32_t templateId) const;

    // Creates and appends a record and raises the add events; null (and
    // nothing done) when one with that instance id is held or creation
    // fails. Answers the new record.
    SStatus* AddIfAbsent(int32_t instanceId, int32_t templateId);
    // Message 101 on the own avatar: adds the status with its elapsed time
    // and pile when absent; otherwise sets the elapsed time, then the pile,
    // each with its change event.
    void AddOrUpdate(int32_t instanceId, int32_t templateId, int32_t elapsed, int32_t pile);
    // Message 103: one field (0 elapsed, 1 pile) of a held status with its
    // change event; another field does nothing.
    void SetField(int32_t instanceId, int32_t field, int32_t value);
    // Raises the remove events, takes the record out and gives it back to
    // the pool; false when none has that instance id.
    bool Remove(int32_t instanceId);

    // Asks the server to remove the status ("RmvStatus" with the instance
    // id) when the list holds it and its template allows removal.
    void ReqRmvStatus(int32_t instanceId);
    // "RmvStatus" for each status whose template is removed on a release of
    // the right mouse button, one request each.
    void ReqRmvCancelableStatus();

    // Script iteration (the names are the scripts').
    void BeginInterator();
    SStatus* NextIterator();
};
