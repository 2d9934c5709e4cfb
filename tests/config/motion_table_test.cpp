#include "config/motion_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "config/npc_tables.h"
#include "config/res_bundle.h"
#include "pak/pak_manager.h"
#include "tests/config/game_folder_fixture.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Actions: null 0, stand 1, run 2, walk 3, jump 4, then a 63-character name
// (5). Groups: unarmed 0, sword 1, bow 2.
const std::string kLongAction(63, 'a');
const std::string kAniNames = "name\r\n0\r\nnull\r\nstand\r\nrun\r\nwalk\r\njump\r\n" + kLongAction + "\r\n";
const std::string kAniGroups = "action_group_name\r\n0\r\nunarmed\r\nsword\r\nbow\r\n";

struct AniRelease {
    void operator()(SNpcAniCfgSet* a) const { a->Release(); }
};
using AniPtr = std::unique_ptr<SNpcAniCfgSet, AniRelease>;

AniPtr MakeAni()
{
    auto* ani = static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create());
    EXPECT_TRUE(ani->ParseTexts(kAniNames.data(), kAniNames.size(), kAniGroups.data(), kAniGroups.size()));
    return AniPtr(ani);
}

// The bytes the Python writer makes of a JSON description.
std::string Sct(const std::string& json)
{
    zktest::TempDir dir;
    const std::string out = dir / "m.sct";
    const zktest::CommandResult r = zktest::RunTool("sct_writer.py", {out}, json);
    EXPECT_EQ(r.exitCode, 0) << json;
    return zktest::ReadFile(out);
}

// Parses bytes from a buffer of exactly their size, so a read past the end
// is caught by the address checker.
void ParseInto(SNpcMotionTable* table, const std::string& bytes, int32_t figures = 1)
{
    table->Reset(figures);
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    AniPtr ani = MakeAni();
    table->ParseFigureFile(1, exact.empty() ? nullptr : exact.data(), exact.size(), *ani);
}

std::string Action(const std::string& name, int frames, const std::string& more = "")
{
    return "{\"name\":\"" + name + "\",\"frames\":" + std::to_string(frames) + (more.empty() ? "" : "," + more) + "}";
}

std::string Group(const std::string& name, const std::vector<std::string>& actions, const std::string& more = "")
{
    std::string s = "{\"name\":\"" + name + "\"," + (more.empty() ? "" : more + ",") + "\"actions\":[";
    for (size_t i = 0; i < actions.size(); ++i)
        s += (i ? "," : "") + actions[i];
    return s + "]}";
}

std::string File(int version, const std::vector<std::string>& groups, const std::string& more = "")
{
    std::string s = "{\"version\":" + std::to_string(version) + "," + (more.empty() ? "" : more + ",") + "\"groups\":[";
    for (size_t i = 0; i < groups.size(); ++i)
        s += (i ? "," : "") + groups[i];
    return s + "]}";
}

// A stand action with one of everything.
std::string FullStand()
{
    return Action("stand", 12,
                  "\"move_mode\":2,\"byte1\":3,\"path_flag\":1,\"nibbles\":165,"
                  "\"keys\":[[0,10,-20,30,7,8,9],[3,1,2,3]],"
                  "\"segments\":[[8,3,0,1,4,0,16,0,0,0,0,-5]],"
                  "\"hits\":[{\"i32\":{\"0\":6,\"54\":2,\"58\":100,\"62\":-41,\"66\":801,\"526\":3},"
                  "\"u8\":{\"525\":4,\"545\":9,\"550\":7}},"
                  "{\"i32\":{\"54\":1},\"u8\":{\"58\":5}},{\"i32\":{\"54\":1},\"u8\":{\"58\":1}}],"
                  "\"values\":[196613,99]");
}

TEST(MotionFile, VersionsOneAndTwoReadTheSameRecord)
{
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        SNpcMotionTable table;
        ParseInto(&table, Sct(File(version, {Group("unarmed", {FullStand()})})));
        const SNpcMotion* m = table.Find(1, 0, 1);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->moveMode, 2);
        EXPECT_EQ(m->byte1, 3);
        EXPECT_EQ(m->pathFlag, 1);
        EXPECT_EQ(m->frameCount, 12);
        EXPECT_EQ(m->upperNibble, 10);
        EXPECT_EQ(m->lowerNibble, 5);
        ASSERT_EQ(m->keys.size(), 2u);
        EXPECT_EQ(m->keys[0].frame, 0);
        EXPECT_EQ(m->keys[0].d[1], -20);
        EXPECT_EQ(m->keys[0].extra[2], 9);
        EXPECT_EQ(m->keys[1].d[2], 3);
        ASSERT_EQ(m->segments.size(), 1u);
        EXPECT_EQ(m->segments[0].v[kSegType], 1);
        EXPECT_EQ(m->segments[0].v[kSegAccel + 2], -5);
        ASSERT_EQ(m->hits.size(), 3u);
        const SNpcMotionHit& h = m->hits[0];
        EXPECT_EQ(h.Frame(), 6);
        // Kind 2: two values by 20 and one by 400, toward zero.
        EXPECT_EQ(h.I32(58), 5);
        EXPECT_EQ(h.I32(62), -2);
        EXPECT_EQ(h.I32(66), 2);
        EXPECT_EQ(h.I32(526), 3);
        EXPECT_EQ(h.bytes[525], 4);
        EXPECT_EQ(h.bytes[545], 9);
        // A version-1 hit point ends at 546: the rest is zero.
        EXPECT_EQ(h.bytes[550], version == 2 ? 7 : 0);
        // Kind 1: a byte above 1 becomes 0, 1 stays.
        EXPECT_EQ(m->hits[1].bytes[58], 0);
        EXPECT_EQ(m->hits[2].bytes[58], 1);
        EXPECT_EQ(m->actionFrame, 5);
        EXPECT_EQ(m->actionFrameHigh, 3);
        // Moves (hold segment), not disabled.
        EXPECT_EQ(table.GetFlagWord(1, 0, 1), kMotionFlagMoves);
        EXPECT_EQ(table.GetNavHandle(1, 1), -1);
    }
}

TEST(MotionFile, ActionFrameDefaultsToTheLastFrame)
{
    const struct {
        std::string more;
        int frames;
        uint16_t low;
        uint16_t high;
    } cases[] = {
        {"\"values\":[]", 9, 8, 0},
        {"\"values\":[65536]", 9, 8, 1},  // low half 0, high half kept
        {"\"values\":[4]", 9, 4, 0},
        {"\"values\":[0]", -3, 0, 0},     // never below 0
        {"\"values\":[0]", -2147483647 - 1, 0, 0},  // no overflow at the lowest count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.more);
        SNpcMotionTable table;
        ParseInto(&table, Sct(File(2, {Group("unarmed", {Action("run", c.frames, c.more)})})));
        const SNpcMotion* m = table.Find(1, 0, 2);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->actionFrame, c.low);
        EXPECT_EQ(m->actionFrameHigh, c.high);
    }
}

TEST(MotionFile, MovingFlagFromKeyDistanceAndHolds)
{
    const struct {
        std::string more;
        uint16_t flags;
    } cases[] = {
        {"\"keys\":[[0,200,-100,200]]", 0},                  // 500: not moving
        {"\"keys\":[[0,200,-100,201]]", kMotionFlagMoves},   // 501
        {"\"keys\":[[0,250,0,0],[1,0,-251,0]]", kMotionFlagMoves},  // summed over keys
        {"\"keys\":[[0,-2147483648,0,0]]", kMotionFlagMoves},        // no overflow in the sum
        {"\"segments\":[[5,0,0,2]]", 0},                      // not a hold
        {"\"segments\":[[5,0,0,1]]", kMotionFlagMoves},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.more);
        SNpcMotionTable table;
        ParseInto(&table, Sct(File(2, {Group("unarmed", {Action("walk", 5, c.more)})})));
        EXPECT_EQ(table.GetFlagWord(1, 0, 3), c.flags);
    }
}

TEST(MotionFile, DisabledActionsAndTheGroupZeroFallback)
{
    // unarmed: stand, run, walk; sword: run disabled (0 frames), stand of
    // its own; bow: walk disabled.
    SNpcMotionTable table;
    ParseInto(&table, Sct(File(2, {Group("unarmed", {Action("stand", 4), Action("run", 6), Action("walk", 8)}),
                                   Group("sword", {Action("run", 0), Action("stand", 10)}),
                                   Group("bow", {Action("walk", 0)})})));
    const struct {
        int32_t group;
        int32_t action;
        int32_t frames;  // 0: none
    } cases[] = {
        {0, 1, 4}, {1, 1, 10}, {2, 1, 4},    // own record, fallback
        {1, 2, 0}, {0, 2, 6}, {2, 2, 6},     // disabled in sword only
        {2, 3, 0}, {1, 3, 8},                // disabled in bow only
        {6, 1, 4}, {-1, 1, 4},               // a group out of range is group 0
        {0, 4, 0},                           // no record anywhere
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.action);
        const SNpcMotion* m = table.Find(1, c.group, c.action);
        EXPECT_EQ(m ? m->frameCount : 0, c.frames);
    }
    EXPECT_EQ(table.GetFlagWord(1, 1, 2) & 0xFF, kMotionFlagDisabled);
    EXPECT_EQ(table.Find(1, 0, 256), nullptr);
    EXPECT_EQ(table.Find(1, 0, -1), nullptr);
    EXPECT_EQ(table.Find(0, 0, 1), nullptr);
    EXPECT_EQ(table.Find(2, 0, 1), nullptr);
}

TEST(MotionFile, SecondDefinitionAppendsListsAndOverwritesFields)
{
    SNpcMotionTable table;
    ParseInto(&table, Sct(File(2, {Group("unarmed", {Action("run", 6, "\"keys\":[[0,1,0,0]]"),
                                                    Action("run", 9, "\"keys\":[[1,2,0,0]],\"move_mode\":2")})})));
    const SNpcMotion* m = table.Find(1, 0, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->frameCount, 9);
    EXPECT_EQ(m->moveMode, 2);
    ASSERT_EQ(m->keys.size(), 2u);
    EXPECT_EQ(m->keys[1].d[0], 2);
}

TEST(MotionFile, NamesAreCutAt63Characters)
{
    // 64 name bytes without a NUL: the name reads as its first 63.
    SNpcMotionTable table;
    ParseInto(&table, Sct(File(2, {Group("unarmed", {Action(kLongAction + "b", 7)})})));
    const SNpcMotion* m = table.Find(1, 0, 5);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->frameCount, 7);
}

// What a parse kept: its distinct records and its disabled actions.
int CountFound(const SNpcMotionTable& table)
{
    std::set<const SNpcMotion*> records;
    int disabled = 0;
    for (int g = 0; g < kMotionGroupCount; ++g)
        for (int a = 0; a < kMotionActionCount; ++a) {
            if (table.GetFlagWord(1, g, a) & kMotionFlagDisabled)
                ++disabled;
            else if (const SNpcMotion* m = table.Find(1, g, a))
                records.insert(m);
        }
    return static_cast<int>(records.size()) + disabled;
}

TEST(MotionFile, CutAtEveryOffsetKeepsTheEarlierRecords)
{
    for (int version : {1, 2}) {
        const std::string full =
            Sct(File(version, {Group("unarmed", {FullStand(), Action("run", 3, "\"keys\":[[0,600,0,0]]")}),
                               Group("sword", {Action("walk", 0), Action("jump", 4)})}));
        int before = 0;
        for (size_t cut = 0; cut <= full.size(); ++cut) {
            SNpcMotionTable table;
            ParseInto(&table, full.substr(0, cut));
            const int found = CountFound(table);
            ASSERT_GE(found, before) << "cut at " << cut;
            before = found;
        }
        EXPECT_EQ(before, 4);
    }
}

TEST(MotionFile, HugeCountsAndLengthsStopWithinTheBuffer)
{
    const std::string run = Action("run", 3);
    const struct {
        const char* what;
        std::string json;
        int found;
    } cases[] = {
        // Key, segment, hit and value counts far past the bytes left.
        {"keys", File(2, {Group("unarmed", {run, Action("stand", 2, "\"raw_body\":\"01000102000000\"")})}), 1},
        {"key count",
         File(2, {Group("unarmed", {run, Action("stand", 2, "\"raw_body\":\"010001020000000000ffffffff0000\"")})}), 1},
        {"segment count",
         File(2, {Group("unarmed", {run, Action("stand", 2, "\"raw_body\":\"010001020000000000000000ffffff7f\"")})}),
         1},
        {"hit count",
         File(2, {Group("unarmed",
                        {run, Action("stand", 2, "\"raw_body\":\"01000102000000000000000000000000ffffffff\"")})}),
         1},
        {"value count",
         File(2, {Group("unarmed", {run, Action("stand", 2,
                                                "\"raw_body\":\"0100010200000000000000000000000000000000"
                                                "00000040\"")})}),
         1},
        // Skips: a body length past the end on an unknown action, an
        // unknown group and a disabled action; nothing after them is read.
        {"unknown action skip", File(2, {Group("unarmed", {run, Action("nope", 2, "\"body_length\":4294967295"), run})}),
         1},
        {"unknown group skip",
         File(2, {Group("unarmed", {run}), Group("axe", {Action("run", 2, "\"body_length\":4294967200")}),
                  Group("sword", {run})}),
         1},
        {"disabled skip", File(2, {Group("unarmed", {run, Action("walk", 0, "\"body_length\":2147483647"), run})}), 2},
        // Counts of groups and records far past the file.
        {"group count", File(2, {Group("unarmed", {run})}, "\"group_count\":4294967295"), 1},
        {"record count", File(2, {Group("unarmed", {run}, "\"count\":4294967295")}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SNpcMotionTable table;
        ParseInto(&table, Sct(c.json));
        EXPECT_EQ(CountFound(table), c.found);
        const SNpcMotion* m = table.Find(1, 0, 2);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->frameCount, 3);
    }
}

TEST(MotionFile, AFailedBodyCannotStallALongRecordCount)
{
    // The last record's header ends the file: its body cannot be read, and
    // a count of four thousand million such records must end at once.
    std::string bytes = Sct(File(2, {Group("unarmed", {Action("run", 3), Action("stand", 2)}, "\"count\":4294967295")}));
    SNpcMotionTable table;
    ParseInto(&table, bytes.substr(0, bytes.size() - 24));
    EXPECT_NE(table.Find(1, 0, 2), nullptr);
    EXPECT_EQ(table.Find(1, 0, 1), nullptr);
}

TEST(MotionFile, UnknownVersionsAndGroupsKeepWhatCameBefore)
{
    // Version 3: no body can be read; the bodies are skipped.
    SNpcMotionTable table;
    ParseInto(&table, Sct(File(3, {Group("unarmed", {Action("run", 3), Action("stand", 2)})})));
    EXPECT_EQ(CountFound(table), 0);
    // An unknown group's records are skipped; the groups after it read.
    ParseInto(&table, Sct(File(2, {Group("unarmed", {Action("run", 3)}), Group("spear", {Action("stand", 5)}),
                                   Group("bow", {Action("stand", 6)})})));
    EXPECT_EQ(CountFound(table), 2);
    EXPECT_EQ(table.Find(1, 2, 1)->frameCount, 6);
    EXPECT_EQ(table.Find(1, 0, 1), nullptr);
}

// ---------------------------------------------------------------- move lines

void ParseLines(SNpcMotionTable* table, const std::string& bytes)
{
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    table->ParseMoveLines(exact.empty() ? nullptr : exact.data(), exact.size());
}

TEST(MotionMoveLines, DuplicatesKeepTheFirstAndNamesAreNotLookedUp)
{
    SNpcMotionTable table;
    ParseLines(&table, Sct(File(1, {Group("whatever", {Action("line_a", 3), Action("line_b", 4),
                                                       Action("line_a", 9), Action("line_c", 0)})},
                                "\"group_count\":0")));
    EXPECT_EQ(table.GetMoveLineCount(), 3);
    const struct {
        const char* name;
        int32_t index;
        int32_t frames;
    } cases[] = {{"line_a", 0, 3}, {"line_b", 1, 4}, {"line_c", 2, 0}, {"line_d", -1, 0}, {"", -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table.FindMoveLine(c.name), c.index);
        if (c.index >= 0) {
            EXPECT_EQ(table.GetMoveLine(c.index)->frameCount, c.frames);
        }
    }
    EXPECT_EQ(table.FindMoveLine(nullptr), -1);
    EXPECT_EQ(table.GetMoveLine(3), nullptr);
}

TEST(MotionMoveLines, CountsAreBoundedByTheFile)
{
    const std::string full =
        Sct(File(2, {Group("g", {Action("a", 3), Action("b", 4, "\"keys\":[[0,1,2,3]]")}, "\"count\":4294967295")}));
    SNpcMotionTable table;
    ParseLines(&table, full);
    EXPECT_EQ(table.GetMoveLineCount(), 2);
    int before = 0;
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        ParseLines(&table, full.substr(0, cut));
        ASSERT_GE(table.GetMoveLineCount(), before) << cut;
        before = table.GetMoveLineCount();
    }
    EXPECT_EQ(before, 2);
}

// ---------------------------------------------------------------- the table

// A game folder with the figure list and motion files, read loose through
// a pack manager that asks for them, or from the "motion" bundle.
class MotionGame : public cfgtest::GameFolder {
public:
    explicit MotionGame(bool local) : GameFolder(local)
    {
        WriteLoose("./settings/npc/res/aniname.txt", kAniNames);
        WriteLoose("./settings/npc/res/anigroup.txt", kAniGroups);
        // Figures: 1 hero, 2 none, 3 a name leaving the motion folder,
        // 4 a file that is not there, 5 an absolute name.
        WriteLoose("./settings/npc/npcfigures.txt",
                   "npc_figure_id\tnpc_figure_res\r\n0\t0\r\n1\thero\r\n2\t\r\n3\t../secret\r\n4\tghost\r\n"
                   "5\t/abs\r\n");
        Put("./settings/npc/motion/hero.sct", Sct(File(2, {Group("unarmed", {Action("run", 6)})})));
        // What the unsafe names would reach.
        WriteLoose("./settings/npc/secret.sct", Sct(File(2, {Group("unarmed", {Action("run", 7)})})));
        Put("./settings/npc/motion/../secret.sct", Sct(File(2, {Group("unarmed", {Action("run", 7)})})));
        Put("./settings/npc/motion//abs.sct", Sct(File(2, {Group("unarmed", {Action("run", 8)})})));
        Put(kNpcMoveLinePath, Sct(File(2, {Group("g", {Action("line", 5)})})));
    }

    // Loose or in the "motion" bundle.
    void Put(const std::string& path, const std::string& bytes)
    {
        if (Local())
            WriteLoose(path, bytes);
        else
            AddToBundle(path, bytes);
    }

    bool Load(bool withPakMgr = true)
    {
        if (withPakMgr)
            OpenPakMgr();
        if (!Local()) {
            EXPECT_TRUE(LoadBundle(kBundleMotion));
        }
        // "Anicfgs" reads its files from the "npcres" bundle when not local.
        EXPECT_TRUE(cfgtest::LoadBundle(kBundleNpcRes, {{"./settings/npc/res/aniname.txt", kAniNames},
                                                        {"./settings/npc/res/anigroup.txt", kAniGroups}}));
        return RegisterAndLoad({{kNpcAniCfgName, &gNpcAniCfgCreator}, {kNpcMotionName, &gNpcMotionSetCreator}});
    }
    const SNpcMotionTable* Table()
    {
        auto* set = dynamic_cast<SNpcMotionSet*>(Current(kNpcMotionName));
        return set ? &set->Table() : nullptr;
    }
};

class MotionTableLoad : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Modes, MotionTableLoad, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Loose" : "Bundled"; });

TEST_P(MotionTableLoad, FiguresAndMoveLines)
{
    MotionGame game(GetParam());
    ASSERT_TRUE(game.Load());
    const SNpcMotionTable* table = game.Table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetFigureCount(), 5);
    const int32_t expected[] = {6, 0, 0, 0, 0};
    for (int32_t figure = 1; figure <= 5; ++figure) {
        SCOPED_TRACE(figure);
        const SNpcMotion* m = table->Find(figure, 0, 2);
        // Names that leave the motion folder read as absent.
        EXPECT_EQ(m ? m->frameCount : 0, expected[figure - 1]);
        EXPECT_EQ(table->GetNavHandle(figure, 2), -1);
    }
    EXPECT_EQ(table->FindMoveLine("line"), 0);
}

TEST_P(MotionTableLoad, FailsWithoutAPackManager)
{
    MotionGame game(GetParam());
    EXPECT_FALSE(game.Load(false));
}

} // namespace
