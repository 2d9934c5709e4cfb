// A cast's missiles made in the world: the cast start's checks, the serial,
// the volley forms and a hit point's slots creating real missiles, and the
// creation step (ground start, owner, followed object, enhancement deltas).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_list.h"
#include "config/skill_tables.h"
#include "core/logic_pools.h"
#include "skill/missile/missle.h"
#include "skill/missile/missle_cast.h"
#include "skill/skill.h"
#include "skill/skill_check.h"
#include "skill/skill_mgr.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/map/map_object_fixture.h"
#include "tests/logic/skill/skill_cast_util.h"
#include "tests/logic/world/motion_fixture.h"
#include "tests/logic/world/world_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/world_seams.h"

namespace {

using casttest::Join;
using cfgtest::Row;
using worldtest::Named;

// Missile templates (id = row + 1).
constexpr int32_t kPlain = 1;      // flies straight, 2 s, radius 50
constexpr int32_t kGround = 2;     // starts on the ground, 30 above it
constexpr int32_t kFollowMe = 3;   // follows its own caster (class 2)
constexpr int32_t kHoming = 4;     // follows, selects no target (class 1)
constexpr int32_t kEndless = 5;    // no lifetime, hit height from the radius
constexpr int32_t kSpawner = 6;    // casts sub-skill 7 (message 91)
// No template row has this id, so creation with it must fail.
constexpr int32_t kNoTemplate = 40;

// Skills (id = row + 1).
enum : int32_t {
    kRing = 1,
    kFan = 2,
    kRow = 3,
    kSlots = 4,     // cast action 0 (NPC action 66) lists missile slots
    kEnhanced = 5,  // enhancement slot 0: lifetime +40, radius +30, distance +500
    kNoMissle = 6,
    kSubSkill = 7,  // a burst of two plain missiles
};

// A skill row that passes the table's checks, with the cells given.
Row SkillRow(int32_t id, const Row& more)
{
    // The defaults pass the table's checks. Target cell 2 shows up later as each missile's target
    // filter, and 7 enhancement slots match the SSkill default.
    Row r = {{kSkillAttrId, std::to_string(id)},
             {kSkillAttrName, "s"},
             {kSkillAttrStyle, "2"},
             {kSkillAttrBasicType, "0"},
             {kSkillAttrLv, "1"},
             {kSkillAttrMaxLv, "1"},
             {kSkillAttrCooldown, "0"},
             {kSkillAttrTarget, "2"},
             {kSkillAttrType, "0"},
             {kSkillAttrDamageType, "0"},
             {kSkillAttrHurtPercent, "0"},
             {kSkillAttrCostVal, "0"},
             {kSkillAttrExplodeProb, "0"},
             {kSkillAttrExplodeDamage, "0"},
             {kSkillAttrMissleForm, "0"},
             {kSkillAttrMissleWaitTime, "0"},
             {kSkillAttrMissleGenData, "0"},
             {kSkillAttrMissleGenDataEx, "0"},
             {kSkillAttrMissleNum, "0"},
             {kSkillAttrMissleId, std::to_string(kPlain)},
             {kSkillAttrCastAction, "0"},
             {kSkillAttrPitchAf, "1"},
             {kSkillAttrEnhanceMaxNum, "7"}};
    // Cells in `more` replace or add columns of the default row.
    for (const auto& [column, cell] : more)
        r[column] = cell;
    return r;
}

// The bytes of a missile slot as the motion file holds them, as the motion
// writer's byte list for slot k of a hit point.
std::string SlotBytes(int32_t k, const SSkillMissleSlot& s)
{
    // The 41 bytes follow the same little-endian layout the slot reader test writes. Bytes 18 and
    // 19 stay zero.
    uint8_t b[41] = {};
    auto put16 = [&](int off, int32_t v) {
        b[off] = static_cast<uint8_t>(v);
        b[off + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](int off, int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[off + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    put32(0, s.missleId);
    put16(4, s.offX);
    put16(6, s.spreadX);
    put16(8, s.offY);
    put16(10, s.spreadY);
    put16(12, s.offZ);
    put16(14, s.spreadZ);
    put16(16, s.pathRoll);
    put16(20, s.pitchOffset);
    put16(22, s.spreadPitch);
    put16(24, s.headingOffset);
    put16(26, s.spreadHeading);
    put32(28, s.delayMs);
    put32(32, s.earliestMs);
    put32(36, s.latestMs);
    b[40] = s.enhanceCond;
    std::string out;
    for (int i = 0; i < 41; ++i)
        out += (out.empty() ? "" : ",") + std::string("\"") + std::to_string(111 + 41 * k + i) +
               "\":" + std::to_string(b[i]);
    return out;
}

class CastStart : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (HasFatalFailure())
            return;
        // The missile pool must exist before the set and the templates are used.
        ASSERT_EQ(1, SCreateMisslePool(0));
        // The world seams are installed here and removed in TearDown, after the missiles are gone.
        SInstallWorldSeams();
        set = std::make_unique<SMissleSet>();
        map = LoadMap(1);
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(NpcFigures({{{"npc_figure_r", "50"}, {"npc_figure_h", "200"}}}));
        ASSERT_TRUE(Templates({
            {{"missle_move_kind", "1"}, {"missle_move_style", "1"}, {"missle_speed", "2000"},
             {"missle_lifetime", "2000"}, {"missle_colide_range", "50"}, {"missle_mcolide_z", "60"},
             {"missle_max_flyed_dist", "3000"}, {"missle_hight", "0"}},
            {{"missle_move_kind", "1"}, {"missle_move_style", "0"}, {"missle_lifetime", "2000"},
             {"missle_hight", "30"}},
            {{"missle_move_kind", "4"}, {"missle_follow_style", "1"}, {"missle_move_style", "1"},
             {"missle_hight", "0"}},
            {{"missle_move_kind", "4"}, {"missle_follow_style", "0"}, {"missle_follow_selecttype", "0"},
             {"missle_move_style", "1"}, {"missle_hight", "0"}},
            {{"missle_move_kind", "1"}, {"missle_move_style", "1"}, {"missle_lifetime", "-1"},
             {"missle_colide_range", "50"}, {"missle_mcolide_z", "-1"}, {"missle_max_flyed_dist", "0"},
             {"missle_hight", "0"}},
            {{"missle_move_kind", "1"}, {"missle_move_style", "1"}, {"missle_lifetime", "2000"},
             {"missle_subskill_id", "7"}, {"missle_hight", "0"}},
        }));
        ASSERT_TRUE(Skills({
            SkillRow(kRing, {{kSkillAttrMissleForm, "4"}, {kSkillAttrMissleNum, "3"},
                             {kSkillAttrMissleWaitTime, "100"}, {kSkillAttrMissleGenData, "400"}}),
            SkillRow(kFan, {{kSkillAttrMissleForm, "3"}, {kSkillAttrMissleNum, "3"},
                            {kSkillAttrMissleGenData, "16384"}, {kSkillAttrMissleGenDataEx, "1000"}}),
            SkillRow(kRow, {{kSkillAttrMissleForm, "1"}, {kSkillAttrMissleNum, "1"}}),
            SkillRow(kSlots, {{kSkillAttrMissleId, std::to_string(kPlain)}}),
            SkillRow(kEnhanced, {{kSkillAttrMissleForm, "2"}, {kSkillAttrMissleNum, "1"},
                                 {SSkillEnhanceSlotColumn(0, 0), "1"}}),
            SkillRow(kNoMissle, {{kSkillAttrMissleId, "0"}, {kSkillAttrMissleForm, "4"}, {kSkillAttrMissleNum, "3"}}),
            SkillRow(kSubSkill, {{kSkillAttrMissleForm, "2"}, {kSkillAttrMissleNum, "2"}}),
        }));
        // Enhancement 1: lifetime +40 steps, collision radius +30, maximum
        // distance +500, for every missile.
        cfgtest::TablePtr enhance =
            cfgtest::ParseRows(gSkillEnhanceSetCreator, {{{kSkillEnhanceId, "1"},
                                                          {SSkillEnhanceEffectColumn(0, 0), "1"},
                                                          {SSkillEnhanceEffectColumn(0, 1), "-1"},
                                                          {SSkillEnhanceEffectColumn(0, 2), "40"},
                                                          {SSkillEnhanceEffectColumn(1, 0), "2"},
                                                          {SSkillEnhanceEffectColumn(1, 1), "-1"},
                                                          {SSkillEnhanceEffectColumn(1, 2), "30"}}});
        ASSERT_NE(enhance, nullptr);
        ASSERT_TRUE(tables.Install(SCfgSlotOf(kSkillEnhanceName), enhance.release()));
        // Logs are cleared so that each test sees only the calls it caused.
        log.Clear();
        geoLog.Clear();
    }
    void TearDown() override
    {
        // Every missile is destroyed through the set while the pool still exists. The loop reads
        // begin() each time because DestroyMissle removes the id from m_ids.
        if (set != nullptr)
            while (!set->m_ids.empty())
                set->DestroyMissle(set->m_ids.begin()->second);
        set.reset();
        g_Missles.Free();
        SRemoveWorldSeams();
        WorldTest::TearDown();
    }

    // Missile templates by column name; no start wait and no path angles
    // unless a row says otherwise.
    bool Templates(std::vector<Named> rows)
    {
        // emplace leaves a column a row already has untouched, so these zeros only fill gaps.
        for (Named& row : rows)
            for (const char* column : {"missle_startwaittime", "missle_com_moveline_yaw", "missle_com_moveline_pitch",
                                       "missle_com_moveline_rol"})
                row.emplace(column, "0");
        ILogicCfg* t = gMissleTemplateSetCreator.Create();
        auto* table = static_cast<SMissleTemplateSet*>(t);
        table->SetText(cfgtest::Dup(mapobj::TabText(gMissleTemplateSetCreator, rows)), true);
        // The table is parsed and its records built against the fixture's motions. On failure it
        // is released rather than installed.
        if (!table->STabConfigHelper::Parse(nullptr) || !table->BuildRecords(&motions)) {
            t->Release();
            return false;
        }
        return tables.Install(SCfgSlotOf(kMissleTemplateName), t);
    }
    bool Skills(const std::vector<Row>& rows)
    {
        cfgtest::TablePtr t = cfgtest::ParseRows(gSkillTemplateSetCreator, rows);
        return t != nullptr && tables.Install(SCfgSlotOf(kSkillTemplateName), t.release());
    }
    // Action 66 (cast action 0) of figure 1 with one hit point per list of
    // slots; each slot is given with its number.
    void CastMotion(const std::vector<std::vector<std::pair<int32_t, SSkillMissleSlot>>>& hits)
    {
        std::string list;
        for (const auto& slots : hits) {
            std::string bytes;
            for (const auto& [k, slot] : slots)
                bytes += (bytes.empty() ? "" : ",") + SlotBytes(k, slot);
            // Each hit point becomes an object of byte cells. An empty slot list gives a hit point
            // with no slots, as hit point 0 in the slot test.
            list += (list.empty() ? "" : ",") + std::string("{\"u8\":{") + bytes + "}}";
        }
        motiontest::InstallMotions(tables, 1, {motiontest::ActId(66, 20, "\"hits\":[" + list + "]")});
    }

    // A world object of the pool with the id, standing in `m` at `pos`
    // with figure 1.
    SNpc* Npc(uint32_t id, const SPoint3& pos, SMap* m = nullptr)
    {
        m = m != nullptr ? m : map;
        // Returns null when no pool object is available; the tests then fail on their own null
        // check.
        SNpc* npc = PoolNpc(false, id);
        if (npc == nullptr)
            return nullptr;
        npc->m_nKind = kNpcKindNoTitle;
        npc->m_nSync[kSyncBaseFigure] = 1;
        // Registering the id in the NPC set lets lookups by server id, such as message 91's object
        // target, find this object.
        npcs->m_ids[id] = npc->m_nIndex;
        npc->m_nMapIndex = m->SlotIndex;
        // The object is linked into the cell of `pos` before its position is set. The EXPECT marks
        // a failed link without stopping the test.
        EXPECT_TRUE(m->LinkNpcToCell(npc->m_nIndex, m->GetCellIndex(pos)));
        npc->m_pos = pos;
        return npc;
    }
    SSkill Skill(int32_t id)
    {
        SSkill s;
        // Each skill starts usable and uses the row of its id.
        s.Init(id, kSkillStatusUsable);
        return s;
    }
    // The missiles alive, by id.
    std::vector<SMissle*> Missles() const
    {
        std::vector<SMissle*> out;
        for (const auto& [id, index] : set->m_ids)
            out.push_back(SGetMissle(index));
        return out;
    }
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> out;
        for (const auto& [id, index] : set->m_ids)
            out.push_back(static_cast<uint32_t>(id));
        return out;
    }

    SNpcMotionTable motions;
    std::unique_ptr<SMissleSet> set;
    SMap* map = nullptr;
};

// Classes 1, 2 and 4 together.
constexpr uint8_t kAllClasses = 7;

// Where the Python reference starts a slot's missile.
struct RefSlot {
    SPoint3 start;
    SPoint3 dir;
    int32_t heading = 0;
    int32_t pitch = 0;
};

// `cast`: hit point, slot number, serial, elapsed, aim heading, caster
// heading, pitch, caster x, y, z, scale percent, pitch counts (the
// reference's "slot" command before the slot's own values).
RefSlot ReferenceSlot(const SSkillMissleSlot& s, const std::string& cast)
{
    // Sends a single "slot" command and reads back the reference's eight numbers: start x, y and
    // z, heading, pitch, then direction x, y and z.
    const zktest::CommandResult r = zktest::RunTool(
        "missile_reference.py", {},
        "slot " + cast + " " +
            Join(s.offX, s.spreadX, s.offY, s.spreadY, s.offZ, s.spreadZ, s.headingOffset, s.spreadHeading,
                 s.pitchOffset, s.spreadPitch) +
            "\n");
    EXPECT_EQ(r.exitCode, 0);
    RefSlot out;
    std::istringstream words(r.out);
    words >> out.start.x >> out.start.y >> out.start.z >> out.heading >> out.pitch >> out.dir.x >> out.dir.y >>
        out.dir.z;
    return out;
}

// ---------------------------------------------------------------- start

TEST_F(CastStart, TheStartChecksCasterSkillAndTargetBeforeAnythingIsMade)
{
    ZK_NEED_NPC_POOL();
    SMap* other = LoadMap(2, 1);
    ASSERT_NE(other, nullptr);
    SNpc* caster = Npc(11, {8000, 8000, 0});
    SNpc* target = Npc(12, {9000, 8000, 0});
    SNpc* elsewhere = Npc(13, {9000, 8000, 0}, other);
    SNpc* mapless = Npc(14, {8000, 8000, 0});
    ASSERT_TRUE(caster && target && elsewhere && mapless);
    // The map index is cleared after linking, so only the index says the caster has no map.
    mapless->m_nMapIndex = -1;
    SSkill ring = Skill(kRing);
    SSkill unknown = Skill(kRing);
    unknown.m_nId = 99;  // no row

    struct Case {
        const char* what;
        int32_t caster;
        SSkill* skill;
        int32_t kind;
        int32_t value;
        int32_t want;
    };
    // Kind -2 aims by direction with the value as the heading. Kind -1 names an object index in
    // the value. A non-negative kind with the value gives a ground point.
    const Case cases[] = {
        {"no world object in the caster slot", 700, &ring, -2, 0, 0},
        {"a caster in no map", mapless->m_nIndex, &ring, -2, 0, 0},
        {"no skill", caster->m_nIndex, nullptr, -2, 0, 0},
        {"a skill without a row", caster->m_nIndex, &unknown, -2, 0, 0},
        {"a direction below 0", caster->m_nIndex, &ring, -2, -1, 0},
        {"a target slot that is empty", caster->m_nIndex, &ring, -1, 700, 0},
        {"a target in another map", caster->m_nIndex, &ring, -1, elsewhere->m_nIndex, 0},
        {"a target in the caster's map", caster->m_nIndex, &ring, -1, target->m_nIndex, 1},
        {"a direction", caster->m_nIndex, &ring, -2, 0, 1},
        {"a ground point", caster->m_nIndex, &ring, 8500, 8500, 1},
    };
    for (const Case& c : cases) {
        const size_t before = set->m_ids.size();
        // A successful ring start makes its three missiles; a refused start makes none.
        EXPECT_EQ(SSkill::StartCast(c.value, c.caster, c.skill, c.kind, 0, -1, -1, 0, -1, 0, nullptr, kAllClasses),
                  c.want)
            << c.what;
        EXPECT_EQ(set->m_ids.size(), before + (c.want ? 3u : 0u)) << c.what;
    }
}

TEST_F(CastStart, SerialsComeFromTheMissileModuleAndSkipZero)
{
    ZK_NEED_NPC_POOL();
    SNpc* caster = Npc(11, {8000, 8000, 0});
    ASSERT_NE(caster, nullptr);
    SSkill row = Skill(kRow);
    // The serial is the top 16 bits of each new id. From 65534 the three casts get 65535, 1 and 2.
    set->m_nCastSerial = 65534;
    std::vector<uint32_t> serials;
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint32_t> before = Ids();
        ASSERT_EQ(SSkill::StartCast(i * 1000, caster->m_nIndex, &row, -2, 0, -1, -1, 0, -1, 0, nullptr, kAllClasses),
                  1);
        // New missiles are found by comparing the ids before and after each cast.
        for (uint32_t id : Ids())
            if (std::find(before.begin(), before.end(), id) == before.end())
                serials.push_back(id >> 16);
    }
    EXPECT_EQ(serials, (std::vector<uint32_t>{65535, 1, 2}));
    // a serial given by the caller (the server's) is kept
    ASSERT_EQ(SSkill::StartCast(0, caster->m_nIndex, &row, -2, 0, -1, -1, 0, -1, 777, nullptr, kAllClasses), 1);
    EXPECT_EQ(set->m_nCastSerial, 2);
    EXPECT_NE(set->FindMissleIndex(777 << 16), -1);
}

// ---------------------------------------------------------------- volleys

TEST_F(CastStart, ARingOfThreeSpreadsAroundTheCasterAndNamesItsTarget)
{
    ZK_NEED_NPC_POOL();
    SNpc* caster = Npc(11, {8000, 8000, 100});
    SNpc* target = Npc(0x101, {9000, 8000, 100});
    ASSERT_TRUE(caster && target);
    caster->m_nHeading = 0;
    SSkill ring = Skill(kRing);
    // heading 0 and pitch 0 packed in the extra word of an object target
    ASSERT_EQ(SSkill::StartCast(target->m_nIndex, caster->m_nIndex, &ring, -1, 0, -1, -1, 0, -1, 9, nullptr,
                                kAllClasses),
              1);
    // A volley uses hit point 0 and the missile number as the slot. The target bits are 0x101 &
    // 127 = 1.
    const std::vector<uint32_t> want = {(9u << 16) | (0u << 5) | 1u, (9u << 16) | (1u << 5) | 1u,
                                        (9u << 16) | (2u << 5) | 1u};
    EXPECT_EQ(Ids(), want);
    const int32_t offsets[] = {0, 21845, 43690};
    const std::vector<SMissle*> ms = Missles();
    ASSERT_EQ(ms.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const SMissle& m = *ms[i];
        SPoint3 start{8000, 8000, 100};
        // Each start lies 400 (the ring's gen data) from the caster along 0, 21845 and 43690.
        SMoveAlongAngle(offsets[i], start, 400);
        EXPECT_EQ(m.m_Pos, start) << i;
        EXPECT_EQ(m.m_Dir.x, g_MathUtility.Cos(offsets[i])) << i;
        EXPECT_EQ(m.m_Dir.y, g_MathUtility.Sin(offsets[i])) << i;
        EXPECT_EQ(m.m_nStartWait, 2) << i;         // 100 ms
        EXPECT_EQ(m.m_nCollisionTurns, int(i)) << i;  // the missile's number
        EXPECT_EQ(m.m_nFollowIndex, target->m_nIndex) << i;
        EXPECT_EQ(m.m_nCasterIndex, caster->m_nIndex) << i;
        EXPECT_EQ(m.m_nSkillId, kRing) << i;
        // Filter 2 is the skill row's target cell.
        EXPECT_EQ(m.m_nTargetFilter, 2) << i;
    }
}

TEST_F(CastStart, AVolleyFromAMissileStartsAtItsPlaceAndHeading)
{
    ZK_NEED_NPC_POOL();
    SNpc* caster = Npc(11, {2000, 2000, 0});
    ASSERT_NE(caster, nullptr);
    caster->m_nHeading = 30000;
    const int32_t from = set->CreateMissle(kPlain, map->SlotIndex, 9000, 7000, 50, 424242);
    SMissle* spawner = SGetMissle(from);
    ASSERT_NE(spawner, nullptr);
    // The spawner faces along +y, a quarter turn. Its yaw, not the caster's heading of 30000,
    // orients the ring.
    spawner->SetDirection(0, 65536, 0, 1);  // heading a quarter turn
    const int32_t yaw = spawner->m_nYaw;
    SSkill ring = Skill(kRing);
    // The spawner's index as the source missile makes the ring start at the spawner's place. Kind
    // 8000 with value 8000 is a ground point, so the ids carry no target bits.
    ASSERT_EQ(SSkill::StartCast(8000, caster->m_nIndex, &ring, 8000, 0, from, -1, 0, -1, 3, nullptr, kAllClasses), 1);
    for (int32_t i = 0; i < 3; ++i) {
        SMissle* m = set->FindMissle(static_cast<int32_t>((3u << 16) | (static_cast<uint32_t>(i) << 5)));
        ASSERT_NE(m, nullptr) << i;
        SPoint3 start{9000, 7000, 50};
        // i * 65535 / 3 gives the same 0, 21845 and 43690 steps as the ring above.
        SMoveAlongAngle(yaw + i * 65535 / 3, start, 400);
        EXPECT_EQ(m->m_Pos, start) << i;
    }
}

TEST_F(CastStart, AFanMissileThatWouldStartAtNegativeXIsNotMade)
{
    ZK_NEED_NPC_POOL();
    SNpc* caster = Npc(11, {200, 5000, 0});
    ASSERT_NE(caster, nullptr);
    caster->m_nHeading = 32768;  // facing -x: the middle missile starts at x = 200 - 1,000
    SSkill fan = Skill(kFan);
    ASSERT_EQ(SSkill::StartCast(0, caster->m_nIndex, &fan, 5000, 5000, -1, -1, 0, -1, 4, nullptr, kAllClasses), 1);
    // Only the middle missile, slot 1, is missing; slots 0 and 2 are made.
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{(4u << 16) | (0u << 5), (4u << 16) | (2u << 5)}));
    for (SMissle* m : Missles()) {
        EXPECT_GE(m->m_Pos.x, 0);
        EXPECT_GE(m->m_Pos.y, 0);
    }
}

TEST_F(CastStart, ARowOfOneStartsAheadAndTheSkillsOwnMissileMustExist)
{
    ZK_NEED_NPC_POOL();
    SNpc* caster = Npc(11, {8000, 8000, 0});
    ASSERT_NE(caster, nullptr);
    SSkill row = Skill(kRow);
    // Heading 16384 puts the row of one 32 ahead on +y: 8000 becomes 8032.
    ASSERT_EQ(SSkill::StartCast(16384, caster->m_nIndex, &row, -2, 0, -1, -1, 0, -1, 5, nullptr, kAllClasses), 1);
    ASSERT_EQ(Missles().size(), 1u);
    EXPECT_EQ(Missles()[0]->m_Pos, (SPoint3{8000, 8032, 0}));

    // no missile id: the launch answers 0 and makes nothing
    SSkill none = Skill(kNoMissle);
    // Skill kNoMissle names missile id 0 in its row, so the launch answers 0.
    EXPECT_EQ(SSkill::LaunchCastMissiles(&none, caster->m_nIndex, -2, 0, 0, -1, -1, 0, -1, 6, nullptr, kAllClasses),
              0);
    // a class the mask keeps out: nothing either
    EXPECT_EQ(SSkill::LaunchCastMissiles(&row, caster->m_nIndex, -2, 0, 0, -1, -1, 0, -1, 7, nullptr, 1), 0);
    EXPECT_EQ(Missles().size(), 1u);
}

// ---------------------------------------------------------------- hit point slots

TEST_F(CastStart, SlotsOfAHitPointMakeTheirMissilesWhereTheReferencePutsThem)
{
    ZK_NEED_NPC_POOL();
    SSkillMissleSlot spread;
    // This id names the skill's own missile, which resolves to kPlain as checked below.
    spread.missleId = kSlotSkillMissle;
    spread.offX = 120;
    spread.spreadX = 60;
    spread.offY = -40;
    spread.spreadY = 30;
    spread.offZ = 90;
    spread.spreadZ = 20;
    spread.pathRoll = 500;
    spread.headingOffset = 2000;
    spread.spreadHeading = 1500;
    spread.pitchOffset = 300;
    spread.spreadPitch = 700;
    spread.delayMs = 150;
    SSkillMissleSlot masked = spread;  // class 1: kept out by the mask below
    masked.missleId = kHoming;
    SSkillMissleSlot late = spread;  // its window closes before the cast's time
    late.latestMs = 100;
    SSkillMissleSlot enhanced = spread;  // needs enhancement 0
    enhanced.enhanceCond = 0x02;
    // Hit point 0 has no slots. Hit point 1 holds slots 1 to 4.
    CastMotion({{}, {{1, masked}, {2, spread}, {3, late}, {4, enhanced}}});

    SNpc* caster = Npc(11, {8000, 8000, 100});
    SNpc* target = Npc(0x101, {9000, 8000, 100});
    ASSERT_TRUE(caster && target);
    caster->m_nHeading = 12000;
    caster->m_attrs[59].parts[kNpcAttrPartFinal] = 150;  // model scale
    SSkill skill = Skill(kSlots);
    const SPoint3 visual{1, 2, 3};
    // object target: heading 12,000 and pitch 1,000 packed in the extra word
    const int32_t extra = 12000 * 65536 + 1000;
    // The call passes target kind -1, hit point 1, 400 ms elapsed, after-distance heading 777 and
    // serial 5. Only slot 2 survives: slot 1 is masked by class, slot 3's window closes at 100,
    // and slot 4 needs enhancement 0, which the skill lacks.
    ASSERT_EQ(SSkill::StartCast(target->m_nIndex, caster->m_nIndex, &skill, -1, extra, -1, 1, 400, 777, 5, &visual,
                                kAllClasses & ~1),
              1);

    // slot 2 of hit point 1 in cast 5 against a target whose id word is 0x101
    const uint32_t id = (5u << 16) | (1u << 11) | (2u << 5) | 1u;
    EXPECT_EQ(Ids(), std::vector<uint32_t>{id});
    SMissle* m = set->FindMissle(static_cast<int32_t>(id));
    ASSERT_NE(m, nullptr);

    // hit point 1, slot 2, serial 5, 400 ms, heading 12,000 for aim and
    // turn, pitch 1,000, scale 150
    const RefSlot ref = ReferenceSlot(spread, "1 2 5 400 12000 12000 1000 8000 8000 100 150 1");
    // Start and direction must match the reference exactly, spreads and the 150 scale included.
    EXPECT_EQ(m->m_Pos, ref.start);
    EXPECT_EQ(m->m_Dir, ref.dir);
    EXPECT_EQ(m->m_nTemplateId, kPlain);                    // 26: the skill's own missile
    EXPECT_EQ(m->m_AttachOffset, (SPoint3{120, -40, 90}));  // without spreads or scale
    EXPECT_EQ(m->m_nAfterDistHeading, 777);
    EXPECT_EQ(m->m_nCollisionTurns, 1);  // the hit point's index
    // 150 ms becomes a start wait of 3.
    EXPECT_EQ(m->m_nStartWait, 3);       // 150 ms
    EXPECT_EQ(m->m_nPathRoll, 500);
    EXPECT_EQ(m->m_VisualOffset, visual);
    EXPECT_EQ(m->m_nFollowIndex, target->m_nIndex);

    // with enhancement 0 the fourth slot comes too; a hit point the motion
    // lacks launches nothing
    skill.m_words[kSkillWordEnhanceMask] = 1;
    // Serial 6 with enhancement 0 held; slot 4's id is checked.
    EXPECT_EQ(SSkill::LaunchCastMissiles(&skill, caster->m_nIndex, -1, target->m_nIndex, extra, -1, 1, 400, -1, 6,
                                         nullptr, kAllClasses & ~1),
              1);
    EXPECT_NE(set->FindMissleIndex(static_cast<int32_t>((6u << 16) | (1u << 11) | (4u << 5) | 1u)), -1);
    // Hit point 2 is not in the motion, so the answer is 0.
    EXPECT_EQ(SSkill::LaunchCastMissiles(&skill, caster->m_nIndex, -2, 0, 0, -1, 2, 400, -1, 7, nullptr, kAllClasses),
              0);
    // hit point 0 has no slot: nothing is made, the answer is 0
    EXPECT_EQ(SSkill::LaunchCastMissiles(&skill, caster->m_nIndex, -2, 0, 0, -1, 0, 400, -1, 8, nullptr, kAllClasses),
              0);
}

TEST_F(CastStart, ADirectionCastAimsBySlotWhileTheCasterTurnsTheOffsets)
{
    ZK_NEED_NPC_POOL();
    SSkillMissleSlot slot;
    slot.missleId = kPlain;
    slot.offX = 300;
    slot.offY = 100;
    slot.offZ = 40;
    slot.spreadX = 90;
    slot.headingOffset = 500;
    slot.spreadHeading = 800;
    slot.pitchOffset = 100;
    CastMotion({{{0, slot}}});
    SNpc* caster = Npc(11, {6000, 7000, 0});
    ASSERT_NE(caster, nullptr);
    caster->m_nHeading = 12000;
    SSkill skill = Skill(kSlots);
    // kind -2: the value is the heading, the extra the pitch
    ASSERT_EQ(SSkill::StartCast(40000, caster->m_nIndex, &skill, -2, 2000, -1, 0, 950, -1, 321, nullptr, kAllClasses),
              1);
    const SMissle* m = set->FindMissle(static_cast<int32_t>(321u << 16));
    ASSERT_NE(m, nullptr);
    // aimed at 40,000, turned by the caster's 12,000
    const RefSlot ref = ReferenceSlot(slot, "0 0 321 950 40000 12000 2000 6000 7000 0 100 1");
    EXPECT_EQ(m->m_Pos, ref.start);
    EXPECT_EQ(m->m_Dir, ref.dir);
    EXPECT_EQ(m->m_nYaw, ref.heading);
}

TEST_F(CastStart, ASlotNamingNoTemplateEndsTheLaunch)
{
    ZK_NEED_NPC_POOL();
    SSkillMissleSlot good;
    good.missleId = kPlain;
    SSkillMissleSlot missing;
    missing.missleId = kNoTemplate;
    // Slot 1 names no template and lies between two good slots.
    CastMotion({{{0, good}, {1, missing}, {2, good}}});
    SNpc* caster = Npc(11, {8000, 8000, 0});
    ASSERT_NE(caster, nullptr);
    SSkill skill = Skill(kSlots);
    // The launch stops at the bad slot and answers 0, but slot 0's missile (serial 9, slot 0) has
    // already been made.
    EXPECT_EQ(SSkill::LaunchCastMissiles(&skill, caster->m_nIndex, -2, 0, 0, -1, 0, 0, -1, 9, nullptr, kAllClasses),
              0);
    // the slot before it was made, the one after it not
    EXPECT_EQ(Ids(), std::vector<uint32_t>{9u << 16});
}

// ---------------------------------------------------------------- creation

TEST_F(CastStart, AGroundMissileStartsOnTheGroundOrNotAtAll)
{
    ZK_NEED_NPC_POOL();
    SNpc* caster = Npc(11, {8000, 8000, 0});
    ASSERT_NE(caster, nullptr);
    SSkill skill = Skill(kRing);
    const SSkillMissleDeltas none;
    // The ground under every point is at height 150 for the probes below.
    geometry.groundHeight = 150;
    // probed from 100 above the start: ground at 150, then 30 above it
    const int32_t a = SSkill::CreateCastMissile(kGround, &skill, caster->m_nIndex, -1, none, {8000, 8000, 60},
                                                {65536, 0, 0}, 0, 0, 1);
    ASSERT_NE(SGetMissle(a), nullptr);
    EXPECT_EQ(SGetMissle(a)->m_Pos, (SPoint3{8000, 8000, 180}));
    // the start lies too deep for the probe to find ground: no missile
    EXPECT_EQ(SSkill::CreateCastMissile(kGround, &skill, caster->m_nIndex, -1, none, {8000, 8000, 0}, {65536, 0, 0},
                                        0, 0, 2),
              -1);
    // a flying missile keeps its start
    const int32_t b = SSkill::CreateCastMissile(kPlain, &skill, caster->m_nIndex, -1, none, {8000, 8000, 0},
                                                {65536, 0, 0}, 0, 0, 3);
    ASSERT_NE(SGetMissle(b), nullptr);
    EXPECT_EQ(SGetMissle(b)->m_Pos, (SPoint3{8000, 8000, 0}));
    // missile id 0 is the skill's own; an id without a template makes nothing
    const int32_t c =
        SSkill::CreateCastMissile(0, &skill, caster->m_nIndex, -1, none, {8000, 8000, 0}, {65536, 0, 0}, 0, 0, 4);
    ASSERT_NE(SGetMissle(c), nullptr);
    EXPECT_EQ(SGetMissle(c)->m_nTemplateId, kPlain);
    EXPECT_EQ(SSkill::CreateCastMissile(kNoTemplate, &skill, caster->m_nIndex, -1, none, {8000, 8000, 0},
                                        {65536, 0, 0}, 0, 0, 5),
              -1);
    // Caster index 700 holds no world object, so nothing is made.
    EXPECT_EQ(SSkill::CreateCastMissile(kPlain, &skill, 700, -1, none, {8000, 8000, 0}, {65536, 0, 0}, 0, 0, 6), -1);
}

TEST_F(CastStart, ASummonsMissilesBelongToItsOwnerAndAFollowMissileMayFollowItsCaster)
{
    ZK_NEED_NPC_POOL();
    SNpc* owner = Npc(21, {8000, 8000, 0});
    SNpc* summon = Npc(22, {8100, 8000, 0});
    SNpc* target = Npc(23, {9000, 8000, 0});
    ASSERT_TRUE(owner && summon && target);
    // Because of the owner id, the summon's missiles are credited to NPC 21, both by index and by
    // id.
    summon->m_nOwnerId = 21;
    SSkill skill = Skill(kRing);
    const SSkillMissleDeltas none;
    SMissle* a = SGetMissle(SSkill::CreateCastMissile(kPlain, &skill, summon->m_nIndex, target->m_nIndex, none,
                                                      {8100, 8000, 0}, {65536, 0, 0}, 0, 0, 1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_nCasterIndex, owner->m_nIndex);
    EXPECT_EQ(a->m_nCasterId, 21u);
    // The target given to a plain missile is what it follows.
    EXPECT_EQ(a->m_nFollowIndex, target->m_nIndex);
    SMissle* b = SGetMissle(SSkill::CreateCastMissile(kFollowMe, &skill, owner->m_nIndex, target->m_nIndex, none,
                                                      {8000, 8000, 0}, {0, 65536, 0}, 0, 0, 2));
    ASSERT_NE(b, nullptr);
    // Template kFollowMe follows its own caster instead of the target.
    EXPECT_EQ(b->m_nFollowIndex, owner->m_nIndex);
    EXPECT_EQ(b->m_nFollowId, 21u);
    // The yaw comes from the start direction (0, 65536).
    EXPECT_EQ(b->m_nYaw, g_MathUtility.GetAngle(0, 65536));
}

TEST_F(CastStart, EnhancementDeltasLeaveEndlessLifetimesAndBorrowedHitHeightsAlone)
{
    ZK_NEED_NPC_POOL();
    SNpc* caster = Npc(11, {8000, 8000, 0});
    ASSERT_NE(caster, nullptr);
    SSkill skill = Skill(kEnhanced);
    skill.m_words[kSkillWordEnhanceMask] = 1;
    SSkillMissleDeltas deltas;
    // Enhancement 1 gives kPlain lifetime +40 and collide range +30. The distance delta is set by
    // hand just below.
    skill.GetEnhanceMissileDeltas(&deltas, kPlain);
    ASSERT_EQ(Join(deltas.lifetime, deltas.collideRange), "40 30");
    deltas.distance = 500;

    SMissle* plain = SGetMissle(SSkill::CreateCastMissile(kPlain, &skill, caster->m_nIndex, -1, deltas,
                                                          {8000, 8000, 0}, {65536, 0, 0}, 0, 0, 1));
    ASSERT_NE(plain, nullptr);
    // The template's 2000 stands as 40 here, plus the delta of 40.
    EXPECT_EQ(plain->m_nLifetime, 40 + 40);
    EXPECT_EQ(plain->m_nCollideRange, 50 + 30);
    // The template's hit height of 60 (mcolide_z) also gains the range delta of 30.
    EXPECT_EQ(plain->m_nHitHeight, 60 + 30);
    EXPECT_EQ(plain->m_nMaxDist, 3000 + 500);

    SMissle* endless = SGetMissle(SSkill::CreateCastMissile(kEndless, &skill, caster->m_nIndex, -1, deltas,
                                                            {8000, 8000, 0}, {65536, 0, 0}, 0, 0, 2));
    ASSERT_NE(endless, nullptr);
    // Lifetime -1 and hit height -1 are left alone, while the range grows from 50 to 80.
    EXPECT_EQ(endless->m_nLifetime, -1);      // still endless
    EXPECT_EQ(endless->m_nHitHeight, -1);     // still the collision radius'
    EXPECT_EQ(endless->m_nCollideRange, 80);  // which grew
    EXPECT_EQ(endless->GetHitRadius(), 80);
    // Only a negative maximum distance is left alone, so 0 + 500 gives 500.
    EXPECT_EQ(endless->m_nMaxDist, 500);      // 0 is not negative

    // a whole cast collects the deltas itself
    ASSERT_EQ(SSkill::StartCast(0, caster->m_nIndex, &skill, -2, 0, -1, -1, 0, -1, 12, nullptr, kAllClasses), 1);
    SMissle* cast = set->FindMissle(static_cast<int32_t>(12u << 16));
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->m_nLifetime, 80);
    EXPECT_EQ(cast->m_nCollideRange, 80);
}

// ---------------------------------------------------------------- message 91

// Message 91: missile id, 12 bytes not read, target kind, target value,
// cast parameter, 16-bit serial, class mask.
std::vector<uint8_t> MissleCastMsg(int32_t missleId, int32_t kind, int32_t value, uint16_t serial, uint8_t mask)
{
    // 32 bytes: type 91, the missile id at byte 1, filler at bytes 5–16, the kind at 17, the value
    // at 21, the cast parameter at 25, the serial as a little-endian 16-bit value at 29, and the
    // mask at 31.
    std::vector<uint8_t> m(32, 0);
    m[0] = 91;
    auto put32 = [&](size_t off, int32_t v) {
        for (int i = 0; i < 4; ++i)
            m[off + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    put32(1, missleId);
    for (size_t i = 5; i < 17; ++i)
        m[i] = 0xEE;
    put32(17, kind);
    put32(21, value);
    put32(25, 0);
    m[29] = static_cast<uint8_t>(serial);
    m[30] = static_cast<uint8_t>(serial >> 8);
    m[31] = mask;
    return m;
}

TEST_F(CastStart, AMissileCastsItsSubSkillFromWhereItFlies)
{
    ZK_NEED_NPC_POOL();
    SSkillMgr mgr;
    SNpc* caster = Npc(11, {2000, 2000, 0});
    SNpc* target = Npc(0x1234, {9500, 7000, 0});
    ASSERT_TRUE(caster && target);
    // The missile has moved into another cell since it was linked.
    const int32_t index = set->CreateMissle(kSpawner, map->SlotIndex, 1000, 1000, 50, 4242);
    SMissle* spawner = SGetMissle(index);
    ASSERT_NE(spawner, nullptr);
    spawner->SetCaster(caster->m_nIndex);
    spawner->m_Pos = {9000, 7000, 50};

    // Kind -2 with value 16384 sends the sub-skill's burst along +y.
    const std::vector<uint8_t> msg = MissleCastMsg(4242, -2, 16384, 31, kAllClasses);
    EXPECT_EQ(SOnMissleCastMsg(msg.data(), static_cast<uint32_t>(msg.size())), 1);
    EXPECT_EQ(spawner->m_nCellIndex, map->GetCellIndex({9000, 7000, 50}));
    // sub-skill 7: a burst of two at the missile's place, along the
    // message's direction
    for (uint32_t i = 0; i < 2; ++i) {
        // Ids carry serial 31, slot i and no target bits.
        const SMissle* m = set->FindMissle(static_cast<int32_t>((31u << 16) | (i << 5)));
        ASSERT_NE(m, nullptr) << i;
        EXPECT_EQ(m->m_Pos, (SPoint3{9000, 7000, 50})) << i;
        EXPECT_EQ(m->m_Dir.y, g_MathUtility.Sin(16384)) << i;
        EXPECT_EQ(m->m_nCasterIndex, caster->m_nIndex) << i;
        EXPECT_EQ(m->m_nSkillId, kSubSkill) << i;
    }
    // an object target comes as its server id; serial 0 takes the next one
    set->m_nCastSerial = 40;
    const std::vector<uint8_t> atTarget = MissleCastMsg(4242, -1, 0x1234, 0, kAllClasses);
    EXPECT_EQ(SOnMissleCastMsg(atTarget.data(), 32), 1);
    const SMissle* aimed = set->FindMissle(static_cast<int32_t>((41u << 16) | 0x34u));
    ASSERT_NE(aimed, nullptr);
    EXPECT_EQ(aimed->m_nFollowIndex, target->m_nIndex);
}

TEST_F(CastStart, MessagesThatCannotCastChangeNothing)
{
    ZK_NEED_NPC_POOL();
    SSkillMgr mgr;
    SNpc* caster = Npc(11, {2000, 2000, 0});
    ASSERT_NE(caster, nullptr);
    SMissle* spawner = SGetMissle(set->CreateMissle(kSpawner, map->SlotIndex, 9000, 7000, 50, 1));
    SMissle* plain = SGetMissle(set->CreateMissle(kPlain, map->SlotIndex, 9000, 7000, 50, 2));
    SMissle* orphan = SGetMissle(set->CreateMissle(kSpawner, map->SlotIndex, 9000, 7000, 50, 3));
    ASSERT_TRUE(spawner && plain && orphan);
    spawner->SetCaster(caster->m_nIndex);
    plain->SetCaster(caster->m_nIndex);

    struct Case {
        const char* what;
        std::vector<uint8_t> msg;
        uint32_t length;
        int want;
    };
    // A short message answers 0. The other refusals answer 1 yet make nothing.
    const Case cases[] = {
        {"one byte short", MissleCastMsg(1, -2, 0, 50, kAllClasses), 31, 0},
        {"no missile of the id", MissleCastMsg(99, -2, 0, 51, kAllClasses), 32, 1},
        {"a missile without a sub-skill", MissleCastMsg(2, -2, 0, 52, kAllClasses), 32, 1},
        {"a missile whose caster is gone", MissleCastMsg(3, -2, 0, 53, kAllClasses), 32, 1},
        {"a class the mask keeps out", MissleCastMsg(1, -2, 0, 54, 1), 32, 1},
        {"an object target not in view", MissleCastMsg(1, -1, 0x777, 55, kAllClasses), 32, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SOnMissleCastMsg(c.msg.data(), c.length), c.want) << c.what;
        // Only the three missiles created above may remain.
        EXPECT_EQ(set->m_ids.size(), 3u) << c.what;
    }
    // A null message answers 0.
    EXPECT_EQ(SOnMissleCastMsg(nullptr, 32), 0);
}

}  // namespace
