#pragma once
// The player core of player_test_util.h with what the level, gift and
// prayer features reach: a scripted world (avatar, NPCs in view, bag,
// icons), tables put into the reader block, and the named requests sent.
#include <array>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "config/activity_tables.h"
#include "config/player_tables.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "tests/core/core_test_util.h"
#include "tests/logic/player/player_test_util.h"

namespace playertest {

class FakeWorld : public SNoPlayerFeatureWorld {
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
        const auto it = skillGroups.find(id);
        return it != skillGroups.end() ? it->second : 0;
    }
    int32_t FriendOneValue() override { return friendOne; }
    void AddApp(int32_t icon, int32_t seconds) override
    {
        calls.push_back("AddApp " + std::to_string(icon) + " " + std::to_string(seconds));
    }
    void RmvApp(int32_t icon) override { calls.push_back("RmvApp " + std::to_string(icon)); }

    // Activity: start and duration when `activity` is set.
    bool activity = false;
    int64_t activityStart = 0;
    int64_t activityDuration = 0;
    bool ActivityTime(int64_t* start, int64_t* duration) override
    {
        *start = activityStart;
        *duration = activityDuration;
        return activity;
    }

    // The item side: the keys that name an item, each with its template
    // column 130; description items are logged as "DescItem g,d,p,l count
    // flags" and answered with a stand-in pointer per key.
    using Keys = std::array<int32_t, 4>;
    std::map<Keys, int32_t> items;
    std::map<std::string, std::string> itemCfg;   // "section/key" -> text
    std::map<Keys, int32_t> bag;                   // (g, d, p, 0) -> count
    std::map<Keys, int32_t> taskBox;
    std::map<Keys, int32_t> unexpired;             // all four keys -> count
    bool bagBox = true;
    bool taskBoxExists = true;
    static std::string KeyText(const int32_t k[4])
    {
        return std::to_string(k[0]) + "," + std::to_string(k[1]) + "," + std::to_string(k[2]) + "," + std::to_string(k[3]);
    }
    SItem* GetDescItem(const int32_t keys[4], int32_t count, uint32_t flags) override
    {
        calls.push_back("DescItem " + KeyText(keys) + " " + std::to_string(count) + " " + std::to_string(flags));
        const auto it = items.find(Keys{keys[0], keys[1], keys[2], keys[3]});
        return it != items.end() ? ItemFor(it->first) : nullptr;
    }
    // The stand-in for an item: an address inside `itemSlots`, never read.
    SItem* ItemFor(const Keys& k)
    {
        const size_t at = static_cast<size_t>(std::distance(items.begin(), items.find(k)));
        return reinterpret_cast<SItem*>(&itemSlots[at % std::size(itemSlots)]);
    }
    int32_t ItemTemplateInt130(const SItem* item) override
    {
        for (const auto& [k, v] : items)
            if (ItemFor(k) == item)
                return v;
        return 0;
    }
    std::string ItemCfgText(const char* section, const char* key) override
    {
        const auto it = itemCfg.find(std::string(section) + "/" + key);
        return it != itemCfg.end() ? it->second : "";
    }
    int32_t CountBagItems(int32_t g, int32_t d, int32_t p) override
    {
        const auto it = bag.find(Keys{g, d, p, 0});
        return !bagBox ? -1 : it != bag.end() ? it->second : 0;
    }
    int32_t CountTaskBoxItems(int32_t g, int32_t d, int32_t p) override
    {
        const auto it = taskBox.find(Keys{g, d, p, 0});
        return !taskBoxExists ? -1 : it != taskBox.end() ? it->second : 0;
    }
    int32_t CountUnexpiredBagItems(const int32_t k[4]) override
    {
        const auto it = unexpired.find(Keys{k[0], k[1], k[2], k[3]});
        return !bagBox ? -1 : it != unexpired.end() ? it->second : 0;
    }
    SItem* FirstGiftGoods(int32_t n, int32_t p) override
    {
        calls.push_back("FirstGiftGoods " + std::to_string(n) + " " + std::to_string(p));
        return nullptr;
    }
    int32_t FirstGiftRPId(int32_t n, int32_t p) override { return 100 * n + p; }

    // NPCs in view: pool index -> {action kind, display flags}.
    std::map<int32_t, std::pair<int32_t, uint32_t>> viewNpcs;
    std::map<int32_t, int32_t> npcFunctions;   // template id -> npcta_function
    void ViewNpcs(std::vector<int32_t>* out) override
    {
        for (const auto& [index, facts] : viewNpcs)
            out->push_back(index);
    }
    int32_t NpcCurAct(int32_t i) override { return viewNpcs.count(i) != 0 ? viewNpcs[i].first : -1; }
    uint32_t NpcDisplayFlags(int32_t i) override { return viewNpcs.count(i) != 0 ? viewNpcs[i].second : 0; }
    bool NpcTemplateFunction(int32_t id, int32_t* value) override
    {
        const auto it = npcFunctions.find(id);
        if (it == npcFunctions.end())
            return false;
        *value = it->second;
        return true;
    }

    // Movies, the map's end flag and the instance entries.
    int32_t loadedMovie = 0;
    std::map<std::pair<int32_t, int32_t>, int32_t> enterTimes;
    int32_t LoadedMovieId() override { return loadedMovie; }
    void PlayMovieAtAvatar(int32_t id) override { calls.push_back("PlayMovie " + std::to_string(id)); }
    void JumpLoadedMovie(int32_t pos, int32_t kind) override
    {
        calls.push_back("JumpMovie " + std::to_string(pos) + " " + std::to_string(kind));
    }
    void SetAvatarMapGameEnd() override { calls.push_back("GameEnd"); }
    int32_t InstanceEnterTimes(int32_t id, int32_t lv) override
    {
        const auto it = enterTimes.find({id, lv});
        return it != enterTimes.end() ? it->second : 0;
    }

private:
    uint64_t itemSlots[16] = {};
};

// A column number of a declaration by name; -1 when not declared.
inline int32_t ColumnNo(const STabConfigCreator& creator, const std::string& name)
{
    const auto& cols = creator.GetSchema().columns;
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
        SSetPlayerFeatureWorld(&world);
        SSetServerConnection(&cnn);
    }
    void TearDown() override
    {
        SSetServerConnection(nullptr);
        SSetPlayerFeatureWorld(nullptr);
        PlayerCore::TearDown();
        for (ILogicCfgReader* r : m_own)
            r->Release();
    }

    // "PlayerCfg" from INI text.
    void UsePlayerCfg(const std::string& ini)
    {
        Install(&SGetClientCfgList().m_fixed[SCfgSlotOf(kPlayerCfgName)], cfgtest::ParseIni(gPlayerCfgCreator, ini));
    }
    void UseLevelTable(const std::vector<NamedRow>& rows, int32_t prof = 0)
    {
        Install(&SGetClientCfgList().m_playerLv[prof], cfgtest::ParseRows(gPlayerLvCreators[prof], Rows(gPlayerLvCreators[prof], rows)));
    }
    void UseLvGiftLevels(const std::vector<int32_t>& levels)
    {
        std::vector<NamedRow> rows;
        for (int32_t l : levels)
            rows.push_back({{"lv_gift_attr_lv", std::to_string(l)}});
        UseFixedTable(SCfgSlotOf("lvgift"), gLGiftCreator, rows);
    }
    // A table in a fixed slot of the reader block (SCfgSlotOf).
    void UseFixedTable(int32_t slot, STabConfigCreator& creator, const std::vector<NamedRow>& rows)
    {
        Install(&SGetClientCfgList().m_fixed[slot], cfgtest::ParseRows(creator, Rows(creator, rows)));
    }

    // The names of the requests sent since the last call.
    std::vector<std::string> TakeRequests()
    {
        std::vector<std::string> names;
        for (const Bytes& f : cnn.sent)
            names.emplace_back(reinterpret_cast<const char*>(f.data() + 1), strnlen(reinterpret_cast<const char*>(f.data() + 1), 32));
        sentFrames = cnn.sent;
        cnn.sent.clear();
        return names;
    }
    static Bytes Expected(const char* name, std::initializer_list<int32_t> ints = {})
    {
        SRpcMsg m;
        m.Begin(name);
        for (int32_t v : ints)
            m.Args().PutInt(v);
        return Bytes(m.Data(), m.Data() + m.Length());
    }

    FakeWorld world;
    coretest::FakeConnection cnn;
    std::vector<Bytes> sentFrames;

    // Named rows as the table parser takes them (column number -> text).
    static std::vector<cfgtest::Row> Rows(const STabConfigCreator& creator, const std::vector<NamedRow>& rows)
    {
        std::vector<cfgtest::Row> out;
        for (const NamedRow& r : rows) {
            cfgtest::Row row;
            for (const auto& [name, text] : r)
                row[ColumnNo(creator, name)] = text;
            out.push_back(row);
        }
        return out;
    }

private:
    void Install(ILogicCfgReader** slot, cfgtest::TablePtr table)
    {
        ASSERT_NE(table, nullptr);
        auto* reader = new TableReader(table.get());
        m_tables.push_back(std::move(table));
        m_own.push_back(reader);
        *slot = reader;
    }
    std::vector<cfgtest::TablePtr> m_tables;
    std::vector<ILogicCfgReader*> m_own;
};

} // namespace playertest
