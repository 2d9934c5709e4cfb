#pragma once
#include <cstdint>

// Narrow ports from the skill module and the skill lists to modules built
// later (leagues, talents, task reminders, chat). Each module implements
// its port and registers it at start-up; until then the getter answers
// null, which means "absent": the caller takes its "none" branch (no
// league, nothing sent) and reports the missing port once per call site
// (SReportPortAbsent, world/ports.h). A port never invents a value.

// The local player's league, as learning and prayer read it.
class ISkillLeaguePort {
public:
    // The player belongs to a league.
    virtual bool HasLeague() = 0;
    // The player's current league contribution.
    virtual int32_t GetCurContribute() = 0;
    // The league's level of the skill; -1 without a league.
    virtual int32_t GetLeagueSkillLv(uint32_t skillId) = 0;
    // The player holds the league power (prayer settings: 64).
    virtual bool HavePower(int32_t power) = 0;
    // The league record: false when the player has none; else its skill
    // resources, prayer funds and prayer series limit.
    virtual bool GetRecord(int32_t* skillRes, int32_t* prayFunds, int32_t* praySeriesLimit) = 0;
    // The league's prayer allows the skill.
    virtual bool IsSkillCanPray(uint32_t skillId) = 0;

protected:
    ~ISkillLeaguePort() = default;
};

// The local player's talents: message 97.
class ISkillTalentsPort {
public:
    virtual void OnTalentMsg(const uint8_t* msg, uint32_t length) = 0;

protected:
    ~ISkillTalentsPort() = default;
};

// Task reminders ("apps").
class ISkillAppsPort {
public:
    // Removes the pending reminders of a kind (the skill list passes 3).
    virtual void RmvApp(int32_t kind) = 0;

protected:
    ~ISkillAppsPort() = default;
};

// Chat.
class ISkillChatPort {
public:
    // A chat line on a channel (the skill module's echo uses channel 1).
    virtual void ReqChatInRoom(const char* text, int32_t channel) = 0;

protected:
    ~ISkillChatPort() = default;
};

void SSetSkillLeaguePort(ISkillLeaguePort* port);
ISkillLeaguePort* SGetSkillLeaguePort();
void SSetSkillTalentsPort(ISkillTalentsPort* port);
ISkillTalentsPort* SGetSkillTalentsPort();
void SSetSkillAppsPort(ISkillAppsPort* port);
ISkillAppsPort* SGetSkillAppsPort();
void SSetSkillChatPort(ISkillChatPort* port);
ISkillChatPort* SGetSkillChatPort();
