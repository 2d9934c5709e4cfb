// The power tables as the sample data tree holds them, their row views, and
// the power record pool with the ids the client makes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_startup.h"
#include "config/power_tables.h"
#include "core/logic_pools.h"
#include "item/power.h"
#include "tests/logic/item/power_mgr_fixture.h"

namespace {

using powertest::kEmber;
using powertest::kGale;
using powertest::kShard;

// Each TEST_F gets its own powertest::PowerWorld member, built before the test body and destroyed
// after it, so every test starts from the same tables and record pool; the plain TEST cases below
// have no world at all.
class PowerTables : public ::testing::Test {
protected:
    powertest::PowerWorld world;
};

// The declarations read the sample files column by column and key by key:
// a column out of place would move every value after it.
TEST_F(PowerTables, SampleFilesReadIntoTheDeclaredColumnsAndKeys)
{
    // The row read at index kGale - 1 carries template id 2, so template rows sit one below their
    // ids; the records test later relies on this row's column 7 value of 60.
    const SCfgRow gale = SGetPowerTemplateRow(kGale - 1);
    EXPECT_EQ(SCfgRow::GetInt(kPowerTplId, gale), 2);
    EXPECT_STREQ(SCfgRow::GetStr(kPowerTplName, gale), "Gale");
    EXPECT_STREQ(SCfgRow::GetStr(kPowerTplEffect, gale), "fx_power_2");
    EXPECT_EQ(SCfgRow::GetInt(kPowerTplOriginalExp, gale), 150);
    EXPECT_EQ(SCfgRow::GetIntCol7(gale), 60) << "swallow exp";
    EXPECT_EQ(SCfgRow::GetIntCol9(gale), 15) << "function flags";
    EXPECT_EQ(SCfgRow::GetInt(kPowerTplGroup0, gale), 2);
    // Attribute keys are reached as offsets from the first pair, so + 4 reads the fifth pair; the
    // id and the value are checked separately so a shift in either run of columns shows up.
    EXPECT_EQ(SCfgRow::GetInt(kPowerTplAttr0Id + 4, gale), 5);
    EXPECT_EQ(SCfgRow::GetInt(kPowerTplAttr0Val + 4, gale), 3);
    EXPECT_STREQ(SCfgRow::GetStr(kPowerTplAttrDesc, gale), "Swift and sure");

    // NPC, shop and model rows are read by plain zero-based row index, with no id offset.
    const SCfgRow warden = SGetPowerNpcRow(1);
    EXPECT_STREQ(SCfgRow::GetStr(kPowerNpcName, warden), "Warden");
    EXPECT_EQ(SCfgRow::GetInt(kPowerNpcRouseId, warden), 3);
    EXPECT_EQ(SCfgRow::GetIntCol10(warden), 8) << "rouse limit";
    EXPECT_EQ(SCfgRow::GetInt(kPowerNpcIsDefaultRoused, warden), 0);

    // Shop columns are checked by position only, so a reordered shop schema fails here even if
    // every value is still present.
    EXPECT_EQ(SCfgRow::GetIntCol0(SGetPowerShopRow(1)), 2);
    EXPECT_EQ(SCfgRow::GetIntCol2(SGetPowerShopRow(1)), 35);
    EXPECT_STREQ(SCfgRow::GetStr(kPowerModelRes, SGetPowerModelRow(0)), "model/wing/wing_01");
    EXPECT_EQ(SCfgGetRowCount(SGetPowerGroupCfgTable()), 2);

    // Section 2 and section 3 are read with the grade keys; the registration test shows that
    // section 3 is named PowerGrade2.
    EXPECT_EQ(SGetPowerCommonInt(kPowerSecCommon, kPowerCommonMaxLv), 10);
    EXPECT_EQ(SGetPowerCommonInt(kPowerSecCommon, kPowerCommonExpCost0 + 7), 800);
    EXPECT_EQ(SGetPowerCommonInt(3, kPowerGradeAttrCutParam), 80);
    EXPECT_EQ(SGetPowerCommonInt(3, kPowerGradeUplevelBuff), 0);
    EXPECT_EQ(SGetPowerCommonInt(2, kPowerGradeMaxPhysical), 200);
}

TEST_F(PowerTables, MissingRowsKeysAndTablesReadAsAbsent)
{
    // Each case misses from a different side. -1 is below the first row and 3 is past the sample
    // rows. 1 << 40 has all-zero low 32 bits, so if the index were cut to 32 bits it would wrongly
    // find row 0.
    for (int64_t row : {int64_t{-1}, int64_t{3}, int64_t{1} << 40}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(SGetPowerTemplateRow(row).row, nullptr);
        // An absent row is not an error: integer reads give -1 and string reads give an empty
        // string, so callers can read without checking the row first.
        EXPECT_EQ(SCfgRow::GetIntCol0(SGetPowerTemplateRow(row)), -1);
        EXPECT_STREQ(SCfgRow::GetStr(kPowerTplName, SGetPowerTemplateRow(row)), "");
    }
    EXPECT_EQ(SGetPowerNpcRow(5).row, nullptr);
    EXPECT_EQ(SGetPowerShopRow(2).row, nullptr);
    EXPECT_EQ(SGetPowerCommonInt(4, 0), -1);
    // kPowerCommonKeyCount is one past the last common key, so it must read as absent and must not
    // run into the next section.
    EXPECT_EQ(SGetPowerCommonInt(kPowerSecCommon, kPowerCommonKeyCount), -1);
    // The overloads that take a table pointer accept null and report absence in the same way.
    EXPECT_EQ(SGetPowerRowOf(nullptr, 0).row, nullptr);
    EXPECT_EQ(SGetPowerCommonInt(nullptr, 0, 0), -1);
}

// All six power tables must be registered at startup stage 1, each with a creator. The common file
// is an .ini, and the other five are tab files in the same folder.
TEST(PowerTableRegistration, AllSixLoadInTheFirstPassFromTheNpcFolder)
{
    struct Want {
        const char* name;
        const char* path;
    } const tables[] = {
        {"PowerCommonCfg", "./settings/npc/powercommoncfg.ini"},
        {"PowerTemplateCfg", "./settings/npc/powertemplatecfg.txt"},
        {"PowerNpcCfg", "./settings/npc/powernpccfg.txt"},
        {"PowerModelCfg", "./settings/npc/powermodel.txt"},
        {"PowerShopCfg", "./settings/npc/powershopcfg.txt"},
        {"PowerGroupCfg", "./settings/npc/powergroupcfg.txt"},
    };
    for (const Want& w : tables) {
        SCOPED_TRACE(w.name);
        const SCfgStartupEntry* e = SFindCfgStartupEntry(w.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->stage, 1);
        ASSERT_NE(e->creator, nullptr);
    }
    EXPECT_EQ(gPowerCommonCfgCreator.GetPath(), tables[0].path);
    // The common file declares four sections, and the first holds exactly kPowerCommonKeyCount
    // keys, which is the bound the absent-key test reads past.
    EXPECT_EQ(gPowerCommonCfgCreator.GetSections().size(), 4u);
    EXPECT_EQ(gPowerCommonCfgCreator.GetSections()[0].keys.size(), static_cast<size_t>(kPowerCommonKeyCount));
    EXPECT_EQ(gPowerCommonCfgCreator.GetSections()[3].name, "PowerGrade2");
    EXPECT_EQ(gPowerTemplateCfgCreator.GetSchema().columns.size(), static_cast<size_t>(kPowerTplColumnCount));
    EXPECT_EQ(gPowerNpcCfgCreator.GetSchema().columns.size(), static_cast<size_t>(kPowerNpcColumnCount));
}

// ---------------------------------------------------------------- records

TEST_F(PowerTables, RecordsTakeCounterIdsAndAServerIdStillUsesOne)
{
    // The trace starts at -2. a takes -2; b keeps its server id 555, but the counter still moves
    // past -1; c would get 0, which is skipped, so it gets 1; d gets 2.
    SSetLocalPowerIdCounter(-2);
    SPower* a = SPowerRecordCreate(0, kEmber);
    SPower* b = SPowerRecordCreate(555, kGale);  // uses -1
    SPower* c = SPowerRecordCreate(0, kShard);   // 0 is skipped
    SPower* d = SPowerRecordCreate(0, kEmber);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(static_cast<int32_t>(a->GetID()), -2);
    EXPECT_EQ(b->GetID(), 555u);
    EXPECT_EQ(c->GetID(), 1u);
    EXPECT_EQ(d->GetID(), 2u);
    EXPECT_EQ(b->GetTemplateID(), kGale);
    EXPECT_EQ(b->Level + b->Exp + b->Room + b->Pos, 0);
    b->Exp = 25;
    // The total devour exp is the record's own exp plus the template's swallow column, here 25 +
    // 60.
    EXPECT_EQ(b->GetTotalDevourExp(), 85) << "25 + swallow 60";
    for (SPower* r : {a, b, c, d}) {
        r->Id = 0;
        SPowerRecordFree(r);
    }
    // The live count returns to zero only if every record freed above went back to the pool.
    EXPECT_EQ(SGetPowerRecordLiveCount(), 0);
}

TEST_F(PowerTables, UnknownTemplateGivesNoRecordButUsesAnId)
{
    // Each failed create still uses up a counter value. The two refusals take -1000 and -999, so
    // the first good record gets -998.
    SSetLocalPowerIdCounter(-1000);
    EXPECT_EQ(SPowerRecordCreate(0, 4), nullptr);
    EXPECT_EQ(SPowerRecordCreate(0, 0), nullptr);
    // A refused create gives its pool slot back, so a failure leaves no live record behind.
    EXPECT_EQ(SGetPowerRecordLiveCount(), 0) << "the record went back";
    SPower* r = SPowerRecordCreate(0, kEmber);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(static_cast<int32_t>(r->GetID()), -998);
    SPowerRecordFree(r);
    // Freeing null is accepted and does nothing.
    SPowerRecordFree(nullptr);
}

// A full collection (20 + 3 x 8) and a full view of another player's
// equipment rooms (3 x 8) are held at once; one more is refused until one
// goes back.
TEST_F(PowerTables, PoolHoldsAFullCollectionAndAFullView)
{
    // The capacity is 68: a collection of 20 + 3 x 8 = 44 and a view of 3 x 8 = 24.
    EXPECT_EQ(g_PowerPool.GetCapacity(), 68);
    std::vector<SPower*> taken;
    for (int32_t i = 0; i < kPowerCollectionCapacity + kPowerViewCapacity; ++i) {
        // The records use server ids 1 to 68, so the local counter plays no part in filling the
        // pool.
        SPower* r = SPowerRecordCreate(static_cast<uint32_t>(i + 1), kEmber);
        ASSERT_NE(r, nullptr) << i;
        taken.push_back(r);
    }
    // The 69th create is refused because the pool is full, not because of its template.
    EXPECT_EQ(SPowerRecordCreate(0, kEmber), nullptr);
    taken.back()->Id = 0;
    SPowerRecordFree(taken.back());
    taken.pop_back();
    // Freeing a single record is enough to make room for another record with a different template.
    SPower* again = SPowerRecordCreate(900, kGale);
    ASSERT_NE(again, nullptr);
    taken.push_back(again);
    for (SPower* r : taken) {
        r->Id = 0;
        SPowerRecordFree(r);
    }
}

// This test has no fixture, so no pool has been created. Creating then returns null, and freeing a
// stack object does not change the live count.
TEST(PowerRecordPool, WithoutAPoolNothingIsMadeOrFreed)
{
    ASSERT_FALSE(g_PowerPool.IsCreated());
    EXPECT_EQ(SPowerRecordCreate(1, 1), nullptr);
    SPower loose;
    SPowerRecordFree(&loose);
    EXPECT_EQ(SGetPowerRecordLiveCount(), 0);
}

} // namespace
