// The item list's money steps, requests, lock state and whole-list
// searches.
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/log.h"
#include "core/logic_pools.h"
#include "item/player_item_list.h"
#include "world/ports.h"
#include "tests/logic/item/player_item_list_fixture.h"

namespace {

using listtest::Events;
using listtest::kHerb;
using listtest::kNote;
using listtest::kPotion;
using listtest::kRobe;
using playertest::TaggedInt;

// The process log is "vmc_update.log" in the directory the program started
// in. Every test program started there opens (and empties) the same file, so
// a neighbour started meanwhile could empty it under this test: the test
// points the log's descriptor at a file of its own before it writes anything.

// Sends the global log's later entries to `path` instead; false when the
// process holds no descriptor of the log file.
bool RedirectGlobalLog(const std::filesystem::path& path)
{
    // Scans the process's open descriptors under /proc/self/fd and reads each link's target; the
    // first one whose file name is "vmc_update.log" is taken. A directory that cannot be read
    // leaves the loop empty, so the function returns false.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        const auto target = std::filesystem::read_symlink(entry.path(), linkError);
        // A link that cannot be read, or that points at any other file, is passed over.
        if (linkError || target.filename() != "vmc_update.log")
            continue;
        // Each entry of /proc/self/fd is named by its descriptor number, so an entry "7" gives
        // descriptor 7.
        const int logFd = std::stoi(entry.path().filename().string());
        // Creates or empties the test's own file, readable and writable by the owner only;
        // O_CLOEXEC keeps this short-lived descriptor out of any child process.
        const int own = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (own < 0)
            return false;
        // dup2 makes logFd refer to the new file, so the log's later writes through its unchanged
        // descriptor land there. The temporary descriptor can then be closed, and success is
        // reported only when dup2 hands back logFd itself.
        const bool moved = ::dup2(own, logFd) == logFd;
        ::close(own);
        return moved;
    }
    return false;
}

// Builds a string argument as the recording connection reports it: the tag byte 's', the length in
// two bytes with the low byte first, the text, then a zero byte that the length does not count.
// For "text" this gives 's', 4, 0, "text", 0.
std::string TaggedString(const std::string& text)
{
    std::string s(1, 's');
    s.push_back(static_cast<char>(text.size() & 0xff));
    s.push_back(static_cast<char>(text.size() >> 8));
    return s + text + '\0';
}

using ItemListRequests = listtest::ItemListWorld;

// Each positive amount raises a runtime message built from string entries 83 and 84 (85 for bound
// gold) and then a combat event carrying the amount. The calls with 0 and -3 raise nothing at all.
TEST_F(ItemListRequests, MoneyGainShowsTheAmountAndSkipsNothingElse)
{
    List().OnMoneyGained(250);
    List().OnBindMoneyGained(7);
    List().OnMoneyGained(0);
    List().OnBindMoneyGained(-3);
    EXPECT_EQ(Logged(), (Events{"OnPlayerEvent.RuntimeMessage You gain 250 gold 2000 1",
                                "OnCombatEvent.Money You gain 250 gold 250",
                                "OnPlayerEvent.RuntimeMessage You gain 7 bound gold 2000 1",
                                "OnCombatEvent.BindMoney You gain 7 bound gold 7"}));
}

// src and dst are place numbers: 1 is the item box, 2 the store and 3 the trade box. moved is the
// expected return, 1 for a move and 0 for a refusal. In "item box to store", 40 of 100 leave the
// item box, giving 60 and 40. In the last case the store would reach 1999999999 + 2 = 2000000001,
// so nothing moves.
TEST_F(ItemListRequests, MoneyMovesBetweenItemBoxAndStoreOnly)
{
    struct Case {
        const char* name;
        bool bound;
        int32_t src, amount, dst;
        int32_t bagBefore, storeBefore;
        int32_t moved;
        int32_t bagAfter, storeAfter;
    } cases[] = {
        {"item box to store", false, 1, 40, 2, 100, 0, 1, 60, 40},
        {"store to item box", true, 2, 5, 1, 0, 5, 1, 5, 0},
        {"all of it", false, 1, 100, 2, 100, 7, 1, 0, 107},
        {"more than there is", false, 1, 101, 2, 100, 0, 0, 100, 0},
        {"nothing", false, 1, 0, 2, 100, 0, 0, 100, 0},
        {"negative", true, 1, -5, 2, 100, 0, 0, 100, 0},
        {"same box", false, 1, 5, 1, 100, 0, 0, 100, 0},
        {"trade box", false, 1, 5, 3, 100, 0, 0, 100, 0},
        {"target would pass the limit", false, 1, 2, 2, 100, 1999999999, 0, 100, 1999999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frames are cleared so each case sees only the request of its own move.
        requests.frames.clear();
        // A box index is the place number minus one, so Box(0) is the item box and Box(1) the
        // store.
        SItemBox& bag = List().Box(0);
        SItemBox& store = List().Box(1);
        (c.bound ? bag.bindMoney : bag.money) = c.bagBefore;
        (c.bound ? store.bindMoney : store.money) = c.storeBefore;
        const int32_t moved = c.bound ? List().ReqMoveBindMoney(c.src, c.amount, c.dst)
                                      : List().ReqMoveMoney(c.src, c.amount, c.dst);
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(c.bound ? bag.bindMoney : bag.money, c.bagAfter);
        EXPECT_EQ(c.bound ? store.bindMoney : store.money, c.storeAfter);
        // A refused move must send no request at all.
        if (c.moved == 0) {
            EXPECT_TRUE(requests.frames.empty());
            continue;
        }
        ASSERT_EQ(requests.frames.size(), 1u);
        EXPECT_EQ(requests.Name(0), c.bound ? "StoreBG" : "StoreG");
        // The source goes out as a 'u' flag, 1 when money leaves the item box and 0 otherwise,
        // followed by the amount as 'i'. In "store to item box" src is 2, so the flag is 0.
        EXPECT_EQ(requests.Args(0), TaggedInt('u', c.src == 1 ? 1 : 0) + TaggedInt('i', c.amount));
    }
}

// What the wipe hook saw of the last lock-box request's buffer.
std::vector<uint8_t>& SeenBuffer()
{
    // A function-local static keeps the copy alive from the hook call until the test checks it,
    // and the lambda can reach it without capturing anything.
    static std::vector<uint8_t> seen;
    return seen;
}

// Each lock-box request hands its buffer, kRpcBufferBytes long, to the wipe hook. The test expects
// every byte there to be zero, the passwords to appear only in the recorded frames, and none of
// them in the log file.
TEST_F(ItemListRequests, PasswordsGoOutOnceAndLeaveNoTrace)
{
    // The process id in the file name keeps concurrent runs of this test apart.
    const std::filesystem::path logCopy = std::filesystem::path(::testing::TempDir()) /
                                          ("item_list_log_" + std::to_string(::getpid()) + ".log");
    // The redirect must happen before anything is logged, or the earlier entries would land in the
    // shared file.
    ASSERT_TRUE(RedirectGlobalLog(logCopy));
    SSetWipedRequestHook([](const uint8_t* buffer, uint32_t size) { SeenBuffer().assign(buffer, buffer + size); });
    const std::string oldPassword = "0ld-Secret-771";
    const std::string newPassword = "n3w-Secret-882";
    const std::string unlock = "Unl0ck-Secret-993";
    EXPECT_EQ(List().ReqResetPwd(oldPassword.c_str(), newPassword.c_str()), 1);
    ASSERT_EQ(SeenBuffer().size(), kRpcBufferBytes);
    EXPECT_EQ(std::count(SeenBuffer().begin(), SeenBuffer().end(), 0), static_cast<long>(kRpcBufferBytes));
    // Clearing matters here: if ReqUnlock never called the hook, the zero count would be 0 instead
    // of kRpcBufferBytes and the check would fail.
    SeenBuffer().clear();
    EXPECT_EQ(List().ReqUnlock(unlock.c_str()), 1);
    EXPECT_EQ(std::count(SeenBuffer().begin(), SeenBuffer().end(), 0), static_cast<long>(kRpcBufferBytes));

    ASSERT_EQ(requests.frames.size(), 2u);
    EXPECT_EQ(requests.Name(0), "ReqRstBoxPwd");
    EXPECT_EQ(requests.Args(0), TaggedString(oldPassword) + TaggedString(newPassword));
    EXPECT_EQ(requests.Name(1), "ReqBoxUL");
    EXPECT_EQ(requests.Args(1), TaggedString(unlock));

    // A refused send wipes as well.
    requests.refuse = true;
    SeenBuffer().clear();
    // A refused send returns 0 and still leaves a fully zeroed buffer.
    EXPECT_EQ(List().ReqUnlock(unlock.c_str()), 0);
    EXPECT_EQ(std::count(SeenBuffer().begin(), SeenBuffer().end(), 0), static_cast<long>(kRpcBufferBytes));
    // The hook is removed so that later tests do not write into SeenBuffer.
    SSetWipedRequestHook(nullptr);

    // Nothing of them reached the log.
    SGlobalLog().Printf("lock-box requests done");
    // Reads the redirected file back whole. The marker line must be found, which shows the
    // redirect took effect, before the missing passwords prove anything.
    std::ifstream in(logCopy, std::ios::binary);
    ASSERT_TRUE(in.is_open()) << logCopy;
    std::stringstream log;
    log << in.rdbuf();
    in.close();
    // The file is removed before the checks so a failing assertion leaves nothing behind.
    std::filesystem::remove(logCopy);
    ASSERT_NE(log.str().find("lock-box requests done"), std::string::npos);
    for (const std::string& secret : {oldPassword, newPassword, unlock})
        EXPECT_EQ(log.str().find(secret), std::string::npos) << secret;
}

// With mask 4 or 8, type 2 is locked, but with mask 8 type 1 is not. Mask 16 locks type 3, 32
// locks type 4 and 64 locks type 5, yet 63 leaves type 5 open. Types 6 and -1 stay unlocked even
// under 127.
TEST_F(ItemListRequests, LockStateAndProtection)
{
    struct Case {
        int32_t mask, type;
        bool locked;
    } cases[] = {{127, 0, true},  {127, 5, true},  {127, 6, false}, {127, -1, false}, {4, 2, true},
                 {8, 2, true},    {8, 1, false},   {16, 3, true},   {32, 4, true},    {0, 0, false},
                 {1, 0, true},    {64, 5, true},   {63, 5, false}};
    // After Reset the mask is 127, its seven low bits all set.
    EXPECT_EQ(List().GetLockMask(), 127);
    for (const Case& c : cases) {
        // The trace value encodes the case; mask 16 with type 3 shows as 163.
        SCOPED_TRACE(c.mask * 10 + c.type);
        List().SetLockMaskVal(c.mask);
        EXPECT_EQ(List().IsUILocked(c.type), c.locked);
    }

    // State 3 makes a protect password count as present and raises nothing. State 1 raises
    // SwitchLock 0, and state 0 raises nothing and clears the password flag.
    List().SetProtectState(3);
    EXPECT_EQ(List().IsProtectPwdExist(), 1u);
    EXPECT_TRUE(Logged().empty());
    List().SetProtectState(1);
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.SwitchLock 0"}));
    List().SetProtectState(0);
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(List().IsProtectPwdExist(), 0u);

    // A first argument of -2 is sent as it stands, as the 'i' value of its unsigned bit pattern,
    // followed by 9 as a 'u'.
    EXPECT_EQ(List().ReqChgLockUIState(-2, 9), 1);
    EXPECT_EQ(List().ReqOpenProtectSetting("text"), 1);
    ASSERT_EQ(requests.frames.size(), 2u);
    EXPECT_EQ(requests.Name(0), "ReqChgLUS");
    EXPECT_EQ(requests.Args(0), TaggedInt('i', static_cast<uint32_t>(-2)) + TaggedInt('u', 9));
    EXPECT_EQ(requests.Name(1), "ReqOpPS");
    EXPECT_EQ(requests.Args(1), TaggedString("text"));
}

TEST_F(ItemListRequests, RepairAsksOnlyForWornEquipmentThatCanBePaid)
{
    ASSERT_TRUE(Give(kRobe, 1, 300, kPosEquip, 2));
    ASSERT_TRUE(Give(kPotion, 1, 301, kPosItemBox, 0));
    SItem* robe = List().SearchID(300);
    // The cost is taken at durability 10, the same durability every paying case sets, so the money
    // in those cases matches the cost exactly.
    const int32_t cost = [&] {
        robe->fields[kItemFldDurability] = 10;
        return robe->GetRepairCost();
    }();
    // A repair request goes out only for worn equipment whose durability lies between 0 and below
    // its maximum, and only when money plus bound money covers the cost. Either kind of money
    // alone is enough. Too little money raises string 76 and sends nothing; the other refusals are
    // silent.
    struct Case {
        const char* name;
        uint32_t id;
        int32_t durability, money, bound;
        const char* sent;      // request name or ""
        bool poorMessage;
    } cases[] = {
        {"needs repair and can pay", 300, 10, cost, 0, "Repair", false},
        {"bind money counts", 300, 10, 0, cost, "Repair", false},
        {"too poor", 300, 10, cost - 1, 0, "", true},
        {"not equipment", 301, 10, cost, 0, "", false},
        {"unknown id", 302, 10, cost, 0, "", false},
        {"full durability", 300, robe->GetMaxDurability(), cost, 0, "", false},
        {"broken below 0", 300, -1, cost, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.frames.clear();
        ClearRaised();
        robe->fields[kItemFldDurability] = c.durability;
        List().Box(0).money = c.money;
        List().Box(0).bindMoney = c.bound;
        List().ReqRepair(c.id);
        // Names() joins the names of the recorded requests, so each case expects either no request
        // or exactly one "Repair".
        EXPECT_EQ(requests.Names(), c.sent);
        if (c.sent[0] != '\0') {
            EXPECT_EQ(requests.Args(0), TaggedInt('u', c.id));
        }
        EXPECT_EQ(Logged(), c.poorMessage ? Events{"OnPlayerEvent.RuntimeMessage Too poor 2000 1"} : Events{});
    }
    requests.frames.clear();
    robe->fields[kItemFldDurability] = 10;
    // The item box still holds the last case's money, equal to the cost, so the worn robe can be
    // paid and is the one request.
    List().ReqRepaireAll();
    EXPECT_EQ(requests.Names(), "Repair");
    // ReqDegrade answers 0 for the robe.
    EXPECT_EQ(List().ReqDegrade(300, 2), 0);   // cannot be upgraded
}

// With one potion in the item box, the kinds of place 1 read as capacity 120, open size 4, used 1
// and free 3. The equipment place answers 31 for any kind. Place 13 has all 280 slots free, and
// places 14 and -1 answer 0.
TEST_F(ItemListRequests, SizesOfPlaces)
{
    ASSERT_TRUE(Give(kPotion, 1, 400, kPosItemBox, 1));
    struct Case {
        int32_t place, kind, size;
    } cases[] = {{0, 0, 31},   {0, 7, 31},     {1, 0, 120},  {1, 1, listtest::kBagOpen}, {1, 2, 1},
                 {1, 3, listtest::kBagOpen - 1}, {1, 4, 0},    {12, 1, 0},   {12, 0, 48}, {13, 3, 280},
                 {14, 0, 0},   {-1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place * 10 + c.kind);
        EXPECT_EQ(List().GetSizeByPlace(c.place, c.kind), c.size);
    }
    // Both places hold no money after the fixture's Reset.
    EXPECT_EQ(List().GetMoneyByPlace(0), 0);
    EXPECT_EQ(List().GetMoney(13), 0);
}

// The argument of CanResizeRideBag is a change to the open size. From 0, +48 reaches the capacity
// of 48 exactly, while +49 and INT_MAX pass it.
TEST_F(ItemListRequests, RideBagResizing)
{
    SItemBox& ride = List().Box(kPosRideBag - 1);
    ASSERT_EQ(ride.openSize, 0);
    EXPECT_TRUE(List().CanResizeRideBag(48));
    EXPECT_FALSE(List().CanResizeRideBag(49));
    EXPECT_FALSE(List().CanResizeRideBag(INT_MAX));
    // Resize sets the open size directly, to 10 here.
    ASSERT_TRUE(ride.Resize(10));
    ASSERT_TRUE(Give(kPotion, 1, 500, kPosRideBag, 7));
    // With an item in column 7, shrinking by 2 leaves 8 columns, which still hold it. Shrinking by
    // 3 leaves 7 columns and would cut it off; INT_MIN is refused as well.
    EXPECT_TRUE(List().CanResizeRideBag(-2));
    EXPECT_FALSE(List().CanResizeRideBag(-3));
    EXPECT_FALSE(List().CanResizeRideBag(INT_MIN));
}

TEST_F(ItemListRequests, TheMountsSeeTheRideBagThroughTheirPort)
{
    IWorldRideItemsPort* port = SItemListRidePort();
    int32_t open = -1, capacity = -1, lower = -1;
    // The ride bag starts closed, with 48 slots and a lower bound of 0.
    ASSERT_TRUE(port->GetRideBagBox(&open, &capacity, &lower));
    EXPECT_EQ(open, 0);
    EXPECT_EQ(capacity, 48);
    EXPECT_EQ(lower, 0);
    port->SetRideBagOpenSize(12);
    EXPECT_EQ(List().GetSizeByPlace(kPosRideBag, 1), 12);
    port->SetRideBagOpenSize(49);   // beyond the box: refused
    EXPECT_EQ(List().GetSizeByPlace(kPosRideBag, 1), 12);
    // An item in column 11 of the 12 open columns means that shrinking by 1 is refused, while
    // growing by 36 reaches exactly 48.
    ASSERT_TRUE(Give(kPotion, 1, 550, kPosRideBag, 11));
    EXPECT_FALSE(port->CanResizeRideBag(-1));
    EXPECT_TRUE(port->CanResizeRideBag(36));

    ASSERT_TRUE(Give(kHerb, 1, 551, kPosItemBox, 2));
    int32_t genre = -1, particular = -1, taught = -1;
    // The potion in the ride bag is found, and its genre is its general kind, 1; an id the list
    // does not hold answers false.
    ASSERT_TRUE(port->FindItemById(550, &genre, &particular, &taught));
    EXPECT_EQ(genre, 1);
    EXPECT_FALSE(port->FindItemById(1, &genre, &particular, &taught));
    uint32_t id = 0;
    // Only the item box is searched, any detail kind.
    EXPECT_TRUE(port->FindBoxItem(1, 0, &id));
    EXPECT_EQ(id, 551u);
    EXPECT_FALSE(port->FindBoxItem(1, 5, &id));
    // The text comes from the "itemcfg.ini" keys the fixture installs; a key missing from them
    // gives nullptr.
    EXPECT_EQ(port->GetItemCfgText(kItemCfgStrVar, kItemGainSound), std::string("gain.wav"));
    EXPECT_EQ(port->GetItemCfgText(kItemCfgStrVar, kItemDelSound), nullptr);
}

TEST_F(ItemListRequests, ThePetsFindTheOwnersItemsThroughTheirPort)
{
    IWorldItemBoxPort* port = SItemListBoxPort();
    ASSERT_TRUE(Give(kPotion, 1, 560, kPosItemBox, 0));
    ASSERT_TRUE(Give(kHerb, 1, 561, kPosStore, 0));
    ASSERT_TRUE(Give(kNote, 1, 562, kPosTaskBox, 0));
    List().SearchID(560)->fields[kItemFldLockCount] = 1;
    ASSERT_TRUE(Give(kPotion, 1, 563, kPosItemBox, 1));
    uint32_t id = 0;
    // The store herb has no counterpart in the item box, so no match is found.
    EXPECT_FALSE(port->MatchItemInItemBox(0, List().SearchID(561), &id));
    // The unlocked one of the kind.
    ASSERT_TRUE(port->MatchItemInItemBox(0, List().SearchID(560), &id));
    EXPECT_EQ(id, 563u);
    EXPECT_TRUE(port->FindSameItemInItemBox(0, List().SearchID(563)));
    // Player slot 3 has no live player here, so every query for it answers false or 0.
    EXPECT_FALSE(port->FindSameItemInItemBox(3, List().SearchID(563)));
    // Two potions fill 2 of the 4 open item box slots, leaving 2 free.
    EXPECT_EQ(port->GetFreePlaceCount(0), listtest::kBagOpen - 2);
    EXPECT_EQ(port->GetFreePlaceCount(3), 0);
    int32_t genre = -1, particular = -1;
    // The quest note is found although it lies in the task box.
    ASSERT_TRUE(port->GetItemKind(0, 562, &genre, &particular));
    EXPECT_EQ(genre, 3);
    EXPECT_FALSE(port->GetItemKind(0, 1, &genre, &particular));
    // The store herb is found, but the note in the task box is not.
    EXPECT_EQ(port->FindItemInBagOrStore(0, 561)->GetID(), 561u);
    EXPECT_EQ(port->FindItemInBagOrStore(0, 562), nullptr);
}

// A skill that needs a weapon sees the type (the level word) of what the
// player holds in equipment part 0; another player slot has no answer.
TEST_F(ItemListRequests, TheSkillChecksSeeTheWeaponThroughTheCasterPort)
{
    // Equipment part 0 is empty at first, so the weapon type reads as -1. Once the robe is worn
    // there, it reads as the robe's level word, 1.
    IWorldCasterPort* port = SPlayerCasterPort();
    int32_t type = 99;
    ASSERT_TRUE(port->GetWeaponType(0, &type));
    EXPECT_EQ(type, -1);
    ASSERT_TRUE(Give(kRobe, 1, 570, kPosEquip, 0));
    ASSERT_TRUE(port->GetWeaponType(0, &type));
    EXPECT_EQ(type, kRobe.level);
    EXPECT_FALSE(port->GetWeaponType(3, &type));
    int32_t maxEnergy = -1, energy = -1, talent = -1, state = -1;
    bool active = true;
    // The energy, talent and instance answers for the local player all come back at their starting
    // values of 0 and false.
    ASSERT_TRUE(port->GetPowerEnergy(0, &maxEnergy, &active, &energy));
    EXPECT_FALSE(active);
    EXPECT_EQ(energy, 0);
    ASSERT_TRUE(port->GetCurMainTalent(0, &talent));
    EXPECT_EQ(talent, 0);
    ASSERT_TRUE(port->GetInstanceState(0, &state));
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(port->GetPowerEnergy(3, &maxEnergy, &active, &energy));
}

// Potions 620 and 630 share colour 2, and the lower id, 620, wins unless locked items are
// excluded. A colour of -1 means up to 5 when searching downward and from 0 when searching upward.
// Store potion 605, with colour 0, never counts because only the item box is searched. The kind
// fields of -1 match any kind.
TEST_F(ItemListRequests, ColourSearchTakesTheLowestColourInIdOrder)
{
    struct Item {
        uint32_t id;
        int32_t place, column, colour, lock;
        SItemKind kind;
    } items[] = {{610, kPosItemBox, 0, 4, 0, kPotion}, {620, kPosItemBox, 1, 2, 1, kPotion},
                 {630, kPosItemBox, 2, 2, 0, kPotion}, {640, kPosItemBox, 3, 1, 0, kHerb},
                 {605, kPosStore, 0, 0, 0, kPotion}};
    for (const Item& it : items) {
        ASSERT_TRUE(Give(it.kind, 1, it.id, it.place, it.column));
        List().SearchID(it.id)->SetColor(it.colour);
        List().SearchID(it.id)->fields[kItemFldLockCount] = it.lock;
    }
    struct Case {
        const char* name;
        int32_t colour;
        SItemKind kind;
        uint32_t unlocked, upward;
        uint32_t found;   // 0: none
    } cases[] = {
        {"any colour up to 5", -1, {1, 3, 0, 0}, 0, 0, 620},
        {"unlocked only", -1, {1, 3, 0, 0}, 1, 0, 630},
        {"from colour 3 upward", 3, {1, 3, 0, 0}, 1, 1, 610},
        {"up to colour 1", 1, {1, 3, 0, 0}, 0, 0, 0},
        {"any kind", -1, {-1, -1, -1, -1}, 0, 0, 640},
        {"upward from 0", -1, {-1, -1, -1, -1}, 1, 1, 640},
        {"nothing above 4", 5, {-1, -1, -1, -1}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The iterator is advanced once first; 605 comes back afterwards only if the search
        // restarted it.
        List().BeginIter();
        List().NextIter(kPosMaskAll);
        SItem* item = List().FindColorInItemBox(c.colour, c.kind.general, c.kind.detail, c.kind.particular,
                                                c.kind.level, c.unlocked, c.upward);
        EXPECT_EQ(item != nullptr ? item->GetID() : 0u, c.found);
        // The search starts the script iterator over.
        EXPECT_EQ(List().NextIter(kPosMaskAll)->GetID(), 605u);
    }
}

// Potions hold 3 in the item box, 4 in the task box, 5 in the store and 6 in the treasure bag. The
// last flag widens the count from the first two boxes, 3 + 4 = 7, to all four, 18.
TEST_F(ItemListRequests, CountsAcrossBoxes)
{
    ASSERT_TRUE(Give(kPotion, 3, 700, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPotion, 4, 701, kPosTaskBox, 0));
    ASSERT_TRUE(Give(kPotion, 5, 702, kPosStore, 0));
    ASSERT_TRUE(Give(kPotion, 6, 703, kPosTreasureBag, 0));
    ASSERT_TRUE(Give(kNote, 1, 704, kPosTaskBox, 1));
    EXPECT_EQ(List().CountItemInBox(1, 3, 0), 3);
    EXPECT_EQ(List().CountItemInBoxes(1, 3, 0, 0), 7);
    EXPECT_EQ(List().CountItemInBoxes(1, 3, 0, 1), 18);
    // The test expects potion 701 in the task box for a level of -1, not potion 700 in the item
    // box.
    EXPECT_EQ(List().FindInAllbox(1, 3, 0, -1)->GetID(), 701u);
    EXPECT_EQ(List().FindInAllbox(3, 2, 0, 0)->GetID(), 704u);
    // For the store potion, the same kind in the item box is potion 700; a nullptr item finds
    // nothing.
    EXPECT_EQ(List().FindSameItemInItemBox(List().SearchID(702))->GetID(), 700u);
    EXPECT_EQ(List().FindSameItemInItemBox(nullptr), nullptr);
    // Nothing of the free-move category is held until a herb is put in the store, which the search
    // then finds.
    EXPECT_EQ(List().FindCateItemInBoxes(listtest::kFreeMoveCate), nullptr);
    ASSERT_TRUE(Give(kHerb, 1, 705, kPosStore, 1));
    EXPECT_EQ(List().FindCateItemInBoxes(listtest::kFreeMoveCate)->GetID(), 705u);
}

TEST_F(ItemListRequests, EquippedItemsByKind)
{
    ASSERT_TRUE(Give(kRobe, 1, 850, kPosEquip, 2));
    ASSERT_TRUE(Give(kPotion, 1, 851, kPosItemBox, 0));
    struct Case {
        SItemKind kind;
        int32_t equipped;
    } cases[] = {{kRobe, 1}, {{5, 2, 1, 1}, 1}, {{0, 2, 1, 2}, 0}, {{0, 2, 2, 1}, 0}, {kPotion, 0}};
    for (const Case& c : cases) {
        // The trace packs the kind into one number; the robe shows as 211.
        SCOPED_TRACE(c.kind.general * 1000 + c.kind.detail * 100 + c.kind.particular * 10 + c.kind.level);
        EXPECT_EQ(SGetMe()->HaveItemEquiped(c.kind.general, c.kind.detail, c.kind.particular, c.kind.level),
                  c.equipped);
    }
}

// Three counts of INT_MAX - 1 each would wrap past INT_MAX, but every sum stops at INT_MAX.
TEST_F(ItemListRequests, SumsOfServerCountsStayAtTheEdgeInsteadOfWrapping)
{
    ASSERT_TRUE(Give(kPotion, 1, 870, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPotion, 1, 871, kPosItemBox, 1));
    ASSERT_TRUE(Give(kPotion, 1, 872, kPosStore, 0));
    for (uint32_t id : {870u, 871u, 872u})
        List().SearchID(id)->SetItemCount(INT_MAX - 1);
    EXPECT_EQ(List().CountItemInBox(1, 3, 0), INT_MAX);
    EXPECT_EQ(List().CountUnlockedItemInBox(1, 3, 0, 0), INT_MAX);
    EXPECT_EQ(List().CountItemInBoxes(1, 3, 0, 1), INT_MAX);
    // The free-move uses the server reports for its items do the same.
    ASSERT_TRUE(Give(kHerb, 1, 873, kPosItemBox, 2));
    // Adding INT_MAX on top of the herb's 3 uses also stops at INT_MAX.
    List().AddFreeMoveUses(List().SearchID(873), INT_MAX);
    EXPECT_EQ(List().GetFreeMoveUses(), INT_MAX);
}

TEST_F(ItemListRequests, ResetAndClear)
{
    ASSERT_TRUE(Give(kPotion, 1, 800, kPosItemBox, 0));
    ASSERT_TRUE(Give(kRobe, 1, 801, kPosEquip, 2));
    List().SetLockMaskVal(0);
    List().SetProtectState(5);
    List().Box(0).money = 9;
    // The live count is taken before Reset, so the later drop by 2 belongs to Clear alone.
    const int32_t live = g_Items.GetLiveCount();
    // Reset keeps the id map but empties the places.
    EXPECT_EQ(List().Reset(0), 1);
    EXPECT_EQ(List().GetIdMap().size(), 2u);
    EXPECT_EQ(List().GetEquipment(2), nullptr);
    EXPECT_EQ(List().GetLockMask(), 127);
    EXPECT_EQ(List().GetProtectState(), 0);
    EXPECT_EQ(List().GetMoney(0), 0);
    EXPECT_EQ(List().GetSuitCnt(), 2);
    EXPECT_EQ(List().SavedSuits()[0][30], -1);
    // Clear releases every item of the map.
    List().Clear();
    EXPECT_TRUE(List().GetIdMap().empty());
    EXPECT_EQ(g_Items.GetLiveCount(), live - 2);
    EXPECT_EQ(List().GetSuitCnt(), 0);
}

} // namespace
