// The login and player messages of the test peers (tools/game_wire.py and
// tools/game_server.py): the builders against byte layouts written out by
// hand, what the record shows of the client's login messages, and the
// scripted server's login steps driven by the client's network layer.
#include "core/net_client.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/game_peer.h"
#include "tests/support/test_support.h"

namespace {

using zktest::FromHex;
using zktest::GamePeer;
using zktest::ToHex;
using zktest::WaitUntil;

// Runs one game_wire.py command over the lines; one answer per line.
std::vector<std::string> RunWire(const std::string& command, const std::vector<std::string>& lines)
{
    // Each line gets its own newline, so the tool sees every line complete and gives one answer
    // for each.
    std::string input;
    for (const std::string& line : lines)
        input += line + "\n";
    // game_wire.py runs with the command as its one argument and is fed the joined lines.
    zktest::CommandResult r = zktest::RunTool("game_wire.py", {command}, input);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void;
    // a failing exit is reported and the answers still come back, so the caller's size check shows
    // what the tool wrote.
    EXPECT_EQ(0, r.exitCode);
    return zktest::CompleteLines(r.out);
}

// Each byte is two hex digits, so Zeros(4) is "00000000", four zero bytes.
std::string Zeros(size_t n) { return std::string(n * 2, '0'); }

// Gives the hex of a fixed-width text field. HexText("Hero", 17) is "4865726f" followed by 26
// zeros: the text is padded with NULs to the field width, or cut to it when longer.
std::string HexText(const std::string& text, size_t field)
{
    std::string raw = text;
    raw.resize(field, '\0');
    return ToHex(raw);
}

// ---------------------------------------------------------------------------
// Builders

TEST(GameWireLoginMessages, BuildersWriteTheByteLayouts)
{
    // Each case pairs a description of one server message with the hex that game_wire.py must
    // write for it.
    struct Case {
        const char* json;
        std::string hex;
    } cases[] = {
        // Role list: create 0, total 12, page 2, one record, server id; the
        // record's flags byte packs forbid chat (bit 0), freeze (bit 1), sex
        // (bit 2) and the rename value (bits 3-7): 1 + 4 + 31 * 8 = 0xfd.
        {R"({"role_list": {"create": 0, "total": 12, "page": 2, "server_id": 168496141,
             "roles": [{"name": "Ab", "forbid_chat": 1, "sex": 1, "rename": 31, "prof": 4,
                        "level": 255, "face": 3, "map_id": -2, "destroy_seconds": 86400,
                        "figure": [1, 2, 3], "color": 2148606515, "key": 16909060,
                        "state": 9}]}})",
         "030000" "0c" "02" "01" "0d0c0b0a"
             "4162" + Zeros(15) +       // name, 17 bytes
             "fd" "04" "ff" "03" +      // flags, profession, level, face
             Zeros(4) +                 // not read by the client
             "feff" "80510100" +        // map -2, 86,400 seconds
             "010203" + Zeros(21) +     // figure parts
             "33221180" "ff" "04030201" "09"},
        // No destruction pending: all bits of the seconds; no element: 255.
        {R"({"role_list": {"roles": [{"name": "C"}], "server_id": 7}})",
         "030001010001" "07000000" "43" + Zeros(16) + "00" "00" "01" "00" + Zeros(4) + "0000" +
             "ffffffff" + Zeros(24) + Zeros(4) + "ff" + Zeros(4) + "00"},
        // A count byte above the records sent (the client must not read past
        // the message).
        {R"({"role_list": {"roles": [], "count": 3}})", "030001000003" + Zeros(4)},
        {R"({"login_result": {"code": 19, "param": 3600}})", "030113100e0000"},
        {R"({"login_result": {"code": 1, "short": true}})", "030101"},
        {R"({"queue_position": {"position": 5}})", "030205000000"},
        {R"({"enter_game": {"role_id": 16909060, "name": "Hero", "appearance": "aabb",
             "text32": "tttttttttttttttttttttttttttttttt", "flag": 1, "server_value": -1}})",
         "04" "04030201" "aabb" + Zeros(48) + HexText("Hero", 17) + ToHex(std::string(32, 't')) +
             "01" "ffffffff"},
        // Base data: each field at its offset (bytes 25-28 and 61 reserved).
        {R"({"base_data": {"base_value_a": 17, "exp": 72623859790382856, "fatigue": 33,
             "gm_flag": 1, "attr0": 2, "attr1": 772, "attr2": 5, "base_value_b": 6,
             "new_role_flag": 7, "money": 2100000000, "store_money": -5, "bind_money": 8,
             "store_bind_money": 9, "attr5": 10, "attr6": 11, "mute_until": 2130706433}})",
         "05" "11000000" "0807060504030201" "21000000" "01" "02" "0403" "05000000" "00000000"
         "06000000" "07000000" "00752b7d" "fbffffff" "08000000" "09000000" "0a000000" "0b000000"
         "00" "0100007f"},
        {R"({"base_data": {"length": 65, "money": 1}})", "05" + Zeros(36) + "01000000" + Zeros(24)},
        {R"({"exp": {"exp": 4294967297}})", "060100000001000000"},
        {R"({"fatigue": {"fatigue": -2}})", "07feffffff"},
        {R"({"kicked": {"reason": 5}})", "0905"},
        // The host fills its 16 bytes without a NUL when it is that long.
        {R"({"switch_server": {"host": "127.0.0.1", "port": 4660, "token": "tok",
             "role_selection": 1}})",
         "0a" + HexText("127.0.0.1", 16) + "3412" + HexText("tok", 54) + "01"},
        {R"({"switch_server": {"host": "abcdefghijklmnopq", "port": 1}})",
         "0a" + ToHex(std::string("abcdefghijklmnop")) + "0100" + Zeros(54) + "00"},
        {R"({"map_timer": {"first": 4294967295, "second": 2}})", "0cffffffff02000000"},
        {R"({"delayed_action": {"op": 2, "value": 16}})", "0e021000000000"},
        {R"({"score_rank": {"rank": 3, "percent": 40}})", "0f0328"},
        {R"({"score_percent": {"percent": 99}})", "1063"},
        {R"({"attr": {"type": 19, "value": -7}})", "13" "13" "f9ffffff"},
        {R"({"start_game": {}})", "18"},
        {R"({"player": {"id": 13, "hex": ""}})", "0d"},
        {R"({"player": {"id": 5, "hex": "0102"}})", "050102"},
    };
    // The descriptions span several source lines inside the raw strings, but the tool takes one
    // description per input line, so their line breaks are dropped; the spaces after them stay,
    // which JSON allows.
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        std::string oneLine;
        for (char ch : std::string(c.json))
            if (ch != '\n')
                oneLine += ch;
        lines.push_back(oneLine);
    }
    // Answers are paired with cases by index, so the count must match first; a missing answer
    // would shift every later comparison.
    std::vector<std::string> got = RunWire("encode-server", lines);
    ASSERT_EQ(lines.size(), got.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(cases[i].hex, got[i]) << lines[i];
}

// The four descriptions fail in different ways: a field base_data does not take, a login_result
// with no fields, an unknown message name, and two messages in one object.
TEST(GameWireLoginMessages, BadMessageDescriptionsAreRefused)
{
    std::vector<std::string> got = RunWire(
        "encode-server", {R"({"base_data": {"gold": 1}})", R"({"login_result": {}})", R"({"nothing": {}})",
                          R"({"kicked": {"reason": 1}, "exp": {"exp": 1}})"});
    ASSERT_EQ(4u, got.size());
    // rfind("bad ", 0) returns 0 only when the line starts with "bad ", so every answer must be a
    // refusal and not an encoding.
    for (const std::string& line : got)
        EXPECT_EQ(0u, line.rfind("bad ", 0)) << line;
}

TEST(GameWireLoginMessages, ServerMessagesAreDescribed)
{
    // describe-server reads hex bodies back into text; most inputs reuse layouts from the builder
    // test.
    std::vector<std::string> got = RunWire(
        "describe-server",
        {"030113100e0000", "030205000000", "030001000003" + Zeros(4), "0905",
         "0a" + HexText("127.0.0.1", 16) + "3412" + HexText("tok", 54) + "01", "0a00", "18"});
    // The third body claims three records and holds none, so it is described as cut short and not
    // read past its end. "0a00" is a switch-server of 2 bytes where 1 + 16 + 2 + 54 + 1 = 74 are
    // expected.
    std::vector<std::string> want = {
        "login-reply result 19 param=3600",
        "login-reply queue 5",
        "login-reply role-list create=1 total=0 page=0 count=3 server=0 (cut short)",
        "kicked 5",
        "switch-server host=\"127.0.0.1\" port=4660 token=\"tok\" role-selection=1",
        "switch-server bad 2 bytes (expected 74)",
        "start-game",
    };
    EXPECT_EQ(want, got);
}

// ---------------------------------------------------------------------------
// What a record shows of the client's login messages

// A login request written out field by field.
std::string LoginRequest(const std::string& account, const std::string& token)
{
    // The buffer starts zeroed, so every field not set below reads as zero or an empty text. Byte
    // 0 is 2 and byte 1 stays 0; the role requests below share the first byte 2 and carry 01 to 05
    // in byte 1.
    std::string m(482, '\0');
    m[0] = 2;
    // The account starts at byte 2; the next field starts at 34.
    std::memcpy(&m[2], account.data(), account.size());
    // Little-endian: 0x07 + 0x02 * 256.
    m[34] = 0x07;   // 519
    m[35] = 0x02;
    // The describe test expects bytes 38 up to 293 to be hidden.
    std::memset(&m[38], 'P', 40);   // stands for the password block
    // The four version bytes sit four bytes apart and are described as version=1.2.3.4.
    m[294] = 1;
    m[298] = 2;
    m[302] = 3;
    m[306] = 4;
    std::memset(&m[310], 'F', 32);  // the fingerprint
    std::memset(&m[343], 0xAB, 6);  // the hardware address
    // Byte 349 is the start mode, the first byte shown after the second hidden range.
    m[349] = 1;
    // The switch token starts at byte 432.
    std::memcpy(&m[432], token.data(), token.size());
    return m;
}

TEST(GameWireLoginMessages, RecordsNeverShowThePasswordOrTheMachine)
{
    std::string login = LoginRequest("tester", "tok");
    // A delete-role request of 275 bytes: 2 and 2 in bytes 0 and 1, the role name from byte 2, and
    // from byte 19 a password the record must hide.
    std::string del(275, '\0');
    del[0] = 2;
    del[1] = 2;
    std::memcpy(&del[2], "Hero", 4);
    std::memcpy(&del[19], "secret-pw", 9);
    std::vector<std::string> got = RunWire(
        "describe-client",
        {ToHex(login), ToHex(del), ToHex(login.substr(0, 100)),
         "0201" "01" "00" "02" "03" "01" + HexText("Hero", 17), "0203" + HexText("Hero", 17), "020402",
         "0205" + HexText("Old", 17) + HexText("New", 17), "0203" + HexText("Hero", 10)});
    ASSERT_EQ(8u, got.size());

    const std::string loginHex = ToHex(login);
    // Offsets are doubled in hex. substr(0, 76) is bytes 0-37, substr(588, 32) is bytes 294-309
    // (the versions), and substr(698) is byte 349 to the end; the two hidden ranges stand for
    // everything between.
    EXPECT_EQ(loginHex.substr(0, 76) + "[hidden 38-294]" + loginHex.substr(588, 32) + "[hidden 310-349]" +
                  loginHex.substr(698) +
                  " | login request account=\"tester\" protocol=519 version=1.2.3.4 start-mode=1"
                  " switch-token=\"tok\" password block present",
              got[0]);
    // The filler bytes would show as repeated pairs: 'P' as 50, 'F' as 46 and 0xAB as ab.
    EXPECT_EQ(std::string::npos, got[0].find("5050"));     // password bytes
    EXPECT_EQ(std::string::npos, got[0].find("4646"));     // fingerprint
    EXPECT_EQ(std::string::npos, got[0].find("abab"));     // hardware address
    EXPECT_EQ(ToHex(del.substr(0, 19)) + "[hidden 19-275] | login delete-role name=\"Hero\" password present",
              got[1]);
    EXPECT_EQ(std::string::npos, got[1].find(ToHex(std::string("secret"))));
    // A cut-short request still hides what it holds of the block.
    EXPECT_EQ(ToHex(login.substr(0, 38)) + "[hidden 38-100] | login bad login request of 100 bytes (expected 482)",
              got[2]);
    // The create-role body is 1-byte profession, sex, hair, color and face, then a 17-byte name.
    EXPECT_NE(std::string::npos,
              got[3].find("| login create-role prof=1 sex=0 hair=2 color=3 face=1 name=\"Hero\""));
    EXPECT_NE(std::string::npos, got[4].find("| login select-role name=\"Hero\""));
    EXPECT_NE(std::string::npos, got[5].find("| login role-page 2"));
    EXPECT_NE(std::string::npos, got[6].find("| login rename-role name=\"Old\" new=\"New\""));
    // Its name field has 10 bytes: 2 + 10 = 12, where 2 + 17 = 19 are expected.
    EXPECT_NE(std::string::npos, got[7].find("| login bad select-role of 12 bytes (expected 19)"));
}

// ---------------------------------------------------------------------------
// The scripted server's login steps, driven through the client's network
// layer.

struct ReleaseClient {
    // SClient is given back through its Release method, not deleted, so the unique_ptr needs this
    // deleter.
    void operator()(SClient* c) const { c->Release(); }
};

class ServerLogin : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_client.reset(new SClient());
        // Init answers 1 on success; an ASSERT failure in SetUp skips the test body.
        ASSERT_EQ(1, m_client->Init(kNetSendRingBytes, kNetRecvRingBytes, kNetMaxMessageBytes, kNetSlotCount));
    }

    IConnection* Connect(int port)
    {
        IConnection* c = m_client->Connect("127.0.0.1", static_cast<uint16_t>(port), 0);
        // Connect can return before the link is up. If IsConnected stays 0 for WaitUntil's default
        // of 5000 ms, nullptr comes back and the caller's ASSERT_NE stops the test.
        if (c != nullptr && !WaitUntil([&] { return c->IsConnected() != 0; }))
            return nullptr;
        return c;
    }

    static bool Send(IConnection* c, const std::string& body)
    {
        // The client's Send answers nonzero when it takes the body.
        return c->Send(body.data(), static_cast<uint32_t>(body.size())) != 0;
    }

    // The next frame's body as hex, or "timeout".
    static std::string Receive(IConnection* c)
    {
        std::string out = "timeout";
        // Receive is polled each millisecond: a null body means no frame yet, and the first frame
        // ends the wait. If none comes within 5000 ms, "timeout" stays in out and shows up in the
        // failing comparison.
        WaitUntil([&] {
            uint32_t n = 0;
            uint8_t* body = c->Receive(&n);
            if (body == nullptr)
                return false;
            out = ToHex(body, n);
            return true;
        });
        return out;
    }

    std::unique_ptr<SClient, ReleaseClient> m_client;
};

TEST_F(ServerLogin, EachConnectionRunsItsOwnScriptAndTheLastOneRepeats)
{
    // The first connection's script takes a login, answers with a kick, and waits for the client
    // to close; the second checks the account and token and sends a switch.
    GamePeer server(R"({"timeout": 5, "connections": [
        {"steps": [{"expect": {"login": true}}, {"send": [{"kicked": {"reason": 5}}]}, {"wait_close": true}]},
        {"steps": [{"expect": {"login": true}}, {"check_login": {"account": "tester", "switch_token": "tok"}},
                   {"send": [{"switch_server": {"host": "127.0.0.1", "port": "self", "token": "t2"}}]},
                   {"wait_close": true}]}]})");
    ASSERT_TRUE(server.ok()) << server.error();

    IConnection* first = Connect(server.port());
    ASSERT_NE(nullptr, first);
    // The first script only expects a login and checks none of its fields, so the empty token
    // passes and the kick with reason 5 comes back as "0905".
    ASSERT_TRUE(Send(first, LoginRequest("tester", "")));
    EXPECT_EQ("0905", Receive(first));
    // Closing the connection lets the wait_close step end, which is what writes "c0 done".
    first->Close();
    EXPECT_TRUE(server.WaitRecord("c0 done"));

    // The second and third connections run the last script; a switch to
    // "self" names the server's own port.
    for (const char* tag : {"c1", "c2"}) {
        IConnection* again = Connect(server.port());
        ASSERT_NE(nullptr, again);
        ASSERT_TRUE(Send(again, LoginRequest("tester", "tok")));
        // The port goes low byte first, as 4660 gives "3412" in the builder test.
        std::string port = ToHex(std::string{static_cast<char>(server.port() & 0xFF),
                                             static_cast<char>(server.port() >> 8)});
        // The token "t2" is padded to 54 bytes, and the role selection left out of the script is
        // written as "00".
        EXPECT_EQ("0a" + HexText("127.0.0.1", 16) + port + HexText("t2", 54) + "00", Receive(again));
        again->Close();
        // Connections are tagged c0, c1, c2 in the record in the order they arrive.
        EXPECT_TRUE(server.WaitRecord(std::string(tag) + " done")) << server.Record();
        EXPECT_NE(std::string::npos, server.Record().find(std::string(tag) + " login ok"));
    }
}

// An expect with a time floor takes a frame only when it came at least that
// long after the frame the expect before it matched; the record shows the
// time it took. Both frames here are sent at once: no floor of ten minutes
// is met, a floor of 0 always is.
TEST_F(ServerLogin, AnExpectWithATimeFloorRefusesAFrameThatCameTooSoon)
{
    struct Case {
        int floorMs;
        const char* record;
    } cases[] = {
        {600000, R"(c0 fail {"id": 241} came after )"},
        {0, R"(c0 took )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floorMs);
        // The floor sits on the second expect. Ids 240 and 241 are the one-byte frames f0 and f1
        // sent below.
        GamePeer server(R"({"timeout": 5, "steps": [{"expect": {"id": 240}}, {"expect": {"id": 241}, "after_ms": )" +
                        std::to_string(c.floorMs) + R"(}, {"note": "both taken"}]})");
        ASSERT_TRUE(server.ok()) << server.error();
        IConnection* cnn = Connect(server.port());
        ASSERT_NE(nullptr, cnn);
        // The two frames are sent back to back, so the second comes far sooner than 600000 ms
        // after the first.
        ASSERT_TRUE(Send(cnn, std::string(1, '\xf0')));
        ASSERT_TRUE(Send(cnn, std::string(1, '\xf1')));
        ASSERT_TRUE(server.WaitRecord(c.record)) << server.Record();
        const std::string record = server.Record();
        if (c.floorMs > 0) {
            // The failing expect records how long the frame took and the floor it missed, and the
            // note step after it never runs.
            EXPECT_NE(record.find("ms, before 600000 ms"), std::string::npos) << record;
            EXPECT_EQ(record.find("both taken"), std::string::npos) << record;
        } else {
            // With a floor of 0 the time is recorded with "(at least 0)", and the script goes on
            // to its note.
            EXPECT_NE(record.find(R"( ms for {"id": 241} (at least 0))"), std::string::npos) << record;
            EXPECT_TRUE(server.WaitRecord("c0 both taken")) << record;
        }
        // The connection is closed before the server goes out of scope at the end of the
        // iteration.
        cnn->Close();
    }
}

TEST_F(ServerLogin, MismatchesAreRecordedAndEndTheScript)
{
    struct Case {
        const char* check;
        std::string account, token;
        const char* record;
    } cases[] = {
        {R"({"account": "tester"})", "tester", "", "login ok"},
        {R"({"account": "tester"})", "Tester", "", "login mismatch: account \"Tester\""},
        {R"({"account": "a", "switch_token": "x", "start_mode": 0, "versions": [1, 2, 3, 4]})", "b", "y",
         "login mismatch: account \"b\", switch-token \"y\", start-mode 1"},
    };
    for (const Case& c : cases) {
        // The send step comes after check_login, so start_game ("18") reaches the client only when
        // the check passes.
        GamePeer server(std::string(R"({"timeout": 5, "steps": [{"expect": {"login": true}}, {"check_login": )") +
                        c.check + R"(}, {"send": [{"start_game": {}}]}]})");
        ASSERT_TRUE(server.ok()) << server.error();
        IConnection* cnn = Connect(server.port());
        ASSERT_NE(nullptr, cnn);
        ASSERT_TRUE(Send(cnn, LoginRequest(c.account, c.token)));
        EXPECT_TRUE(server.WaitRecord(std::string("c0 ") + c.record)) << c.check << "\n" << server.Record();
        if (std::string(c.record) == "login ok") {
            EXPECT_EQ("18", Receive(cnn));
        } else {
            // The step fails: the server closes without sending the rest.
            EXPECT_TRUE(server.WaitRecord("c0 fail login mismatch"));
            // The client must see the server's close, within WaitUntil's 5000 ms.
            EXPECT_TRUE(WaitUntil([&] { return cnn->IsConnected() == 0; }));
        }
        cnn->Close();
    }
}

// The password is recovered from the block with the key, and with
// "encoder" the whole request is compared with the independent encoder's.
TEST_F(ServerLogin, PasswordAndWholeRequestAreCheckedWithoutBeingRecorded)
{
    const std::string fields =
        R"({"account": "tester", "password": "Open Sesame 42", "key_hex": "5a6b2e9107c43df816a24f880be57239",
            "versions": [1, 2, 3, 4], "start_mode_byte": 1, "extra_value": 9, "mac": [1, 2, 3, 4, 5, 6]})";
    // login_codec.py builds a full login request with its password block made from the password
    // and key_hex.
    zktest::CommandResult encoded = zktest::RunTool("login_codec.py", {"login-request"}, fields);
    ASSERT_EQ(0, encoded.exitCode);
    // Only the first 964 hex digits are taken, that is 482 bytes, the size of a login request.
    const std::string request = FromHex(encoded.out.substr(0, 964));
    ASSERT_EQ(482u, request.size());

    // With "encoder", a difference is reported at the first byte that differs. A last
    // hardware-address byte of 7 instead of 6 differs at 343 + 5 = 348, and an extra value of 8
    // instead of 9 differs at byte 390.
    struct Case {
        const char* check;
        const char* record;
    } cases[] = {
        {R"({"account": "tester", "password": "Open Sesame 42"})", "login ok"},
        {R"({"account": "tester", "password": "Open Sesame 43"})", "login mismatch: password"},
        // Another key does not give the password back.
        {R"({"account": "tester", "password": "Open Sesame 42", "key_hex": "00112233445566778899aabbccddeeff"})",
         "login mismatch: password"},
        {R"({"account": "tester", "password": "Open Sesame 42", "mode": "base64"})", "login mismatch: password"},
        {R"({"account": "tester", "password": "Open Sesame 42",
             "encoder": {"versions": [1, 2, 3, 4], "start_mode_byte": 1, "extra_value": 9}})",
         "login ok"},
        {R"({"account": "tester", "password": "Open Sesame 42",
             "encoder": {"versions": [1, 2, 3, 4], "start_mode_byte": 1, "extra_value": 8}})",
         "login mismatch: bytes differ from 390 (extra value)"},
        // The password block is compared byte for byte too.
        {R"({"account": "tester", "password": "Open Sesame 4",
             "encoder": {"versions": [1, 2, 3, 4], "start_mode_byte": 1, "extra_value": 9}})",
         "login mismatch: password, bytes differ from 38 (password block)"},
        {R"({"account": "tester", "password": "Open Sesame 42",
             "encoder": {"versions": [1, 2, 3, 4], "start_mode_byte": 1, "extra_value": 9, "mac": [1, 2, 3, 4, 5, 7]}})",
         "login mismatch: bytes differ from 348 (hardware address)"},
    };
    for (const Case& c : cases) {
        // Each check is put on one line, as the builder descriptions are.
        std::string check;
        for (char ch : std::string(c.check))
            if (ch != '\n')
                check += ch;
        GamePeer server(R"({"timeout": 5, "steps": [{"expect": {"login": true}}, {"check_login": )" + check +
                        "}]}");
        ASSERT_TRUE(server.ok()) << server.error();
        IConnection* cnn = Connect(server.port());
        ASSERT_NE(nullptr, cnn);
        ASSERT_TRUE(Send(cnn, request));
        // The "\n" makes the expected text end the record line, so "login mismatch: password"
        // cannot match the longer "login mismatch: password, bytes differ from 38" line.
        EXPECT_TRUE(server.WaitRecord(std::string("c0 ") + c.record + "\n")) << check << "\n" << server.Record();
        const std::string record = server.Record();
        // Neither the password text nor the hex of the first 64 bytes of the password block (from
        // byte 38) may appear anywhere in the record.
        EXPECT_EQ(std::string::npos, record.find("Sesame")) << check;
        EXPECT_EQ(std::string::npos, record.find(ToHex(request.substr(38, 64)))) << check;
        cnn->Close();
    }
}

TEST_F(ServerLogin, RoleRequestsAreMatchedBySubMessage)
{
    // role_request 3 matches the role request whose second byte is 03, the select-role request.
    GamePeer server(R"({"timeout": 5, "steps": [
        {"expect": {"role_request": 3}},
        {"send": [{"enter_game": {"role_id": 9, "name": "Hero"}}, {"start_game": {}}]}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    IConnection* cnn = Connect(server.port());
    ASSERT_NE(nullptr, cnn);
    // A page request is not a select request.
    ASSERT_TRUE(Send(cnn, FromHex("020401")));
    // The script lets the page request go by and answers only after this select request.
    ASSERT_TRUE(Send(cnn, FromHex("0203" + HexText("Hero", 17))));
    std::string enter = Receive(cnn);
    // 218 hex digits are 109 bytes, the size of the builder's enter_game: 1 + 4 + 2 + 48 + 17 + 32
    // + 1 + 4.
    EXPECT_EQ(218u, enter.size());
    EXPECT_EQ("18", Receive(cnn));
    EXPECT_TRUE(server.WaitRecord("c0 done"));
    const std::vector<std::string> seen = server.Received();
    // Received keeps the text after " | " on each recv line, in the order the frames came.
    EXPECT_EQ((std::vector<std::string>{"login role-page 1", "login select-role name=\"Hero\""}), seen);
    cnn->Close();
}

} // namespace
