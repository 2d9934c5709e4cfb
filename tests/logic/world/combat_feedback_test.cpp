// Combat feedback end to end: results wait on the caster's combat record
// until the recording graphics library fires the hit events it was handed
// for the cast's animation, and are then shown as script events, counters,
// reactions and screen effects.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/npc_tables.h"
#include "config/skill_tables.h"
#include "config/status_table.h"
#include "core/client_core.h"
#include "core/client_core.h"
#include "map/map_set.h"
#include "skill/skill_mgr.h"
#include "sys/clock.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/logic/world/motion_fixture.h"
#include "tests/logic/world/world_fixture.h"
#include "world/combat/combat.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/world_seams.h"

namespace {

using worldtest::Named;

// Ids of the three test objects; the shown events name them as npc500, npc600 and npc700.
constexpr uint32_t kCasterId = 500;
constexpr uint32_t kTargetId = 600;
constexpr uint32_t kOtherId = 700;
constexpr int32_t kSkill = 1;          // cast action 0: action 66, "cast_a"
constexpr int32_t kSkillNoAction = 2;  // no cast action
constexpr int32_t kOtherSkill = 3;
// Where objects stand unless a test says otherwise; the reaction test moves the local player back
// here before each case, and the hit jolt expects it to stay here.
const SPoint3 kAt{5000, 5000, 0};

// The string texts of the test: the formats take acting name, source name,
// target name and amount (damage, heal) or the two names (kills).
std::map<int32_t, std::string>& Strings()
{
    // Filled anew by every SetUp, so a test that rewrites a format does not carry it into the next
    // test.
    static std::map<int32_t, std::string> s;
    return s;
}
// Installed as the core's string text hook; an id that is not in the map gives nullptr, and the
// returned pointer stays valid only while that entry is not rewritten.
const char* StringText(int32_t id)
{
    auto it = Strings().find(id);
    return it != Strings().end() ? it->second.c_str() : nullptr;
}

// The limit that HitLimit reports to combat; SetUp sets 5, and the hit count test sets one limit
// per case.
int32_t g_hitLimit = 0;
// Always reports success, with whatever limit the test last stored.
bool HitLimit(int32_t* limit)
{
    *limit = g_hitLimit;
    return true;
}

// The recording library, also logging the damage direction's calls.
class CombatGraphic final : public zktest::RecordingGraphic {
public:
    using RecordingGraphic::RecordingGraphic;
    using RecordingGraphic::CreateScreenEffect;

    // Logs only the x and y of both points and returns the angle the test stored, so the damage
    // direction test picks the side and turn through SChooseHurtDirection.
    float GetDirectionAngle(const int32_t from[3], const int32_t to[3]) override
    {
        log.Add("IGraphic::GetDirectionAngle", from[0], from[1], to[0], to[1]);
        return angle;
    }
    // Logs the position and the float word cut to an integer, which is where the direction's turn
    // shows up; the handle 90 is a fixed answer.
    int32_t CreateScreenEffect(const SScreenEffectParam& p) override
    {
        log.Add("IGraphic::CreateScreenEffect", p.x, p.y, static_cast<int32_t>(p.floatWord));
        return 90;
    }
    // Logs the duration, three of the shake values and the enabled flag, enough to check the hit
    // stop's shake.
    void StartCameraShake(const SCameraShakeParam& p) override
    {
        log.Add("IGraphic::StartCameraShake", p.durationMs, p.values[0], p.values[4], p.values[9], p.enabled);
    }

    // The answer of GetDirectionAngle, set by a test before each hit.
    float angle = 0.0f;

protected:
    // The destructor is protected, so the graphic is given back through Release in TearDown and is
    // never deleted directly.
    ~CombatGraphic() override = default;
};

class CombatWorld : public worldtest::WorldTest {
protected:
    // Sets up devices, world seams, a map, string hooks, the hit limit source, the hit record pool
    // and the tables in that order, then clears the log and the events so each test sees only its
    // own calls.
    void SetUp() override
    {
        WorldTest::SetUp();
        if (HasFatalFailure())
            return;
        ZK_NEED_NPC_POOL();
        gfx = new CombatGraphic(log);
        audio = new zktest::RecordingAudio(log, 1);
        SSetLogicDevices(gfx, audio);
        // Removed again in TearDown after the map set is gone.
        SInstallWorldSeams();
        mapSet = std::make_unique<SMapSet>();
        map = LoadMap(1, 0);
        ASSERT_NE(map, nullptr);
        mapSet->CurMapSlot = 0;

        // The hooks from before the test are kept whole and only the string text hook is replaced;
        // TearDown puts the kept hooks back.
        savedHooks = SGetClientCoreHooks();
        SClientCoreHooks hooks = savedHooks;
        hooks.stringResText = StringText;
        SSetClientCoreHooks(hooks);
        // 97 is the name used when the local player acts, as in "Me killed Deer"; 99 is the damage
        // format and 167 the heal format, which add their own sign, so -30 shows as "-30" and 12
        // as "+12"; 2106 and 2107 are the kill texts.
        Strings() = {{97, "Me"},
                     {99, "%s|%s|%s|-%d"},
                     {167, "%s|%s|%s|+%d"},
                     {2106, "%s killed %s"},
                     {2107, "%s killed you (%s)"}};
        g_hitLimit = 5;
        SSetHitCountLimitSource(HitLimit);

        // RecordsInUse counts against these pages, so a test sees how many hit records are
        // waiting.
        ASSERT_TRUE(npcs->PrepareHitPool(2));
        SInitCastActionIds();
        Tables();
        if (HasFatalFailure())
            return;
        // Setup itself logs calls and raises events; clearing them here keeps them out of the
        // tests' expectations.
        log.Clear();
        ClearEvents();
    }
    // Undoes SetUp in roughly the reverse order; the unit hit callback is cleared too, whichever
    // test set it.
    void TearDown() override
    {
        SSetHitCountLimitSource(nullptr);
        SSetUnitHitCallback(nullptr);
        // The saved hooks can only be put back while a client core exists.
        if (SGetClientCore() != nullptr)
            SSetClientCoreHooks(savedHooks);
        mapSet.reset();
        SRemoveWorldSeams();
        SSetLogicDevices(nullptr, nullptr);
        // The devices are released only after SSetLogicDevices has let go of them.
        if (gfx != nullptr)
            gfx->Release();
        if (audio != nullptr)
            audio->Release();
        WorldTest::TearDown();
    }

    // Builds a skill template row keyed by the schema's column names: the numeric columns zero,
    // level 1 of 1, and the effect names "hit_ef" and "away_ef" that the effect tests look for in
    // the graphic calls.
    static Named SkillRow(const std::string& name, const std::string& castAction, const std::string& npcDamage = "0")
    {
        const auto& cols = gSkillTemplateSetCreator.GetSchema().columns;
        auto col = [&](int32_t c) { return cols[static_cast<size_t>(c)].name; };
        Named row;
        for (int32_t c : {kSkillAttrId, kSkillAttrStyle, kSkillAttrBasicType, kSkillAttrCooldown, kSkillAttrTarget,
                          kSkillAttrType, kSkillAttrDamageType, kSkillAttrHurtPercent, kSkillAttrCostVal,
                          kSkillAttrExplodeProb, kSkillAttrExplodeDamage, kSkillAttrMissleForm,
                          kSkillAttrMissleWaitTime, kSkillAttrMissleGenData})
            row[col(c)] = "0";
        row[col(kSkillAttrLv)] = "1";
        row[col(kSkillAttrMaxLv)] = "1";
        row[col(kSkillAttrName)] = name;
        row[col(kSkillAttrCastAction)] = castAction;
        row[col(kSkillAttrAffectEfName)] = "hit_ef";
        row[col(kSkillAttrHurtAwayEfName)] = "away_ef";
        row[col(kSkillAttrNpcDamagePercent)] = npcDamage;
        return row;
    }

    // The action table text: a header, then 256 names where action 66 is "cast_a" and every other
    // is "a" plus its number; the cast motion and the hit handlers are found under "cast_a".
    static std::string ActionNames()
    {
        std::string names = "name\r\n0\r\n";
        for (int32_t a = 0; a < 256; ++a)
            names += (a == 66 ? std::string("cast_a") : "a" + std::to_string(a)) + "\r\n";
        return names;
    }

    // The tests treat the three rows as skills 1 to 3: Slash (damage percent 50), Still (no cast
    // action) and Other; the hit clear time 1500 shows in the hit count events and the kill clear
    // time 4000 in the kill count reset.
    void Tables()
    {
        const std::string names = ActionNames();
        const std::string& groups = motiontest::kUnarmedGroup;
        auto* ani = static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create());
        // The action table is installed first and parsed after; the table set holds it from here,
        // so the test does not release it.
        ASSERT_TRUE(tables.Install(SCfgSlotOf("Anicfgs"), ani));
        ASSERT_TRUE(ani->ParseTexts(names.data(), names.size(), groups.data(), groups.size()));
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kSkillTemplateName), gSkillTemplateSetCreator,
                                      {SkillRow("Slash", "0", "50"), SkillRow("Still", "-1"), SkillRow("Other", "0")}));
        ASSERT_TRUE(PlayerSettings("[PlayerCommonVar]\r\nplayer_hit_clear_time=1500\r\n"
                                   "player_kill_clear_time=4000\r\n"));
    }

    // A world object standing in the map with a body model; the own avatar
    // (with the local player) when `own`.
    SNpc* Standing(uint32_t id, bool own, const char* name, SPoint3 at = kAt)
    {
        // The own avatar needs the local player to exist before it is taken from the pool.
        if (own)
            MakeMe();
        SNpc* npc = PoolNpc(own, id);
        if (npc == nullptr)
            return nullptr;
        // Registering the id is what lets hit records, FindNpcByID and message 72 find the object;
        // the message tests erase this entry to make the actor unknown.
        npcs->m_ids[id] = npc->m_nIndex;
        npc->m_nKind = own ? kNpcKindAvatar : kNpcKindPlain;
        npc->SetName(name);
        npc->m_nMapIndex = map->SlotIndex;
        EXPECT_TRUE(map->LinkNpcToCell(npc->m_nIndex, map->GetCellIndex(at)));
        npc->SetPositionRaw(at, 0, 0);
        // The body model's handle is what the hit handlers are keyed on, so FireHit can match a
        // caster's handlers only after Create answered 1.
        const int32_t owner[2] = {1, npc->m_nIndex};
        EXPECT_EQ(npc->m_represent.m_body.Create(owner, 0, 1), 1);
        // Every object knows the skills with a cast action.
        for (int32_t skill : {kSkill, kOtherSkill})
            EXPECT_EQ(npc->m_skills.AddSkill(static_cast<uint32_t>(skill), 1), 1);
        return npc;
    }

    // Reorders the arguments for SMakeHitRecord; by default a result of the test skill (source 0,
    // kSkill) with no flags.
    static SHitRecord Hit(int32_t kind, uint32_t other, int32_t value, int32_t source = 0, int32_t sourceId = kSkill,
                          int32_t flags = 0)
    {
        return SMakeHitRecord(kind, other, source, sourceId, value, 0, flags);
    }

    // Fires the hit handlers the caster's model holds for hit index k and
    // the target, as the library does at that hit point; how many.
    int FireHit(const SNpc* caster, int32_t k, uint32_t target)
    {
        int fired = 0;
        // A copy is walked, so a callback that changes the handler list cannot disturb the loop.
        const auto handlers = gfx->objectHandlers;
        for (const auto& h : handlers) {
            // Only handlers of the caster's body for hit events with sub kind 1, this hit index
            // and this target id are fired; sub kind 4 is the cast's own mark, which has no
            // target.
            if (h.handle != caster->m_represent.m_body.m_nHandle || h.kind != kObjectEventHit ||
                h.record.subKind != 1 || h.record.values[2] != k ||
                static_cast<uint32_t>(h.record.values[0]) != target)
                continue;
            h.record.callback(h.record);
            ++fired;
        }
        return fired;
    }

    // Hit records taken from the NPC set's pool and not given back.
    size_t RecordsInUse() const
    {
        // Every page holds kHitRecordsPerPage records, so pages times that size minus the free
        // list is the number handed out and not given back.
        return npcs->m_hitPages.size() * static_cast<size_t>(kHitRecordsPerPage) - npcs->m_hitFree.size();
    }
    // The events of the combat feedback itself (texts, counters, infos).
    std::vector<std::string> CombatEvents()
    {
        // Keeps combat texts, kill events, combat infos and hit counts, dropping the player and
        // script events other code raises on the way.
        std::vector<std::string> out;
        for (const std::string& e : Events())
            if (e.rfind("OnCombatEvent.", 0) == 0 || e.rfind("OnRepresentEvent.OnKill", 0) == 0 ||
                e.rfind("OnRepresentEvent.OnCombatInfo", 0) == 0 || e.rfind("OnRepresentEvent.OnHitCnt", 0) == 0)
                out.push_back(e);
        return out;
    }

    CombatGraphic* gfx = nullptr;
    zktest::RecordingAudio* audio = nullptr;
    std::unique_ptr<SMapSet> mapSet;
    SMap* map = nullptr;
    SClientCoreHooks savedHooks;
};

// ---------------------------------------------------------------- pure rules

TEST(CombatRules, ASpreadValueKeepsItsSignAtEveryHitPoint)
{
    // The share is the value divided by the count, cut toward zero, but never zero for a nonzero
    // value: -7 over 3 gives -2, -9 over 2 gives -4, and 2 over 3 gives 1 rather than 0.
    const struct {
        int32_t value, count, each;
    } cases[] = {
        {-7, 3, -2}, {2, 3, 1}, {-2, 3, -1}, {1, 5, 1}, {9, 3, 3}, {-9, 2, -4}, {0, 3, 0}, {10, 1, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SSpreadHitValue(c.value, c.count), c.each) << c.value << " over " << c.count;
}

// The left side is chosen for an angle of 90 or more or below -90, and the turn is then the angle
// itself; otherwise the turn is the angle minus 180, so 30 gives -150 and 0 gives -180, while -90
// stays on the right and -90.5 goes left.
TEST(CombatRules, DamageDirectionPicksTheSideAndTurn)
{
    const struct {
        float angle;
        bool left;
        float turn;
    } cases[] = {
        {120.0f, true, 120.0f}, {30.0f, false, -150.0f}, {90.0f, true, 90.0f},
        {-90.0f, false, -270.0f}, {-90.5f, true, -90.5f}, {180.0f, true, 180.0f}, {0.0f, false, -180.0f},
    };
    for (const auto& c : cases) {
        const SHurtDirection d = SChooseHurtDirection(c.angle);
        EXPECT_EQ(d.left, c.left) << c.angle;
        EXPECT_FLOAT_EQ(d.turn, c.turn) << c.angle;
    }
}

// ---------------------------------------------------------------- casts and hit events

TEST_F(CombatWorld, SerialsRunFrom1To65534AndWrapTo1)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    ASSERT_NE(caster, nullptr);
    // The serial is the counter plus one, and 65534 or more starts again at 1; the counter and the
    // current serial both take the new value.
    const struct {
        int32_t counter, serial;
    } cases[] = {{0, 1}, {1, 2}, {65533, 65534}, {65534, 1}, {70000, 1}};
    for (const auto& c : cases) {
        caster->m_combat.serialCounter = c.counter;
        EXPECT_EQ(caster->m_combat.BeginCast(kSkill, 0, -2, -1, 0), c.serial) << c.counter;
        EXPECT_EQ(caster->m_combat.serialCounter, c.serial);
        EXPECT_EQ(caster->m_combat.currentSerial, c.serial);
    }
    // No cast action: no serial, nothing recorded.
    const size_t casts = caster->m_combat.casts.size();
    // A skill whose cast action is -1 gets serial 0 and adds no cast record.
    EXPECT_EQ(caster->m_combat.BeginCast(kSkillNoAction, -1, -2, -1, 0), 0);
    EXPECT_EQ(caster->m_combat.casts.size(), casts);
}

TEST_F(CombatWorld, SpreadResultsShowOnePartAtEachHitEvent)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    SNpc* target = Standing(kTargetId, false, "Deer");
    ASSERT_NE(target, nullptr);
    // A value of kind kHitValue shows as info type 0 and kHitSecondValue as type 1; each hit point
    // shows the share from SSpreadHitValue, -7 over 3 giving -2 at each.
    const struct {
        int32_t kind, value;
        const char* shown;
    } cases[] = {
        {kHitValue, -7, "OnRepresentEvent.OnCombatInfo npc600 0 0 -2"},
        {kHitSecondValue, 2, "OnRepresentEvent.OnCombatInfo npc600 1 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        caster->m_combat.BeginCast(kSkill, 0, -1, target->m_nIndex, 0);
        // Hit index 1 with a count of 3 spreads the result over hit points 1, 2 and 3.
        caster->m_combat.AddHit(Hit(c.kind, kTargetId, c.value), 1, 3);
        ClearEvents();
        for (int32_t k = 1; k <= 3; ++k) {
            ASSERT_GE(FireHit(caster, k, kTargetId), 1) << k;
            std::vector<std::string> infos;
            for (const std::string& e : Events())
                if (e.rfind("OnRepresentEvent.OnCombatInfo", 0) == 0)
                    infos.push_back(e);
            EXPECT_EQ(infos, std::vector<std::string>{c.shown}) << "hit " << k;
            ClearEvents();
        }
    }
}

TEST_F(CombatWorld, AHurtOverThreeHitPointsJoltsThenShowsItsType)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    ASSERT_NE(Standing(kTargetId, false, "Deer"), nullptr);
    const int32_t serial = caster->m_combat.BeginCast(kSkill, 0, -2, -1, 0);
        caster->m_combat.AddHit(Hit(kHitHurt, kTargetId, 0, 0, kSkill, 0x12), 1, 3);
    // One record per hit point.
    EXPECT_EQ(RecordsInUse(), 3u);
    const SCastRecord& cast = caster->m_combat.casts.at(serial);
    std::vector<std::pair<int32_t, int32_t>> queued;
    for (const auto& [index, group] : cast.groups)
        for (const SHitRecord* r : group.records)
            queued.push_back({index, r->flags});
    // The first two parts carry 0x52, hurt type 5 (the hit jolt) with the low bits 2 kept; only
    // the last part keeps the hurt's own flags 0x12.
    EXPECT_EQ(queued, (std::vector<std::pair<int32_t, int32_t>>{{1, 0x52}, {2, 0x52}, {3, 0x12}}));

    // Other kinds are not spread: a miss over 3 is not shown at all.
    caster->m_combat.AddHit(Hit(kHitMiss, kTargetId, 0), 1, 3);
    // A miss spread over 3 takes no record and raises no event.
    EXPECT_EQ(RecordsInUse(), 3u);
    EXPECT_EQ(Events(), std::vector<std::string>{});
}

TEST_F(CombatWorld, HitIndexMinusOneShowsAtTheFirstEventForItsTarget)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    ASSERT_NE(Standing(kTargetId, false, "Deer"), nullptr);
    ASSERT_NE(Standing(kOtherId, false, "Hare"), nullptr);
    caster->m_combat.BeginCast(kSkill, 0, -2, -1, 0);
    // A result with hit index -1 waits for the first hit event of its own target, whatever index
    // that event has.
    caster->m_combat.AddHit(Hit(kHitSecondValue, kTargetId, -5), -1, 0);
    caster->m_combat.AddHit(Hit(kHitSecondValue, kOtherId, -8), -1, 0);
    caster->m_combat.AddHit(Hit(kHitSecondValue, kTargetId, -6), 2, 0);
    EXPECT_EQ(Events(), std::vector<std::string>{});

    // Firing hit 2 for npc600 shows both of its results, the -1 one first; npc700's -8 stays
    // waiting because no event for it fired.
    ASSERT_EQ(FireHit(caster, 2, kTargetId), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnRepresentEvent.OnCombatInfo npc600 1 0 -5",
                                                  "OnRepresentEvent.OnCombatInfo npc600 1 0 -6"}));
    EXPECT_EQ(caster->m_combat.GetLastEventIndex(), 2);
    ClearEvents();
    // A result arriving after its target's event is shown at once.
    caster->m_combat.AddHit(Hit(kHitSecondValue, kTargetId, -9), 2, 0);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnRepresentEvent.OnCombatInfo npc600 1 0 -9"});
}

TEST_F(CombatWorld, HitHandlersNameTheCastTheTargetAndTheHitIndex)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    SNpc* target = Standing(kTargetId, false, "Deer");
    ASSERT_NE(target, nullptr);
    const int32_t serial = caster->m_combat.BeginCast(kSkill, 0, -2, -1, 0);
    SHitRecord hit = Hit(kHitHurt, kTargetId, 0, 0, kSkill, 0x10);
    // The extra value comes back as the handler's caller object, the last number in the expected
    // line.
    hit.extra = 7;
    caster->m_combat.AddHit(hit, 4, 0);
    caster->m_combat.AddHit(Hit(kHitMiss, kTargetId, 0), 4, 0);  // same group and target: no second handler
    std::vector<std::string> handlers;
    for (const auto& h : gfx->objectHandlers)
        if (h.kind == kObjectEventHit)
            handlers.push_back(std::string(h.record.name) + " " + std::to_string(h.record.subKind) + " " +
                               std::to_string(h.record.callerValue) + " " + std::to_string(h.record.values[0]) +
                               " " + std::to_string(h.record.values[1]) + " " + std::to_string(h.record.values[2]) +
                               " " + std::to_string(reinterpret_cast<uintptr_t>(h.record.callerObject)));
    // The caster's pool index times 65536 plus the serial names the cast, both in the mark and in
    // each target handler.
    const std::string key = std::to_string(caster->m_nIndex * 65536 + serial);
    // The mark has sub kind 4 and no values; the target handler has sub kind 1, the target id, the
    // target's body handle and the hit index 4.
    EXPECT_EQ(handlers, (std::vector<std::string>{
                            "cast_a 4 " + key + " 0 0 0 0",  // the cast's mark
                            "cast_a 1 " + key + " 600 " + std::to_string(target->m_represent.m_body.m_nHandle) +
                                " 4 7",
                        }));

    // Without the skill in the caster's own list the result waits without
    // a handler (and goes with the cast).
    caster->m_skills.RemoveSkill(kSkill);
    const size_t count = gfx->objectHandlers.size();
    caster->m_combat.AddHit(Hit(kHitMiss, kTargetId, 0), 5, 0);
    EXPECT_EQ(gfx->objectHandlers.size(), count);
    // Three waiting records: the hurt, the miss and the result without a handler.
    EXPECT_EQ(RecordsInUse(), 3u);
}

TEST_F(CombatWorld, HitEffectsOfShownHurtsKillsAndExtrasComeFromTheCaster)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf", SPoint3{5200, 5100, 40});
    SNpc* target = Standing(kTargetId, false, "Deer");
    ASSERT_NE(target, nullptr);
    const struct {
        int32_t kind, source, sourceId;
        bool effect;
    } cases[] = {
        {kHitExtraOnly, 0, kSkill, true}, {kHitHurt, 0, kOtherSkill, true}, {kHitMiss, 0, kSkill, false},
        {kHitValue, 0, kSkill, false},    {kHitExtraOnly, 3, 0, false},     {kHitExtraOnly, 1, 1, false},
    };
    for (const auto& c : cases) {
        SHitRecord hit = Hit(c.kind, kTargetId, 0, c.source, c.sourceId);
        hit.extra = 3;
        log.Clear();
        caster->m_combat.AddHit(hit, 0, 0);
        // The effect runs from the caster's position, height, radius and body to the target's
        // body, with the extra value 3 last.
        const std::string expected = "IGraphic::PlayTargetedEffect(" +
                                     std::to_string(target->m_represent.m_body.m_nHandle) + ",'hit_ef',5200,5100,40," +
                                     std::to_string(caster->GetFigureHeight()) + "," +
                                     std::to_string(caster->GetFigureRadius()) + "," +
                                     std::to_string(caster->m_represent.m_body.m_nHandle) + ",3)";
        EXPECT_EQ(Calls("IGraphic::PlayTargetedEffect"),
                  c.effect ? std::vector<std::string>{expected} : std::vector<std::string>{})
            << c.kind << "/" << c.source;
    }
}

TEST_F(CombatWorld, ResultsOfOtherSourcesOrSkillsShowAtOnce)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    ASSERT_NE(Standing(kTargetId, false, "Deer"), nullptr);
    caster->m_combat.BeginCast(kSkill, 0, -2, -1, 0);
    const struct {
        int32_t source, sourceId;
        bool shown;
    } cases[] = {
        {0, kSkill, false},      {0, kOtherSkill, true}, {0, 99, true},  // 99 has no template row
        {1, kSkill, true},       {2, kSkill, true},      {3, kSkill, true},
        {4, kSkill, false},  // no such source
    };
    for (const auto& c : cases) {
        ClearEvents();
        caster->m_combat.AddHit(Hit(kHitMiss, kTargetId, 0, c.source, c.sourceId), 0, 0);
        EXPECT_EQ(!Events().empty(), c.shown) << c.source << "/" << c.sourceId;
    }
}

TEST_F(CombatWorld, ACastExpiresTenSecondsAfterItsLastActivity)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    ASSERT_NE(Standing(kTargetId, false, "Deer"), nullptr);
        caster->m_combat.BeginCast(kSkill, 0, -2, -1, 0);
    caster->m_combat.AddHit(Hit(kHitSecondValue, kTargetId, -5), 1, 0);
    // Exactly ten seconds after the last result the cast is still kept; one more millisecond and
    // Tick drops it.
    plat::AdvanceTestClock(10000);
    caster->m_combat.Tick();
    EXPECT_EQ(caster->m_combat.casts.size(), 1u);
    plat::AdvanceTestClock(1);
    caster->m_combat.Tick();
    EXPECT_TRUE(caster->m_combat.casts.empty());
    EXPECT_EQ(RecordsInUse(), 0u);
    // The waiting result is given back to the pool without being shown, and the cast skill goes
    // back to 0.
    EXPECT_EQ(Events(), std::vector<std::string>{});  // dropped, not shown
    EXPECT_EQ(caster->m_combat.GetCastSkill(), 0);
    // The skill's next result has no cast to wait for.
    caster->m_combat.AddHit(Hit(kHitSecondValue, kTargetId, -4), 1, 0);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnRepresentEvent.OnCombatInfo npc600 1 0 -4"});
}

TEST_F(CombatWorld, DeathShowsTheWaitingKillBlowsAndDropsTheRest)
{
    SNpc* caster = Standing(kCasterId, true, "Hero");
    ASSERT_NE(Standing(kTargetId, false, "Deer"), nullptr);
        caster->m_combat.BeginCast(kSkill, 0, -2, -1, 0);
    caster->m_combat.AddHit(Hit(kHitSecondValue, kTargetId, -5), 1, 0);
    // Position 0,0,0 in the first three parameters, as in the kill tests below, gives no hurt away
    // effect.
    SHitRecord kill = Hit(kHitKill, kTargetId, 0);
    for (int32_t i = 0; i < 3; ++i)
        kill.params[i] = 0;
    kill.params[7] = 0;
    caster->m_combat.AddHit(kill, 2, 0);
    EXPECT_EQ(Events(), std::vector<std::string>{});
    // Ending the cast shows the waiting kill at once and drops the index-1 value with the cast;
    // the local player's name comes from string 97.
    caster->m_combat.EndCast();
    EXPECT_EQ(CombatEvents(), (std::vector<std::string>{"OnRepresentEvent.OnKillTrigger 1",
                                                        "OnCombatEvent.Kill Me killed Deer 1"}));
    EXPECT_TRUE(caster->m_combat.casts.empty());
    EXPECT_EQ(caster->m_combat.currentSerial, 0);
    EXPECT_EQ(RecordsInUse(), 0u);
}

TEST_F(CombatWorld, PredictedHitsWaitAtTheCastMotionsHitPoints)
{
    // Kept alive for the whole test so GetDescSkill can answer during PredictHits.
    SSkillMgr skills;  // answers GetDescSkill from the template table
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    ASSERT_NE(Standing(kTargetId, false, "Deer"), nullptr);
    SNpc* target = npcs->FindNpcByID(kTargetId);
    // Figure 1's cast animation: hit point 0 alone, hit point 1 spread over
    // two hit points.
    caster->m_nSync[kSyncBaseFigure] = 1;
    motiontest::InstallMotions(tables, 1,
                               {motiontest::Act("cast_a", 10, R"("hits":[{"i32":{"0":2}},{"i32":{"0":6},"u8":{"525":2}}])")},
                               ActionNames());
    if (HasFatalFailure())
        return;

    // Without a cast there is nothing to attach predicted hits to.
    caster->m_combat.PredictHits(100, target);  // no cast yet
    EXPECT_EQ(RecordsInUse(), 0u);

    // A skill that deals no damage marks its cast but makes no hits.
    int32_t serial = caster->m_combat.BeginCast(kOtherSkill, 0, -1, target->m_nIndex, 0);
    caster->m_combat.PredictHits(100, target);
    EXPECT_EQ(caster->m_combat.casts.at(serial).flags, 1);
    EXPECT_EQ(RecordsInUse(), 0u);

    // Draws 0 and 1 from seed 0: -(100 + 0) at hit 0, -(100 + 1) spread
    // over hits 1 and 2.
    SLogicRandState() = 0;
    serial = caster->m_combat.BeginCast(kSkill, 0, -1, target->m_nIndex, 0);
    caster->m_combat.PredictHits(100, target);
    EXPECT_EQ(caster->m_combat.casts.at(serial).flags, 1);
    // One record for hit point 0 and two for the spread: -101 over 2 gives -50 at each.
    EXPECT_EQ(RecordsInUse(), 3u);
    std::vector<std::string> shown;
    for (int32_t k = 0; k <= 2; ++k) {
        ClearEvents();
        ASSERT_GE(FireHit(caster, k, kTargetId), 1) << k;
        for (const std::string& e : CombatEvents())
            if (e.rfind("OnRepresentEvent.OnCombatInfo", 0) == 0)
                shown.push_back(e);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"OnRepresentEvent.OnCombatInfo npc600 0 0 -100",
                                               "OnRepresentEvent.OnCombatInfo npc600 0 0 -50",
                                               "OnRepresentEvent.OnCombatInfo npc600 0 0 -50"}));
}

// ---------------------------------------------------------------- showing

TEST_F(CombatWorld, DamageAndHealTextsNameBothSidesAndTheSource)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    ASSERT_NE(Standing(kTargetId, false, "Deer"), nullptr);
    const struct {
        int32_t value, source, sourceId;
        const char* text;
    } cases[] = {
        {-30, 0, kSkill, "OnCombatEvent.Dot Wolf|Slash|Deer|-30 -30 0"},
        {12, 0, kOtherSkill, "OnCombatEvent.Dot Wolf|Other|Deer|+12 12 0"},
        {-3, 3, 0, "OnCombatEvent.Dot Wolf||Deer|-3 -3 0"},
        {0, 1, 0, "OnCombatEvent.Dot Wolf||Deer|-0 0 0"},
        {-6, 1, 2, "OnCombatEvent.Dot Wolf|Poison|Deer|-6 -6 0"},
        {-6, 2, 2, "OnCombatEvent.Dot Wolf||Deer|-6 -6 0"},
    };
    ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kNpcStatusName), gStatusTemplateSetCreator,
                                  {{{"status_name", "Burn"}}, {{"status_name", "Poison"}}}));
    for (const auto& c : cases) {
        ClearEvents();
        caster->m_combat.ApplyHit(Hit(kHitValue, kTargetId, c.value, c.source, c.sourceId));
        const std::vector<std::string> events = Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0], c.text);
    }
}

TEST_F(CombatWorld, ATextFormatThatDoesNotFitIsShownPlain)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    ASSERT_NE(Standing(kTargetId, false, "Deer"), nullptr);
    // 99 now has a %n and 2106 a number where a name goes, so neither can be filled in.
    Strings()[99] = "%s %n %s";
    Strings()[2106] = "%d killed %s";
    caster->m_combat.ApplyHit(Hit(kHitValue, kTargetId, -1));
    SHitRecord kill = Hit(kHitKill, kTargetId, 0);
    kill.params[0] = kill.params[1] = kill.params[2] = 0;
    caster->m_combat.ApplyHit(kill);
    // Each format is shown as its own text, and the combat info still follows the damage.
    EXPECT_EQ(CombatEvents(), (std::vector<std::string>{"OnCombatEvent.Dot %s %n %s -1 0",
                                                        "OnRepresentEvent.OnCombatInfo npc600 0 0 -1",
                                                        "OnCombatEvent.Kill %d killed %s 0"}));
}

TEST_F(CombatWorld, ActingNameEqualToTheTargetsIsLeftOutAndNoTextIsMade)
{
    SNpc* caster = Standing(kCasterId, false, "Twin");
    ASSERT_NE(Standing(kTargetId, false, "Twin"), nullptr);
    // With both names equal no text is made; the combat info is still shown.
    caster->m_combat.ApplyHit(Hit(kHitValue, kTargetId, -4));
    EXPECT_EQ(Events(), std::vector<std::string>{"OnRepresentEvent.OnCombatInfo npc600 0 0 -4"});
}

TEST_F(CombatWorld, AKillBlowOnADeadTargetDoesNothing)
{
    SNpc* caster = Standing(kCasterId, true, "Hero");
    SNpc* target = Standing(kTargetId, false, "Deer");
    ASSERT_NE(target, nullptr);
    target->m_nSync[kSyncStateFlags] |= kNpcStateDead;
    SHitRecord kill = Hit(kHitKill, kTargetId, 0);
    // The kill carries a destination that would move the target, so the unchanged position shows
    // nothing ran.
    kill.params[0] = 9000, kill.params[1] = 9000, kill.params[2] = 0;
    caster->m_combat.ApplyHit(kill);
    EXPECT_EQ(Events(), std::vector<std::string>{});
    EXPECT_EQ(caster->m_combat.killCount, 0);
    EXPECT_EQ(target->m_pos.x, kAt.x);
}

TEST_F(CombatWorld, KillBlowsCountForTheLocalPlayerUntilTheResetTime)
{
    SNpc* caster = Standing(kCasterId, true, "Hero");
    ASSERT_NE(caster, nullptr);
    for (uint32_t id : {kTargetId, kOtherId}) {
        ASSERT_NE(Standing(id, false, "Deer"), nullptr);
        SHitRecord kill = Hit(kHitKill, id, 0);
        kill.params[0] = kill.params[1] = kill.params[2] = 0;
        caster->m_combat.ApplyHit(kill);
    }
    EXPECT_EQ(caster->m_combat.killCount, 2);
    // This first Tick runs before the clock moves; the count is reset only once more than the kill
    // clear time of 4000 ms has passed.
    caster->m_combat.Tick();
    plat::AdvanceTestClock(4000);
    caster->m_combat.Tick();
    EXPECT_EQ(caster->m_combat.killCount, 2);
    plat::AdvanceTestClock(1);
    caster->m_combat.Tick();
    EXPECT_EQ(caster->m_combat.killCount, 0);
    EXPECT_EQ(caster->m_combat.lastKillTime, 0u);
}

TEST_F(CombatWorld, AKillBlowAwayFromTheOriginPlaysTheSkillsHurtAwayEffect)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    const struct {
        uint32_t id;
        SPoint3 to;
        bool effect;
    } cases[] = {{kTargetId, {0, 0, 0}, false}, {kOtherId, {6000, 5000, 0}, true}};
    for (const auto& c : cases) {
        SNpc* target = Standing(c.id, false, "Deer");
        ASSERT_NE(target, nullptr);
        SHitRecord kill = Hit(kHitKill, c.id, 0);
        kill.params[0] = c.to.x, kill.params[1] = c.to.y, kill.params[2] = c.to.z;
        kill.params[7] = static_cast<int32_t>(0xC0000000u);  // heading -16,384 as a 16-bit value
        log.Clear();
        caster->m_combat.ApplyHit(kill);
        bool played = false;
        for (const std::string& call : log.Calls())
            played = played || call.find("away_ef") != std::string::npos;
        EXPECT_EQ(played, c.effect) << c.id;
        // 49152 is -16,384 taken as an unsigned 16-bit heading.
        EXPECT_EQ(target->m_nTargetHeading, 49152) << c.id;
        EXPECT_EQ(target->m_nLife, 0) << c.id;
    }
}

TEST_F(CombatWorld, HurtsByTheLocalPlayerCountHitsUpToItsLimit)
{
    SNpc* caster = Standing(kCasterId, true, "Hero");
    ASSERT_NE(Standing(kTargetId, false, "Deer"), nullptr);
    const struct {
        int32_t limit;
        int32_t flags;  // hurt type << 4
        std::vector<std::string> events;
    } cases[] = {
        {1, 0x50, {"OnRepresentEvent.OnHitCnt 1 1500", "OnRepresentEvent.OnHitCnt 1 1500"}},
        {3, 0x50, {"OnRepresentEvent.OnHitCnt 1 1500", "OnRepresentEvent.OnHitCnt 2 1500"}},
        {0, 0x50, {}},
        {3, 0x40, {}},  // a hit stop is not counted
    };
    for (const auto& c : cases) {
        g_hitLimit = c.limit;
        // Reset per case so each case counts from zero.
        caster->m_combat.hitCount = 0;
        ClearEvents();
        for (int i = 0; i < 2; ++i) {
            SHitRecord hurt = Hit(kHitHurt, kTargetId, 0, 0, kSkill, c.flags);
            hurt.params[0] = 0;
            caster->m_combat.ApplyHit(hurt);
        }
        std::vector<std::string> counted;
        for (const std::string& e : Events())
            if (e.rfind("OnRepresentEvent.OnHitCnt", 0) == 0)
                counted.push_back(e);
        EXPECT_EQ(counted, c.events) << c.limit << "/" << c.flags;
    }
}

TEST_F(CombatWorld, HurtReactionsMoveTheTargetAndTellTheLocalPlayer)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    SNpc* me = Standing(kTargetId, true, "Hero");
    ASSERT_NE(me, nullptr);
    const struct {
        const char* name;
        int32_t flags;
        std::vector<int32_t> params;
        SPoint3 to;
        const char* event;
    } cases[] = {
        {"stagger", 0x12, {-300, 20, 5100, 5050, 0, 1}, {5100, 5050, 0}, "OnPlayerEvent.OnNoLandDmged"},
        {"hurt-away", 0x23, {5200, 4900, 0, 16384, 3, 1, 40, 5, 2, 7}, {5200, 4900, 0}, "OnPlayerEvent.OnLandDmged"},
        {"push", 0x30, {10, 20, 4800, 5000, 0}, {4800, 5000, 0}, "OnPlayerEvent.OnNoLandDmged"},
        {"hit jolt", 0x50, {0, 0}, kAt, "OnPlayerEvent.OnNoLandDmged"},
        {"thrown with a given velocity", 0x60, {5050, 5150, 0, 10, 10, 0, 3, 1, 2, 4}, {5050, 5150, 0},
         "OnPlayerEvent.OnLandDmged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts idle at kAt so one reaction's movement does not carry into the next.
        me->m_action.StopToIdle(1);
        me->MoveTo(kAt, 1);
        ClearEvents();
        SHitRecord hurt = Hit(kHitHurt, kTargetId, 0, 0, kSkill, c.flags);
        for (size_t i = 0; i < c.params.size(); ++i)
            hurt.params[i] = c.params[i];
        caster->m_combat.ApplyHit(hurt);
        EXPECT_EQ(me->m_pos, c.to);
        std::vector<std::string> told;
        for (const std::string& e : Events())
            if (e.find("Dmged") != std::string::npos)
                told.push_back(e);
        EXPECT_EQ(told, std::vector<std::string>{c.event});
    }
    // A dead target shows no reaction.
    me->m_action.StopToIdle(1);
    me->MoveTo(kAt, 1);
    me->m_nSync[kSyncStateFlags] |= kNpcStateDead;
    ClearEvents();
    SHitRecord hurt = Hit(kHitHurt, kTargetId, 0, 0, kSkill, 0x12);
    // Stagger parameters with a destination that would move a living target.
    hurt.params[2] = 6000, hurt.params[3] = 6000, hurt.params[4] = 0;
    caster->m_combat.ApplyHit(hurt);
    EXPECT_EQ(me->m_pos, kAt);
    EXPECT_EQ(Events(), std::vector<std::string>{});
}

TEST_F(CombatWorld, AHitStopPausesTheAttackerAndShakesTheLocalPlayersCamera)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    ASSERT_NE(Standing(kTargetId, true, "Hero"), nullptr);
    SHitRecord stop = Hit(kHitHurt, kTargetId, 0, 0, kSkill, 0x40);
    // Parameter 0 becomes the attacker's skipped ticks.
    stop.params[0] = 6;
    caster->m_combat.ApplyHit(stop);
    EXPECT_EQ(caster->m_action.skipTicks, 6);
    // The target is the local player, so its camera shakes with these fixed values.
    EXPECT_EQ(Calls("IGraphic::StartCameraShake"),
              std::vector<std::string>{"IGraphic::StartCameraShake(300,1000,1800,8,1)"});
    EXPECT_EQ(Events(), std::vector<std::string>{"OnPlayerEvent.OnNoLandDmged"});
}

TEST_F(CombatWorld, DamageToTheLocalPlayerShowsItsDirection)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf", SPoint3{5000, 9000, 0});
    ASSERT_NE(Standing(kTargetId, true, "Hero"), nullptr);
    const struct {
        float angle;
        int32_t turn;
    } cases[] = {{120.0f, 120}, {30.0f, -150}, {90.0f, 90}, {-90.0f, -270}};
    for (const auto& c : cases) {
        gfx->angle = c.angle;
        log.Clear();
        caster->m_combat.ApplyHit(Hit(kHitValue, kTargetId, -10));
        // The angle is asked from the caster's x and y to the target's.
        EXPECT_EQ(Calls("IGraphic::GetDirectionAngle"),
                  std::vector<std::string>{"IGraphic::GetDirectionAngle(5000,9000,5000,5000)"});
        EXPECT_EQ(Calls("IGraphic::CreateScreenEffect"),
                  std::vector<std::string>{"IGraphic::CreateScreenEffect(400,300," + std::to_string(c.turn) + ")"});
    }
    log.Clear();
    caster->m_combat.ApplyHit(Hit(kHitValue, kTargetId, 10));  // a heal shows no direction
    EXPECT_EQ(Calls("IGraphic::CreateScreenEffect"), std::vector<std::string>{});
}

TEST_F(CombatWorld, TheLifeHoldKeepsPercentagesUntilTheDamageOrThreeSeconds)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    SNpc* target = Standing(kTargetId, false, "Deer");
    ASSERT_NE(target, nullptr);
    // A cast on the target starts a hold of three seconds on the target's life percentage.
    caster->m_combat.BeginCast(kSkill, 0, -1, target->m_nIndex, 0);
    EXPECT_EQ(target->m_combat.holdEnd, worldtest::kStart + 3000);
    target->m_combat.heldLife = 40;  // as message 33 leaves it
    // The damage shows the held 40 and ends the hold.
    caster->m_combat.ApplyHit(Hit(kHitValue, kTargetId, -10));
    EXPECT_EQ(target->m_nLifePercent, 40);
    EXPECT_EQ(target->m_combat.holdEnd, 0u);
    EXPECT_EQ(target->m_combat.heldLife, -1);

    caster->m_combat.BeginCast(kSkill, 0, -1, target->m_nIndex, 0);
    target->m_combat.heldLife = 25;
    // Unlike the cast expiry, the hold ends as soon as the clock reaches its end: at 2999 ms the
    // old 40 stays, at 3000 the held 25 is shown.
    plat::AdvanceTestClock(2999);
    target->m_combat.Tick();
    EXPECT_EQ(target->m_nLifePercent, 40);
    plat::AdvanceTestClock(1);
    target->m_combat.Tick();
    EXPECT_EQ(target->m_nLifePercent, 25);
}

// ---------------------------------------------------------------- message 72

TEST_F(CombatWorld, Message72ReachesTheActingObjectsRecordOrTheTargetsWithoutIt)
{
    SNpc* caster = Standing(kCasterId, false, "Wolf");
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(Standing(kTargetId, false, "Deer"), nullptr);
    // Layout 1, source 1 (a status), actor 500: -7 on the target, 3 on the actor.
    std::vector<uint8_t> msg = {72, 1, 255, 0, 1, 0, 0, 0xF4, 0x01, 0, 0,
                                0x58, 0x02, 0, 0, 0x24, 0x00, 0xF9, 0xFF, 0xFF, 0xFF, 0x03, 0x00};
    // The actor is known, so both results go through its record: the target's damage gets a text
    // and an info, the actor's own result only an info.
    npcs->OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnCombatEvent.Dot Wolf||Deer|-7 -7 0",
                                                  "OnRepresentEvent.OnCombatInfo npc600 0 0 -7",
                                                  // the actor's own name is left out: no text
                                                  "OnRepresentEvent.OnCombatInfo npc500 0 0 3"}));
    // Without the acting object only the target's own result is shown.
    npcs->m_ids.erase(kCasterId);
    ClearEvents();
    npcs->OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
    EXPECT_EQ(Events(), std::vector<std::string>{"OnRepresentEvent.OnCombatInfo npc600 0 0 -7"});
    // Cut by one byte: nothing at all.
    npcs->m_ids[kCasterId] = caster->m_nIndex;
    ClearEvents();
    // The short message is refused whole, so neither result is shown.
    npcs->OnMessage(msg.data(), static_cast<uint32_t>(msg.size() - 1));
    EXPECT_EQ(Events(), std::vector<std::string>{});
}

TEST_F(CombatWorld, Message72HurtReactionIsShownOnlyWithItsActingObject)
{
    ASSERT_NE(Standing(kCasterId, false, "Wolf"), nullptr);
    ASSERT_NE(Standing(kTargetId, true, "Hero"), nullptr);
    // Layout 2, actor 500 hits 600 with a hit jolt (0x50), source 3 (a fall).
    const std::vector<uint8_t> msg = {72, 2,    255, 0, 0xF4, 0x01, 0, 0, 0x58, 0x02, 0,
                                      0,  0x50, 3,   0, 0,    0,    0, 0, 0,    0};
    // The target is the local player, so a known actor's hit jolt raises the no-land event.
    npcs->OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
    EXPECT_EQ(Events(), std::vector<std::string>{"OnPlayerEvent.OnNoLandDmged"});
    // Without the acting object the hurt reaction is not shown at all.
    npcs->m_ids.erase(kCasterId);
    ClearEvents();
    npcs->OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
    EXPECT_EQ(Events(), std::vector<std::string>{});
}

} // namespace
