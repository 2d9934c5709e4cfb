/*
 * Gives the instance choice and sweep tests a scripted world and table loaders. FakeInstanceWorld
 * answers each world question from a public field that a test sets directly, and records the calls
 * whose effect is only visible as a side effect. InstanceCore enters the game and takes the local
 * player in SetUp, then installs the fake world. TearDown unhooks the fake before the base
 * teardown runs. UseRows turns rows keyed by column name into table text and installs it in a
 * fixed slot of the reader block. Requests decodes and drains the frames the connection has sent.
 */
#pragma once
// The instance choice and sweep tests: the player core with "Hero" in the
// game, a scripted instance world (current map, team, guide, bag slots),
// map tables put into the reader block and the requests decoded as text.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/map_tables.h"
#include "config/player_tables.h"
#include "map/instance_choice.h"
#include "map/instance_clean.h"
#include "tests/logic/player/feature_test_util.h"
#include "tests/logic/player/request_log.h"

namespace insttest {

using playertest::NamedRow;

class FakeInstanceWorld final : public SNoInstanceWorld {
public:
    bool curMap = true;
    bool avatarInMap = true;
    SInstMapFacts map;
    std::map<std::pair<int32_t, int32_t>, int32_t> minLv;
    std::map<std::pair<int32_t, int32_t>, int32_t> fatigueCost;
    int32_t level = 50;
    bool inTeam = false;
    bool captain = false;
    int32_t teamLowest = 0;
    int32_t autoTarget = 0;
    std::map<int32_t, std::vector<int32_t>> related;
    int32_t freeSlots = 1000;
    std::vector<std::string> calls;

    // Writes to out only when curMap is set, so a caller's struct is left untouched when there is
    // no current map.
    bool GetCurMap(SInstMapFacts* out) override
    {
        if (curMap)
            *out = map;
        return curMap;
    }
    // The avatar's map is the current map itself, and only when both flags are set.
    bool GetAvatarMap(SInstMapFacts* out) override { return avatarInMap && GetCurMap(out); }
    // An unlisted (map, level) pair reads as 0 here and in GetFatigueCost.
    int32_t GetInstanceMinLv(int32_t mapId, int32_t level) override { return Find(minLv, mapId, level); }
    int32_t GetFatigueCost(int32_t mapId, int32_t level) override { return Find(fatigueCost, mapId, level); }
    int32_t GetAvatarLevel() override { return level; }
    bool IsInTeam() override { return inTeam; }
    bool IsTeamCaptain() override { return captain; }
    int32_t GetTeamLowestLevel() override { return teamLowest; }
    void ClearAllInst() override { calls.push_back("ClearAllInst"); }
    void OnInstanceChoiceOpened() override { calls.push_back("GuideDialogOpened"); }
    int32_t GetAutoPathTargetMap() override { return autoTarget; }
    // Appends to out without clearing it, so a caller's earlier contents stay in front.
    void GetMapRelatedTasks(int32_t mapId, std::vector<int32_t>* out) override
    {
        const auto it = related.find(mapId);
        if (it != related.end())
            out->insert(out->end(), it->second.begin(), it->second.end());
    }
    int32_t GetFreeBagSlots() override { return freeSlots; }
    // Logs the exact text it was asked to describe and returns null, so tests check item settings
    // through calls.
    SItem* GetDescItemByItemIdStr(const char* text) override
    {
        calls.push_back(std::string("DescItem ") + text);
        return nullptr;
    }

private:
    // Shared lookup for minLv and fatigueCost; a missing key gives 0.
    static int32_t Find(const std::map<std::pair<int32_t, int32_t>, int32_t>& m, int32_t mapId, int32_t level)
    {
        const auto it = m.find({mapId, level});
        return it != m.end() ? it->second : 0;
    }
};

class InstanceCore : public playertest::FeatureCore {
protected:
    void SetUp() override
    {
        FeatureCore::SetUp();
        // Enter must run before SGetMe, and the assertion stops SetUp when no local player exists.
        Enter();
        me = SGetMe();
        ASSERT_NE(me, nullptr);
        // Installed only after the player exists, so nothing reaches the fake during entry.
        SSetInstanceWorld(&inst);
    }
    void TearDown() override
    {
        // Unhooked before the base teardown, so the world no longer points at this fixture's
        // member.
        SSetInstanceWorld(nullptr);
        FeatureCore::TearDown();
    }

    // Rows by column name into a fixed slot of the reader block.
    void UseRows(int32_t slot, STabConfigCreator& creator, const std::vector<NamedRow>& rows)
    {
        std::vector<cfgtest::Row> out;
        for (const NamedRow& r : rows) {
            cfgtest::Row row;
            for (const auto& [name, text] : r) {
                // A column name the creator does not know fails here with the name in the message.
                const int32_t column = playertest::ColumnNo(creator, name);
                ASSERT_GE(column, 0) << name;
                row[column] = text;
            }
            out.push_back(row);
        }
        ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[slot], creator, cfgtest::TabText(creator, out)));
    }
    void UseMapTemplate(const std::vector<NamedRow>& rows)
    {
        UseRows(SCfgSlotOf(kMapTemplateName), gMapTemplateSetCreator, rows);
    }
    void UseInstanceChoice(const std::vector<NamedRow>& rows)
    {
        UseRows(SCfgSlotOf(kInstanceChoiceName), gInstanceChoiceCreator, rows);
    }
    void UseInstanceClean(const std::vector<NamedRow>& rows)
    {
        UseRows(SCfgSlotOf(kInstanceCleanName), gInstanceCleanCreator, rows);
    }

    // The requests sent since the last call, as "Name i5 u7".
    std::vector<std::string> Requests()
    {
        std::vector<std::string> out;
        for (const playertest::Bytes& frame : cnn.sent)
            out.push_back(playertest::DecodeRequest(frame));
        // Draining the log makes each call return only the requests sent since the previous call.
        cnn.sent.clear();
        return out;
    }

    SPlayer* me = nullptr;
    FakeInstanceWorld inst;
};

} // namespace insttest
