/*
 * Tests the chat manager by feeding it wire messages and checking what it raises and sends. An
 * external peer codec script builds the server messages, which are handed to SClientChatMgr in
 * buffers of exactly their length; the Lua events raised and the calls into a fake world are then
 * compared with expected strings. Outgoing frames are captured on the fake connection and decoded
 * back to JSON by the same tool. A fake IChatWorld supplies NPCs, the blacklist, contacts and
 * sounds. It is published through a global so that a Lua helper can label the NPC userdata carried
 * by events.
 */
#include "social/chat_mgr.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/player/feature_test_util.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::string>;
using playertest::Strings;

// NPCs in view, the friend blacklist, the contact list and the sounds, as
// the chat module asks for them. The NPC objects are opaque addresses: the
// module only hands them on.
class FakeChatWorld final : public IChatWorld {
public:
    // One row per NPC. A row's index in npcs is also its slot in m_slots, so the address of slot i
    // stands for NPC i.
    struct Npc {
        uint32_t id;
        std::string name;
        int32_t interactive;
    };
    // Order matters: row i is handed out as At(i) and logged as "npci". Every index must stay
    // below the four slots in m_slots.
    std::vector<Npc> npcs;
    // Row index returned by FindBestFunctionNpc; -1 makes it return nullptr.
    int32_t best = -1;
    std::set<std::string> blacklist;
    std::map<int32_t, int32_t> audio;   // string id -> sound id
    // TouchContact and PlayAudio append here as "Touch name" and "Audio id". Handle appends them
    // after the raised events.
    std::vector<std::string> calls;

    // Returns the address of slot i as an SNpc*. The fake only compares this pointer and never
    // reads through it.
    SNpc* At(size_t i) { return reinterpret_cast<SNpc*>(&m_slots[i]); }
    // Linear search over the four slot addresses. A pointer that did not come from At gives -1,
    // which NpcLabel shows as "?".
    int32_t IndexOf(const void* p) const
    {
        for (size_t i = 0; i < std::size(m_slots); ++i)
            if (p == &m_slots[i])
                return static_cast<int32_t>(i);
        return -1;
    }

    // Scans rows in order, so the first row with a matching id wins.
    SNpc* FindNpcByID(uint32_t serverId) override
    {
        for (size_t i = 0; i < npcs.size(); ++i)
            if (npcs[i].id == serverId)
                return At(i);
        return nullptr;
    }
    // Exact, case-sensitive match. This lets a local-channel sender such as "Guard" resolve to
    // npc0.
    SNpc* FindNpcByName(const char* name) override
    {
        for (size_t i = 0; i < npcs.size(); ++i)
            if (npcs[i].name == name)
                return At(i);
        return nullptr;
    }
    SNpc* FindBestFunctionNpc() override { return best >= 0 ? At(static_cast<size_t>(best)) : nullptr; }
    // Both accessors map the opaque pointer back to its row through IndexOf.
    const char* NpcName(SNpc* npc) override { return npcs[static_cast<size_t>(IndexOf(npc))].name.c_str(); }
    int32_t NpcInteractive(SNpc* npc) override { return npcs[static_cast<size_t>(IndexOf(npc))].interactive; }
    bool IsBlacklistedFriend(const char* name) override { return blacklist.count(name) != 0; }
    void TouchContact(const char* name) override { calls.push_back(std::string("Touch ") + name); }
    // String ids with no entry in audio give sound 0.
    int32_t StringAudioId(int32_t id) override
    {
        const auto it = audio.find(id);
        return it != audio.end() ? it->second : 0;
    }
    void PlayAudio(int32_t audioId) override { calls.push_back("Audio " + std::to_string(audioId)); }

private:
    // Four zeroed words whose addresses act only as NPC identities.
    uint64_t m_slots[4] = {};
};

// Global so that the plain C function NpcLabel can reach the fixture's world. Set in SetUp and
// cleared in TearDown.
FakeChatWorld* g_world = nullptr;

// Lua: the label of an NPC user object ("npc0" ...).
int NpcLabel(lua_State* L)
{
    // The userdata block holds a pointer to the object, so one dereference gives the SNpc address.
    // A non-userdata argument gives null, and IndexOf maps null to -1.
    void* p = lua_isuserdata(L, 1) ? *static_cast<void**>(lua_touserdata(L, 1)) : nullptr;
    const int32_t i = g_world != nullptr ? g_world->IndexOf(p) : -1;
    // For example, the address from At(1) is pushed as "npc1".
    lua_pushstring(L, i >= 0 ? ("npc" + std::to_string(i)).c_str() : "?");
    return 1;
}

// OnChatEvent logged as the other tables are, NPC objects by their label.
constexpr const char* kChatLogger = R"(
OnChatEvent = setmetatable({}, { __index = function(_, name)
  return function(...)
    local parts = { "OnChatEvent." .. name }
    for i = 1, select("#", ...) do
      local v = select(i, ...)
      parts[#parts + 1] = type(v) == "userdata" and npclabel(v) or tostring(v)
    end
    events[#events + 1] = table.concat(parts, " ")
  end
end })
)";

// Fixture that owns one fake world and one chat manager per test. Helpers pair each incoming
// message with its events, and each outgoing frame with its decoded JSON.
class ChatTest : public playertest::FeatureCore {
protected:
    void SetUp() override
    {
        FeatureCore::SetUp();
        Enter();
        // Registers both user types with tolua so the module can push SNpc and SClientChatMgr
        // objects to Lua as userdata.
        tolua_usertype(L(), "SNpc");
        tolua_usertype(L(), "SClientChatMgr");
        lua_register(L(), "npclabel", NpcLabel);
        // Any OnChatEvent.Name(...) call now logs "OnChatEvent.Name" followed by its arguments,
        // each NPC shown by its label.
        ASSERT_TRUE(Lua(kChatLogger));
        // Guard (id 501, interactive 1) takes slot 0, and Cat (id 502, interactive 0) takes slot
        // 1.
        world.npcs = {{501, "Guard", 1}, {502, "Cat", 0}};
        g_world = &world;
        // The world is installed before Init, and TearDown removes it before the base teardown.
        SSetChatWorld(&world);
        ASSERT_TRUE(chat.Init());
        UsePlayerCfg("[PlayerCommonVar]\r\nplayer_chat_mininterval=5\r\n");
        // Drops any frames and events left over from Init, so each test starts from empty.
        cnn.sent.clear();
        ClearRaised();
    }
    void TearDown() override
    {
        SSetChatWorld(nullptr);
        g_world = nullptr;
        FeatureCore::TearDown();
    }
    void SetNow(int64_t unixTime)
    {
        // Sets the test clock and refreshes the core's cached clock, so the chat module reads
        // unixTime as the current time.
        plat::SetTestClock(20000, unixTime);
        core->UpdateClock();
    }
    // Events raised and world calls made by one message, in a buffer of
    // exactly its length.
    Events Handle(const Bytes& m)
    {
        // Clears both logs first so that the result holds only this message's effects, events
        // first and then world calls.
        ClearRaised();
        world.calls.clear();
        worldtest::SendExact(chat, m);
        Events out = Raised();
        out.insert(out.end(), world.calls.begin(), world.calls.end());
        return out;
    }
    // The client messages sent since the last call, as the peer reads them.
    std::vector<std::string> SentByPeer()
    {
        // Hex-encodes each captured frame, one per line, and clears the capture for the next call.
        std::string input;
        for (const Bytes& f : cnn.sent)
            input += zktest::ToHex(std::string(f.begin(), f.end())) + "\n";
        cnn.sent.clear();
        // With nothing sent, the tool is not run and the result is empty.
        if (input.empty())
            return {};
        const zktest::CommandResult r = zktest::RunTool("chat_codec.py", {"decode"}, input);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return zktest::Lines(r.out);
    }

    FakeChatWorld world;
    SClientChatMgr chat;
};

// Encodes the JSON descriptions into wire messages with the tool's "chat" encoder, one message per
// entry and in the same order.
std::vector<Bytes> Peer(const std::vector<std::string>& json)
{
    return worldtest::EncodeWithPeer("chat_codec.py", "chat", json);
}

TEST_F(ChatTest, PublishesItselfAndStartsUnmuted)
{
    // Init publishes the manager to Lua as ChatMgr. Reset brings both the mute end and the last
    // send time back to 0.
    EXPECT_EQ(LuaText("ChatMgr ~= nil"), "true");
    chat.SetMuteEndTime(99);
    chat.Reset();
    EXPECT_EQ(chat.GetMuteEndTime(), 0u);
    EXPECT_EQ(chat.GetLastSendTime(), 0u);
}

// Every sub-id built by the peer, with the events (and world calls) it makes.
TEST_F(ChatTest, ServerMessagesRaiseTheirEvents)
{
    // Message ids resolve to these texts. Format 0 on sub-id 0 maps to 574, and format 0 on a
    // banner maps to 2099.
    Strings() = {{574, "<%s>"},          {40, "%s got %s"},     {41, "title"},      {42, "count %d"},
                 {43, "%n sneaky %s"},   {44, "hello npc"},     {45, "chan text"},  {46, "[%s]"},
                 {47, "%s %s %s %s %s %s %s"}, {2099, "ban %s"}};
    // Only formats 40 and 574 have sounds, so cases with formats 42, 43 and 47 expect no Audio
    // call.
    world.audio = {{40, 9}, {574, 3}};
    world.blacklist = {"Foe"};
    const std::string longText(300, 'w');
    struct Case {
        const char* what;
        std::string json;
        Events want;
    };
    // As a worked case, format 40 "%s got %s" with Ann and Gold gives "Ann got Gold". It is
    // followed by a and b (2000 1) and then the sound for id 40, which is 9.
    const std::vector<Case> cases = {
        {"runtime text with its sound", R"({"sub":0,"format":40,"a":2000,"kind":1,"b":1,"args":["Ann","Gold"]})",
         {"OnPlayerEvent.RuntimeMessage Ann got Gold 2000 1", "Audio 9"}},
        {"missing argument is the empty text", R"({"sub":0,"format":40,"kind":1,"args":["Ann"]})",
         {"OnPlayerEvent.RuntimeMessage Ann got  0 0", "Audio 9"}},
        {"error", R"({"sub":0,"format":40,"kind":0,"args":["a","b"]})",
         {"OnPlayerEvent.ErrorMessage a got b", "Audio 9"}},
        {"message with title", R"({"sub":0,"format":40,"title":41,"a":7,"b":200,"kind":2,"args":["a","b"]})",
         {"OnPlayerEvent.MessageToPlayer title a got b 7 200", "Audio 9"}},
        {"kind 3 shows nothing, plays the sound", R"({"sub":0,"format":40,"kind":3})", {"Audio 9"}},
        {"kind 7 shows nothing, plays the sound", R"({"sub":0,"format":40,"kind":7})", {"Audio 9"}},
        {"system text", R"({"sub":0,"format":40,"kind":4,"c":5,"d":6,"args":["x","y"]})",
         {"OnChatEvent.ShowSysMsg x got y 6 5", "Audio 9"}},
        {"anti-addiction", R"({"sub":0,"format":40,"kind":5,"a":3,"args":["x","y"]})",
         {"OnPlayerEvent.AntiAddictionMsg x got y 3", "Audio 9"}},
        {"activity", R"({"sub":0,"format":40,"kind":6,"args":["x","y"]})", {"OnPlayerEvent.ActivityMsg x got y", "Audio 9"}},
        {"format 0 is 574", R"({"sub":0,"format":0,"kind":1,"args":["q"]})",
         {"OnPlayerEvent.RuntimeMessage <q> 0 0", "Audio 3"}},
        {"missing format: nothing, no sound", R"({"sub":0,"format":999,"kind":1,"args":["q"]})", {}},
        {"a number conversion with a text shows as it stands", R"({"sub":0,"format":42,"kind":1,"args":["5"]})",
         {"OnPlayerEvent.RuntimeMessage count %d 0 0"}},
        {"%n shows as plain text", R"({"sub":0,"format":43,"kind":1,"args":["a"]})",
         {"OnPlayerEvent.RuntimeMessage %n sneaky %s 0 0"}},
        {"text in full, no sound", R"({"sub":1,"text":"plain","kind":1,"b":4})",
         {"OnPlayerEvent.RuntimeMessage plain 2000 4"}},
        {"text in full as system text", R"({"sub":1,"text":"sys","kind":4,"c":1,"d":2})",
         {"OnChatEvent.ShowSysMsg sys 2 1"}},
        {"NPC speaks a string", R"({"sub":2,"npc":501,"string":44})", {"OnChatEvent.ShowNpcMsg npc0 hello npc 1"}},
        {"NPC out of view", R"({"sub":2,"npc":777,"string":44})", {}},
        {"NPC speaks a text", R"({"sub":3,"npc":502,"text":"meow"})", {"OnChatEvent.ShowNpcMsg npc1 meow 0"}},
        {"channel line by string id", R"({"sub":4,"sender":"Ann","channel":4,"string":45,"flags":33})",
         {"OnChatEvent.ShowMsgInChannel Ann 1 chan text 4 2"}},
        {"channel line", R"({"sub":5,"sender":"Ann","channel":2,"text":"hi","flags":161})",
         {"OnChatEvent.ShowMsgInChannel Ann 1 hi 2 10"}},
        {"local line of an NPC is also its bubble", R"({"sub":5,"sender":"Guard","channel":3,"text":"halt"})",
         {"OnChatEvent.ShowLocalMsg npc0 halt", "OnChatEvent.ShowMsgInChannel Guard 0 halt 3 0"}},
        {"NPC name outside the local channel", R"({"sub":5,"sender":"Guard","channel":4,"text":"x"})",
         {"OnChatEvent.ShowMsgInChannel Guard 0 x 4 0"}},
        {"blacklisted friend on the global channel", R"({"sub":5,"sender":"Foe","channel":2,"text":"x"})", {}},
        {"blacklisted friend elsewhere", R"({"sub":5,"sender":"Foe","channel":4,"text":"x"})",
         {"OnChatEvent.ShowMsgInChannel Foe 0 x 4 0"}},
        {"big speaker", R"({"sub":5,"sender":"Ann","channel":8,"kind":2,"text":"LOUD","flags":18})",
         {"OnChatEvent.BigSpeakerMsg Ann 2 LOUD 1", "OnChatEvent.ShowMsgInChannel Ann 2 LOUD 8 1"}},
        {"small speaker", R"({"sub":5,"sender":"Ann","channel":8,"kind":1,"text":"soft"})",
         {"OnChatEvent.ShowMsgInChannel Ann 0 soft 8 0"}},
        {"long line cut to 255", R"({"sub":5,"sender":"Ann","channel":2,"text":")" + longText + R"("})",
         {"OnChatEvent.ShowMsgInChannel Ann 0 " + longText.substr(0, 255) + " 2 0"}},
        {"private line from the partner", R"({"sub":6,"partner":"Bob","text":"yo","direction":19,"flags":69,"value":7})",
         {"OnChatEvent.ShowMsgP2P Bob Hero 4 yo 3 5 7", "Touch Bob"}},
        {"private line to the partner", R"({"sub":6,"partner":"Bob","text":"hey","direction":2,"value":4294967295})",
         {"OnChatEvent.ShowMsgP2P Hero Bob 0 hey 2 0 4294967295"}},
        {"banner, Q 0 arrives as 1", R"({"sub":7,"format":46,"value":300,"p":4,"q":0,"args":["win"]})",
         {"OnPlayerEvent.ShowBanner <[win]> 300 4 1"}},
        {"banner format 0 is 2099", R"({"sub":7,"format":0,"value":1,"p":0,"q":2,"args":["z"]})",
         {"OnPlayerEvent.ShowBanner <ban z> 1 0 2"}},
        {"typing", R"({"sub":8,"partner":"Bob","state":1})", {"OnChatEvent.PrivateTypingChg Bob 1"}},
        {"roll", R"({"sub":9})", {"OnChatEvent.OnRollMsg"}},
        {"seven arguments", R"({"sub":10,"format":47,"a":5,"kind":4,"args":["1","2","3","4","5","6","7"]})",
         {"OnChatEvent.ShowSysMsg 1 2 3 4 5 6 7 11 0"}},
        {"seven arguments, three given", R"({"sub":10,"format":47,"kind":1,"args":["1","2","3"]})",
         {"OnPlayerEvent.RuntimeMessage 1 2 3     0 0"}},
    };
    // All descriptions are encoded in one run of the peer tool.
    std::vector<std::string> json;
    for (const Case& c : cases)
        json.push_back(c.json);
    const std::vector<Bytes> messages = Peer(json);
    // Counts must match before messages[i] is paired with cases[i].
    ASSERT_EQ(messages.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Handle(messages[i]), cases[i].want) << cases[i].what;
    // The second byte is the sub-id, as in the truncation test. 11 is beyond the handled ids, so
    // nothing is raised.
    EXPECT_EQ(Handle(Bytes{126, 11, 0, 0}), Events{}) << "unknown sub-id";
}

TEST_F(ChatTest, PrivateLinesAndBannersNeedTheLocalPlayer)
{
    Strings() = {{574, "%s"}, {2099, "b"}};
    const std::vector<Bytes> m = Peer({R"({"sub":6,"partner":"Bob","text":"yo","direction":16})",
                                       R"({"sub":7,"format":0,"args":[]})"});
    // Clearing the player makes SGetMe return null. Sub-ids 6 and 7 then raise nothing.
    set->Reset();
    ASSERT_EQ(SGetMe(), nullptr);
    EXPECT_EQ(Handle(m[0]), Events{});
    EXPECT_EQ(Handle(m[1]), Events{});
}

// A message cut anywhere inside its fixed part or inside a text changes
// nothing and reads nothing past its end (the buffer has exactly the cut
// length). A cut right after an argument's NUL is a shorter valid message.
TEST_F(ChatTest, TruncatedMessagesChangeNothing)
{
    // Gives every id these messages use a text, so the full form of each message raises at least
    // one event.
    Strings() = {{574, "%s"}, {40, "%s %s"}, {44, "s"}, {45, "t"}, {2099, "%s"}};
    world.audio = {{40, 9}};
    const std::vector<Bytes> full = Peer({
        R"({"sub":0,"format":40,"kind":1,"args":["ab","cd"]})",
        R"({"sub":1,"text":"plain"})",
        R"({"sub":2,"npc":501,"string":44})",
        R"({"sub":3,"npc":501,"text":"meow"})",
        R"({"sub":4,"sender":"Ann","channel":2,"string":45})",
        R"({"sub":5,"sender":"Ann","channel":2,"text":"hi"})",
        R"({"sub":6,"partner":"Bob","text":"yo","direction":16})",
        R"({"sub":7,"format":0,"args":["ab","cd"]})",
        R"({"sub":8,"partner":"Bob","state":1})",
        R"({"sub":10,"format":40,"kind":1,"args":["ab","cd"]})",
    });
    // Fixed-part lengths for the sub-ids that end in an argument list. A cut at that length, or
    // right after an argument's NUL, leaves a valid message with fewer arguments, so those cuts
    // are skipped.
    const std::map<uint8_t, uint32_t> argHead = {{0, kChatTextByIdHead}, {7, kChatBannerHead}, {10, kChatTextById7Head}};
    for (const Bytes& m : full) {
        // Without an event from the full message, silence at every cut would prove nothing.
        ASSERT_FALSE(Handle(m).empty()) << "sub-id " << int{m[1]};
        // Cuts start at 2 so that the sub-id byte is always present.
        for (size_t cut = 2; cut < m.size(); ++cut) {
            const auto head = argHead.find(m[1]);
            if (head != argHead.end() && (cut == head->second || (cut > head->second && m[cut - 1] == 0)))
                continue;
            EXPECT_EQ(Handle(Bytes(m.begin(), m.begin() + static_cast<long>(cut))), Events{})
                << "sub-id " << int{m[1]} << " cut to " << cut;
        }
    }
    // A text that fills the message without its NUL.
    EXPECT_EQ(Handle(Peer({R"({"sub":5,"sender":"Ann","channel":2,"text":"hi","raw":true})"})[0]), Events{});
    // A lone leading byte with no sub-id.
    EXPECT_EQ(Handle(Bytes{126}), Events{});
}

// ---------------------------------------------------------------- sending

TEST_F(ChatTest, ChannelLineChecks)
{
    Strings() = {{22, "muted"}, {23, "bad length"}, {25, "too fast"}};
    const std::string max(255, 'a');
    const std::string over(256, 'a');
    // Cases run in order on one manager, so each case sees the send time left by the previous
    // accepted line.
    SetNow(1000);
    struct Case {
        const char* what;
        int64_t now;
        uint32_t muteEnd;
        uint32_t channel;
        std::string text;
        Events shown;
        std::vector<std::string> sent;
    };
    // Worked through: the send at 1000 is accepted. At 1004 only 4 seconds have passed, so the
    // line is too fast. At 1005 the interval is satisfied, but 256 characters and an empty line
    // fail the length check. A mute ending at 1005 still blocks at 1005 and has lapsed at 1006.
    const std::vector<Case> cases = {
        {"255 characters go out", 1000, 0, 2, max, {}, {R"({"msg": 17, "op": 0, "channel": 2, "text": ")" + max + "\"}"}},
        {"too soon after it", 1004, 0, 2, "x", {"OnPlayerEvent.RuntimeMessage too fast 2000 0"}, {}},
        {"256 characters", 1005, 0, 2, over, {"OnPlayerEvent.RuntimeMessage bad length 2000 0"}, {}},
        {"empty", 1005, 0, 2, "", {"OnPlayerEvent.RuntimeMessage bad length 2000 0"}, {}},
        {"muted until now", 1005, 1005, 2, "x", {"OnPlayerEvent.RuntimeMessage muted 2000 0"}, {}},
        {"mute ended", 1006, 1005, 3, "x", {}, {R"({"msg": 17, "op": 0, "channel": 3, "text": "x"})"}},
    };
    for (const Case& c : cases) {
        SetNow(c.now);
        chat.SetMuteEndTime(c.muteEnd);
        ClearRaised();
        const int32_t sent = chat.ReqChatInRoom(c.channel, c.text.c_str());
        EXPECT_EQ(Raised(), c.shown) << c.what;
        EXPECT_EQ(SentByPeer(), c.sent) << c.what;
        // The return value is 1 exactly when a frame went out.
        EXPECT_EQ(sent, c.sent.empty() ? 0 : 1) << c.what;
    }
    // Only the accepted sends at 1000 and 1006 moved the last send time; rejected lines left it
    // alone.
    EXPECT_EQ(chat.GetLastSendTime(), 1006u);
}

TEST_F(ChatTest, ARejectedLineKeepsTheLastSendTime)
{
    SetNow(5000);
    ASSERT_EQ(chat.ReqChatInRoom(2, "one"), 1);
    SetNow(5004);
    EXPECT_EQ(chat.ReqChatInRoom(2, "two"), 0);
    EXPECT_EQ(chat.GetLastSendTime(), 5000u);
    SetNow(5005);
    EXPECT_EQ(chat.ReqChatInRoom(2, "three"), 1);
}

// Without the player table the interval is the largest number: no line
// passes, however long ago the last one went.
TEST_F(ChatTest, WithoutThePlayerTableNoLinePasses)
{
    // Removes the player config table, so the interval cannot be read.
    SGetClientCfgList().m_fixed[SCfgSlotOf(kPlayerCfgName)] = nullptr;
    SetNow(100000);
    EXPECT_FALSE(chat.CheckSendInterval());
    EXPECT_EQ(chat.GetLastSendTime(), 0u);
}

TEST_F(ChatTest, PrivateAndSpeakerLines)
{
    Strings() = {{23, "bad length"}};
    SetNow(1000);
    // An empty name or empty text returns 0 with no message and no frame.
    EXPECT_EQ(chat.ReqPrivateChat("", "x"), 0);
    EXPECT_EQ(chat.ReqPrivateChat("Bob", ""), 0);
    EXPECT_EQ(chat.ReqChatBySpeaker(""), 0);
    EXPECT_EQ(Raised(), Events{}) << "empty private and speaker lines are dropped silently";
    // Over 255 characters gives string 23, as on channels.
    EXPECT_EQ(chat.ReqPrivateChat("Bob", std::string(256, 'b').c_str()), 0);
    EXPECT_EQ(Raised(), Events{"OnPlayerEvent.RuntimeMessage bad length 2000 0"});
    EXPECT_EQ(chat.ReqPrivateChat("A-name-of-20-chars!!", "psst"), 1);
    ASSERT_EQ(cnn.sent.size(), 1u);
    // The frame has a fixed size of 24 bytes, and the decoded name holds only the first 16
    // characters of the 20 given.
    EXPECT_EQ(cnn.sent[0].size(), 4u + 20u);
    EXPECT_EQ(SentByPeer(), std::vector<std::string>{R"({"msg": 17, "op": 1, "name": "A-name-of-20-cha", "text": "psst"})"});
    // Ten seconds past the private line, beyond the 5-second minimum.
    SetNow(1010);
    EXPECT_EQ(chat.ReqChatBySpeaker("LOUD"), 1);
    EXPECT_EQ(chat.CancelUseSpeaker(), 1);
    // Passing 0x101 decodes as state 1 in the sent frame.
    EXPECT_EQ(chat.ChgPrivateTyping(0x101, "Bob"), 1);
    EXPECT_EQ(SentByPeer(), (std::vector<std::string>{R"({"request": "ReqChatBS", "text": "LOUD"})",
                                                      R"({"request": "NUseSpk"})",
                                                      R"({"msg": 17, "op": 2, "name": "Bob", "state": 1})"}));
}

TEST_F(ChatTest, NothingIsSentWithoutAConnection)
{
    // With no connection, each request below returns 0.
    SSetServerConnection(nullptr);
    SetNow(1000);
    EXPECT_EQ(chat.ReqChatInRoom(2, "x"), 0);
    EXPECT_EQ(chat.ChgPrivateTyping(1, "Bob"), 0);
    EXPECT_EQ(chat.CancelUseSpeaker(), 0);
}

// A system-channel line holding "SSDo" is run as script only for a game
// master (even while muted); for anyone else it is an ordinary, checked line.
TEST_F(ChatTest, ScriptLinesOnlyForGameMasters)
{
    Strings() = {{22, "muted"}};
    SetNow(1000);
    const char* line = "ran = 1 -- SSDo";
    struct Case {
        const char* what;
        int32_t gm;
        uint32_t channel;
        uint32_t muteEnd;
        std::string ran;
        Events shown;
        size_t sent;
    };
    // Channel 1 is the system channel and channel 2 the global one. Only a game master on channel
    // 1 runs the line, even while muted; no frame is sent and ran becomes 1.
    const std::vector<Case> cases = {
        {"player, system channel: sent as typed", 0, 1, 0, "nil", {}, 1},
        {"player, muted: rejected", 0, 1, 5000, "nil", {"OnPlayerEvent.RuntimeMessage muted 2000 0"}, 0},
        {"game master, muted: runs", 1, 1, 5000, "1", {}, 0},
        {"game master, global channel: sent", 1, 2, 0, "nil", {}, 1},
    };
    int64_t now = 1000;
    for (const Case& c : cases) {
        // Ten seconds between cases, so the send interval never decides a case.
        now += 10;
        SetNow(now);
        // Resets the marker that the script line sets when it runs.
        Lua("ran = nil");
        ClearRaised();
        SGetMe()->GMFlag = c.gm;
        chat.SetMuteEndTime(c.muteEnd);
        chat.ReqChatInRoom(c.channel, line);
        EXPECT_EQ(LuaText("ran"), c.ran) << c.what;
        EXPECT_EQ(Raised(), c.shown) << c.what;
        EXPECT_EQ(cnn.sent.size(), c.sent) << c.what;
        cnn.sent.clear();
    }
}

// ---------------------------------------------------------------- helpers

TEST_F(ChatTest, ComposedTexts)
{
    Strings() = {{707, "%s asks %s"}, {708, "nobody near"}, {2825, "%s%d|%s%s"}};
    // Best NPC is row 1 (Cat), giving "Hero asks Cat" from string 707.
    world.best = 1;
    EXPECT_STREQ(chat.GetCurAutoRply(), "Hero asks Cat");
    world.best = -1;
    EXPECT_STREQ(chat.GetCurAutoRply(), "nobody near");
    // With "%s%d|%s%s" the result is a marker byte, 42, "|", Ann and a closing marker byte.
    EXPECT_STREQ(chat.GetPlayerLinkStr("Ann", 42), "\xFF" "42|Ann\xFF");
    EXPECT_STREQ(chat.GetPlayerLinkStr("", 42), "");
    // A %n in the format comes back unexpanded, as in the server-message cases.
    Strings()[2825] = "%n";
    EXPECT_STREQ(chat.GetPlayerLinkStr("Ann", 1), "%n");
    // With no local player the auto-reply is empty.
    set->Reset();
    EXPECT_STREQ(chat.GetCurAutoRply(), "");
}

TEST_F(ChatTest, TimeToStringIsTheLocalTimeNow)
{
    // A POSIX TZ string for a zone three hours east of UTC, so 22:13:20 UTC becomes 01:13:20 the
    // next day.
    zktest::ScopedTimeZone zone("XST-3");
    plat::SetTestClock(0, 1700000000);   // 2023-11-14 22:13:20 UTC
    EXPECT_STREQ(chat.TimeToString(0), "2023-11-15 01:13:20");
    // The argument is ignored: 0 and 1e9 both give the clock's current local time.
    EXPECT_STREQ(chat.TimeToString(1e9), "2023-11-15 01:13:20");
}

TEST_F(ChatTest, ChannelEventsAndSystemTexts)
{
    Strings() = {{101, "System"}, {102, "World"}, {103, "Local"}, {2541, "Guild"}, {574, "* %s *"}, {60, "%s%s%s"}};
    world.audio = {{60, 8}};
    // Without the game-master flag the defaults are Local (3) and World (2). With the flag, the
    // second call also adds System (1).
    SAddDefaultChatChannels();
    SGetMe()->GMFlag = 1;
    SAddDefaultChatChannels();
    // Channel 7 is named by string 2541. Channel 9 has no name, so it is added with empty text.
    SFireAddChannel(7);
    SFireAddChannel(9);
    SFireRmvChannel(5);
    SChatNpcTalk(world.At(0), "hi");
    SFireHideNpcMsg(world.At(1));
    EXPECT_EQ(Raised(), (Events{"OnChatEvent.AddChannel 3 Local", "OnChatEvent.AddChannel 2 World",
                                "OnChatEvent.AddChannel 3 Local", "OnChatEvent.AddChannel 2 World",
                                "OnChatEvent.AddChannel 1 System", "OnChatEvent.AddChannel 7 Guild",
                                "OnChatEvent.AddChannel 9 ", "OnChatEvent.RmvChannel 5",
                                "OnChatEvent.ShowNpcMsg npc0 hi 1", "OnChatEvent.HideNpcMsg npc1"}));
    ClearRaised();
    // Id 0 maps to 574. Id 60 with one argument leaves the other %s empty. A null text raises
    // nothing, and so does id 61, which has no string.
    SShowSysTextById(0, "a");
    SShowSysTextById(60, "b");
    SShowSysTextById(60, nullptr);
    SShowSysTextById(61, "c");
    EXPECT_EQ(Raised(), (Events{"OnChatEvent.ShowSysMsg * a * 11 0", "OnChatEvent.ShowSysMsg b 11 0"}));
    // Only the displayed id-60 text plays its sound, 8. Id 0 (574) has no sound in this test.
    EXPECT_EQ(world.calls, std::vector<std::string>{"Audio 8"});
}

} // namespace
