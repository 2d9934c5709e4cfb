/*
 * Scripts the player-feature world and the server connection for tests, and loads chosen config
 * tables. FakeWorld answers each query from a public field and records each world action as a line
 * of text in calls. FeatureCore runs the PlayerCore setup first and then installs that world and a
 * FakeConnection through the global setters; teardown clears them again. The Use methods parse INI
 * text or named rows into a table, wrap it in a TableReader, and put it into a slot of
 * SGetClientCfgList. TakeRequests reads the request names back out of the frames sent since its
 * previous call.
 */
#pragma once
// The player core of player_test_util.h with what the level, gift and
// prayer features reach: a scripted world (avatar, NPCs in view, bag,
// icons), tables put into the reader block, and the named requests sent.
#include <string>
#include <vector>

#include "config/activity_tables.h"
#include "config/player_tables.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "tests/core/core_test_util.h"
#include "tests/player/player_test_util.h"

namespace playertest {

// Queries return the field with the same meaning, and level and profession read 0 while avatar is
// false. The actions (GotoPlayer, AddApp, RmvApp) only append text, so a test compares strings:
// AddApp(4, -1) records "AddApp 4 -1".
class FakeWorld : public IPlayerFeatureWorld {
public:
    bool avatar = true;
    bool inMap = true;
    int32_t level = 1;
    int32_t prof = 0;
    int32_t actPermission = 1;
    int32_t partnerNpc = -1;   // the partner's pool index; -1 not in view
    int64_t distSq = 0;
    int32_t friendOne = 0;
    std::map<int32_t, int32_t> skillGroups;
    std::vector<std::string> calls;

    bool HasAvatar() override { return avatar; }
    bool AvatarInMap() override { return avatar && inMap; }
    int32_t AvatarLevel() override { return avatar ? level : 0; }
    int32_t AvatarProf() override { return avatar ? prof : 0; }
    int32_t AvatarActPermission() override { return actPermission; }
    int32_t FindPlayerNpc(uint32_t) override { return partnerNpc; }
    int64_t DistSqToAvatar(int32_t) override { return distSq; }
    void GotoPlayer(uint32_t roleId) override { calls.push_back("GotoPlayer " + std::to_string(roleId)); }
    int32_t SkillGroup(int32_t id) override
    {
        // An id with no entry in skillGroups reads as group 0.
        const auto it = skillGroups.find(id);
        return it != skillGroups.end() ? it->second : 0;
    }
    int32_t FriendOneValue() override { return friendOne; }
    void AddApp(int32_t icon, int32_t seconds) override
    {
        calls.push_back("AddApp " + std::to_string(icon) + " " + std::to_string(seconds));
    }
    void RmvApp(int32_t icon) override { calls.push_back("RmvApp " + std::to_string(icon)); }
};

// A column number of a declaration by name; -1 when not declared.
inline int32_t ColumnNo(const STabConfigCreator& creator, const std::string& name)
{
    const auto& cols = creator.GetSchema().columns;
    // This is a linear scan over the schema, and the first column with an equal name wins.
    for (size_t c = 0; c < cols.size(); ++c)
        if (cols[c].name == name)
            return static_cast<int32_t>(c);
    return -1;
}

// Rows given as column name -> cell text.
using NamedRow = std::map<std::string, std::string>;

class FeatureCore : public PlayerCore {
protected:
    void SetUp() override
    {
        PlayerCore::SetUp();
        // The player core is ready before the world and connection are installed, so every test
        // body sees all three.
        SSetPlayerFeatureWorld(&world);
        SSetServerConnection(&cnn);
    }
    void TearDown() override
    {
        // The globals are reset in the reverse order of SetUp, before the base teardown runs.
        SSetServerConnection(nullptr);
        SSetPlayerFeatureWorld(nullptr);
        PlayerCore::TearDown();
        // Each reader made by Install is released here; the tables they read stay in m_tables
        // until the fixture itself is destroyed.
        for (ILogicCfgReader* r : m_own)
            r->Release();
    }

    // "PlayerCfg" from INI text.
    void UsePlayerCfg(const std::string& ini)
    {
        // Calling this again puts a new reader into the same slot; the earlier reader stays in
        // m_own until TearDown.
        Install(&SGetClientCfgList().m_fixed[SCfgSlotOf(kPlayerCfgName)], cfgtest::ParseIni(gPlayerCfgCreator, ini));
    }
    void UseLevelTable(const std::vector<NamedRow>& rows, int32_t prof = 0)
    {
        // prof selects both the creator and the m_playerLv slot, so a table for one profession
        // never lands in another's slot.
        Install(&SGetClientCfgList().m_playerLv[prof], cfgtest::ParseRows(gPlayerLvCreators[prof], Rows(gPlayerLvCreators[prof], rows)));
    }
    void UseLvGiftLevels(const std::vector<int32_t>& levels)
    {
        std::vector<NamedRow> rows;
        // Each level becomes a row with only lv_gift_attr_lv set, in the order given: {10, 20, 30}
        // gives rows 0, 1 and 2.
        for (int32_t l : levels)
            rows.push_back({{"lv_gift_attr_lv", std::to_string(l)}});
        Install(&SGetClientCfgList().m_fixed[SCfgSlotOf("lvgift")], cfgtest::ParseRows(gLGiftCreator, Rows(gLGiftCreator, rows)));
    }

    // The names of the requests sent since the last call.
    std::vector<std::string> TakeRequests()
    {
        std::vector<std::string> names;
        // Byte 0 of a frame is skipped, and the name is read from byte 1 as text ending at a zero
        // byte or after 32 bytes.
        for (const Bytes& f : cnn.sent)
            names.emplace_back(reinterpret_cast<const char*>(f.data() + 1), strnlen(reinterpret_cast<const char*>(f.data() + 1), 32));
        // The frames are kept so a test can compare them with Expected after taking the names;
        // clearing the list makes the next call see only newer requests.
        sentFrames = cnn.sent;
        cnn.sent.clear();
        return names;
    }
    static Bytes Expected(const char* name, std::initializer_list<int32_t> ints = {})
    {
        // This builds a frame the way a sender would, the name and then each int as an argument:
        // Expected("LvGfit", {20}) carries one int, 20.
        SRpcMsg m;
        m.Begin(name);
        for (int32_t v : ints)
            m.Args().PutInt(v);
        return Bytes(m.Data(), m.Data() + m.Length());
    }

    FakeWorld world;
    coretest::FakeConnection cnn;
    std::vector<Bytes> sentFrames;

private:
    static std::vector<cfgtest::Row> Rows(const STabConfigCreator& creator, const std::vector<NamedRow>& rows)
    {
        std::vector<cfgtest::Row> out;
        for (const NamedRow& r : rows) {
            cfgtest::Row row;
            // Each cell is keyed by its column number, so the order of names in a NamedRow does
            // not matter.
            for (const auto& [name, text] : r)
                row[ColumnNo(creator, name)] = text;
            out.push_back(row);
        }
        return out;
    }
    void Install(ILogicCfgReader** slot, cfgtest::TablePtr table)
    {
        // A failed parse returns from Install here and leaves the slot untouched.
        ASSERT_NE(table, nullptr);
        // The reader keeps the raw table pointer, so the owning TablePtr is moved into m_tables to
        // keep the table alive for as long as the reader.
        auto* reader = new TableReader(table.get());
        m_tables.push_back(std::move(table));
        m_own.push_back(reader);
        *slot = reader;
    }
    std::vector<cfgtest::TablePtr> m_tables;
    std::vector<ILogicCfgReader*> m_own;
};

} // namespace playertest
