/*
 * Checks the login, password-block, fingerprint, start-mode and role request builders against a
 * separate Python encoder, run as a subprocess, by comparing hex dumps byte for byte. Each
 * LoginCase owns the strings that the builder's field struct points into. Build copies a case into
 * SLoginRequestFields and fills a buffer pre-set to 0xCD. LoginJson renders the same case as the
 * tool's JSON input. The fixture installs kKey as the AES key in SetUp before any build, and the
 * same key goes to the tool as key_hex, so both sides encrypt alike.
 */
#include "login/login_request.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "login/aes_ecb.h"
#include "tests/support/fakes/call_log.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/support/test_support.h"

// The login and role requests compared byte for byte with the independent
// encoder tools/login_codec.py, which is written from the message layouts.
namespace {

// The 128-bit key given to set_aes_key_128 in SetUp and sent to the tool as key_hex, so the client
// and the tool use the same key.
const unsigned char kKey[16] = {0x6d, 0x02, 0xb7, 0x19, 0xee, 0x40, 0x83, 0x5c,
                                0x21, 0x9a, 0x0f, 0xd4, 0x77, 0x38, 0xc6, 0x15};

// A JSON string of Latin-1 text (every byte one character).
std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Renders n bytes as a JSON array of decimals; for example {0x00, 0x1a} gives "[0,26]".
std::string JsonInts(const uint8_t* v, size_t n)
{
    std::string out = "[";
    for (size_t i = 0; i < n; ++i)
        out += (i ? "," : "") + std::to_string(v[i]);
    return out + "]";
}

std::string Lower(std::string s)
{
    // The byte goes through unsigned char first, because passing a negative char to tolower is
    // undefined.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// `length` characters of a password with a space and a Latin-1 letter in it.
std::string Password(size_t length)
{
    // The pattern is ten bytes long, so Password(12) gives "Pa5s w\xe9rd!Pa", and Password(0)
    // gives an empty string.
    const std::string pattern = "Pa5s w\xe9rd!";
    std::string out;
    for (size_t i = 0; i < length; ++i)
        out += pattern[i % pattern.size()];
    return out;
}

// Sends json to the tool's stdin, with command as its only argument, and returns its output
// without the line end. A nonzero exit is recorded as a failure, with the JSON attached, but the
// output is still returned.
std::string CodecHex(const char* command, const std::string& json)
{
    zktest::CommandResult r = zktest::RunTool("login_codec.py", {command}, json);
    EXPECT_EQ(r.exitCode, 0) << json;
    // Both \n and \r are stripped, so a CRLF line end from the tool also compares equal to ToHex.
    while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r'))
        r.out.pop_back();
    return r.out;
}

// One login request: the values the test gives, kept alive for the
// builder's pointers.
struct LoginCase {
    std::string what;
    std::string account = "player";
    std::string password = "secret";
    int32_t loginType = 0;        // 1 plain password, 2 the login-type flag
    // With loginType 0, mode 0 gives the AES form and mode 1 the base64 form, as the encodings
    // table in PasswordEncodingsAtTheirLimits uses them.
    int32_t pwdEncodeMode = 0;
    int32_t versions[4] = {1, 2, 3, 4};
    uint8_t mac[6] = {};
    // When false, Build passes a null fingerprint and LoginJson sends "facts":null.
    bool withFacts = false;
    SLoginMachineFacts facts;
    uint8_t startModeByte = 0;
    std::string extraText1, extraText2, extraText3, switchToken;
    int32_t extraValue = 0;
    int32_t extraByte = 0;
    int32_t svrAd = 0;
};

std::string FactsJson(const SLoginMachineFacts& f)
{
    // strnlen bounds each read to the field's size, so a field filled with no NUL of its own is
    // still read correctly.
    const auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
    return "{\"device\":" + JsonText(text(f.deviceText, sizeof f.deviceText)) +
           ",\"device_a\":" + std::to_string(f.deviceA) + ",\"device_b\":" + std::to_string(f.deviceB) +
           ",\"cpu_brand\":" + JsonText(text(f.cpuBrand, sizeof f.cpuBrand)) +
           ",\"cpu_family\":" + std::to_string(f.cpuFamily) + ",\"cpu_stepping\":" + std::to_string(f.cpuStepping) +
           ",\"mac\":" + JsonInts(f.mac, 6) + ",\"memory_kb\":" + std::to_string(f.memoryKb) +
           ",\"disk\":" + JsonText(text(f.disk, sizeof f.disk)) + "}";
}

// The tool gets login_type and pwd_encode_mode as plain numbers, while Build splits loginType into
// two booleans.
std::string LoginJson(const LoginCase& c)
{
    return "{\"account\":" + JsonText(c.account) + ",\"password\":" + JsonText(c.password) +
           ",\"login_type\":" + std::to_string(c.loginType) + ",\"pwd_encode_mode\":" +
           std::to_string(c.pwdEncodeMode) + ",\"key_hex\":\"" + zktest::ToHex(kKey, 16) + "\",\"versions\":[" +
           std::to_string(c.versions[0]) + "," + std::to_string(c.versions[1]) + "," +
           std::to_string(c.versions[2]) + "," + std::to_string(c.versions[3]) + "],\"mac\":" +
           JsonInts(c.mac, 6) + ",\"facts\":" + (c.withFacts ? FactsJson(c.facts) : "null") +
           ",\"start_mode_byte\":" + std::to_string(c.startModeByte) + ",\"extra_text1\":" +
           JsonText(c.extraText1) + ",\"extra_text2\":" + JsonText(c.extraText2) + ",\"extra_value\":" +
           std::to_string(c.extraValue) + ",\"extra_text3\":" + JsonText(c.extraText3) +
           ",\"extra_byte\":" + std::to_string(c.extraByte) + ",\"svr_ad\":" + std::to_string(c.svrAd) +
           ",\"switch_token\":" + JsonText(c.switchToken) + "}";
}

// The field struct holds pointers into c's strings and facts, so c must stay alive until
// SBuildLoginRequest returns; here that is until the end of this call.
std::vector<uint8_t> Build(const LoginCase& c)
{
    SLoginRequestFields f;
    f.account = c.account.c_str();
    f.password = c.password.c_str();
    // loginType 1 sets only plainPassword, 2 sets only loginTypeFlag, and 0 sets neither.
    f.plainPassword = c.loginType == 1;
    f.pwdEncodeMode = c.pwdEncodeMode;
    f.loginTypeFlag = c.loginType == 2;
    std::memcpy(f.versions, c.versions, sizeof f.versions);
    std::memcpy(f.mac, c.mac, 6);
    f.fingerprint = c.withFacts ? &c.facts : nullptr;
    f.startModeByte = c.startModeByte;
    f.extraText1 = c.extraText1.c_str();
    f.extraText2 = c.extraText2.c_str();
    f.extraValue = c.extraValue;
    f.extraText3 = c.extraText3.c_str();
    f.extraByte = c.extraByte;
    f.svrAd = c.svrAd;
    f.switchToken = c.switchToken.c_str();
    // Pre-filled with 0xCD, so a byte the builder leaves unwritten shows in the hex comparison
    // instead of reading as zero.
    std::vector<uint8_t> out(kLoginRequestBytes, 0xCD);
    SBuildLoginRequest(f, out.data());
    return out;
}

// Fixed values, so the fingerprint text in IsTheMd5OfTheFactsText can be written out by hand.
SLoginMachineFacts SampleFacts()
{
    SLoginMachineFacts f;
    std::snprintf(f.deviceText, sizeof f.deviceText, "Sample Graphics Adapter 9000");
    f.deviceA = 4318;
    // 0xFFFFFFFF appears as 4294967295 in the fingerprint text, so the field is formatted as
    // unsigned.
    f.deviceB = 0xFFFFFFFFu;
    std::snprintf(f.cpuBrand, sizeof f.cpuBrand, "Sample CPU @ 3.20GHz");
    f.cpuFamily = 6;
    f.cpuStepping = 10;
    const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xff};
    std::memcpy(f.mac, mac, 6);
    f.memoryKb = 16318412;
    std::snprintf(f.disk, sizeof f.disk, "SAMPLE SSD 512GB_1.0");
    return f;
}

class LoginRequest : public ::testing::Test {
protected:
    // The ASSERT ends the test before any build if installing the key does not return 1.
    void SetUp() override { ASSERT_EQ(set_aes_key_128(kKey), 1); }

    // Builds the case, checks its 482-byte size, compares the hex with the tool's, and checks the
    // password block's last byte. The block starts at offset 38 and is 256 bytes long, so 38 + 255
    // = 293 must be zero.
    void ExpectGolden(const LoginCase& c)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> built = Build(c);
        ASSERT_EQ(built.size(), 482u);
        EXPECT_EQ(zktest::ToHex(built.data(), built.size()), CodecHex("login-request", LoginJson(c)));
        EXPECT_EQ(built[38 + 255], 0) << "the password block ends in a NUL";
    }
};

TEST_F(LoginRequest, AccountsAreSentAsGivenAndCutTo31)
{
    // The accounts are 13, 31, 32 and 40 characters long, so the last two test the cut to 31.
    for (const std::string& account : std::vector<std::string>{"MixedCaseName", std::string(31, 'a'), std::string(32, 'b'),
                                      "C" + std::string(39, 'c')}) {
        LoginCase c;
        // The login module lower-cases the account before it builds.
        c.account = Lower(account);
        // The label uses the length before lower-casing, which is the same as after.
        c.what = "account of " + std::to_string(account.size());
        // Each account is checked with both the AES (0) and the base64 (1) password form.
        for (int32_t mode : {0, 1}) {
            c.pwdEncodeMode = mode;
            ExpectGolden(c);
        }
    }
}

// Every encoding around the lengths where the AES form reaches 128 hex
// digits (48, 64), runs out of its ciphertext buffer (128) and where a form
// no longer fits the 256-byte block.
TEST_F(LoginRequest, PasswordEncodingsAtTheirLimits)
{
    struct Encoding {
        const char* name;
        int32_t loginType;
        int32_t mode;
    };
    // plain is loginType 1; base64 and aes are loginType 0 with encode mode 1 and 0.
    const Encoding encodings[] = {{"plain", 1, 0}, {"base64", 0, 1}, {"aes", 0, 0}};
    for (const Encoding& e : encodings) {
        // 0 is the empty password. 256 cannot fit the 256-byte block together with the NUL that
        // ExpectGolden checks.
        for (size_t length : {0u, 47u, 48u, 63u, 64u, 127u, 128u, 256u}) {
            LoginCase c;
            c.what = std::string(e.name) + " " + std::to_string(length);
            c.loginType = e.loginType;
            c.pwdEncodeMode = e.mode;
            c.password = Password(length);
            ExpectGolden(c);
        }
    }
}

TEST_F(LoginRequest, EveryFieldAtItsOffset)
{
    LoginCase c;
    c.what = "all fields";
    c.loginType = 2;
    c.versions[0] = 7;
    // A negative value and 65536, which needs 17 bits, make sign and width errors show in the hex.
    c.versions[1] = -1;
    c.versions[2] = 65536;
    c.versions[3] = 2026;
    const uint8_t mac[6] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
    std::memcpy(c.mac, mac, 6);
    c.startModeByte = 2;
    c.extraText1 = std::string(40, 'x');
    c.extraText2 = "abcdef";   // six characters: five are kept
    c.extraText3 = "th\xeerd";
    c.extraValue = -123456;
    // Only the low byte, 0xFE, reaches the request, as the check at offset 427 shows.
    c.extraByte = 0x1FE;
    c.svrAd = 77;
    c.switchToken = std::string(60, 't');
    ExpectGolden(c);
    // And a few values read straight from the bytes.
    const std::vector<uint8_t> b = Build(c);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 0);
    // Read as a NUL-terminated string, so the byte after "abcde" must be zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[384])), "abcde");
    EXPECT_EQ(b[350], 1);
    EXPECT_EQ(b[427], 0xFE);
    // The request's last byte, at 481, is zero.
    EXPECT_EQ(b[481], 0);
}

TEST_F(LoginRequest, FingerprintFromTheFactsOrZero)
{
    LoginCase c;
    c.what = "no facts (no graphics object)";
    ExpectGolden(c);
    const std::vector<uint8_t> none = Build(c);
    // Without facts, the 33 bytes at 310 through 342 are all zero, which is 66 hex zeros.
    EXPECT_EQ(zktest::ToHex(&none[310], 33), std::string(66, '0'));

    c.what = "facts";
    c.withFacts = true;
    c.facts = SampleFacts();
    ExpectGolden(c);

    // Text fields filled to the brim (no NUL of their own) are read within
    // their size.
    c.what = "full fields";
    // memset leaves no NUL in the three text fields, so the builder must keep its reads within
    // each field.
    std::memset(c.facts.cpuBrand, 'B', sizeof c.facts.cpuBrand);
    std::memset(c.facts.deviceText, 'D', sizeof c.facts.deviceText);
    std::memset(c.facts.disk, 'K', sizeof c.facts.disk);
    ExpectGolden(c);
}

// The fingerprint text written out by hand, hashed by Python's md5.
TEST(LoginFingerprint, IsTheMd5OfTheFactsText)
{
    const SLoginMachineFacts facts = SampleFacts();
    char out[33];
    // Pre-filled with 'z', so any byte SBuildFingerprint does not write would show.
    std::memset(out, 'z', sizeof out);
    SBuildFingerprint(facts, out);
    // The facts joined with underscores, with the MAC as upper-case hyphen-separated hex and
    // deviceB as an unsigned decimal.
    const std::string text =
        "Sample Graphics Adapter 9000_4318_4294967295_Sample CPU @ 3.20GHz_6_10_0_00-1A-2B-C3-D4-FF_16318412_"
        "SAMPLE SSD 512GB_1.0";
    // Python prints the upper-case hex digest and a newline, hence the "\n" added at the
    // comparison below.
    zktest::CommandResult r = zktest::RunCommand(
        {zktest::PythonPath(), "-c",
         "import hashlib, sys; print(hashlib.md5(sys.stdin.buffer.read()).hexdigest().upper())"},
        text);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(std::string(out, 32) + "\n", r.out);
    // The 33rd byte ends the digest as a C string.
    EXPECT_EQ(out[32], '\0');
}

// The start-mode byte looks for "./fullres.ini" in the working folder: any
// entry of that name, or a query that fails for another reason than a
// missing name, gives 0.
TEST(LoginStartMode, FullResourceMarkerGivesZero)
{
    struct Case {
        const char* what;
        void (*make)(const zktest::TempDir& dir);
        bool marked;
    };
    // The dangling link reads as missing, so the lookup follows links. The link loop's query fails
    // for another reason, so it counts as marked. A differently cased name does not count.
    const Case cases[] = {
        {"nothing", [](const zktest::TempDir&) {}, false},
        {"a file", [](const zktest::TempDir& d) { zktest::WriteFile(d / "fullres.ini", ""); }, true},
        {"a folder", [](const zktest::TempDir& d) { ASSERT_EQ(mkdir((d / "fullres.ini").c_str(), 0700), 0); },
         true},
        {"a dangling link",
         [](const zktest::TempDir& d) { ASSERT_EQ(symlink("missing.ini", (d / "fullres.ini").c_str()), 0); }, false},
        {"a link loop (the query fails)",
         [](const zktest::TempDir& d) { ASSERT_EQ(symlink("fullres.ini", (d / "fullres.ini").c_str()), 0); },
         true},
        {"another case", [](const zktest::TempDir& d) { zktest::WriteFile(d / "FullRes.ini", ""); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder, so no entry is left over from an earlier case.
        zktest::TempDir dir;
        c.make(dir);
        // The lookup is relative to the working folder, so the folder has to be the current one
        // while SLoginStartModeByte runs.
        zktest::ScopedCwd cwd(dir.path());
        for (int32_t mode : {0, 1, 2}) {
            // Unmarked, the mode passes through unchanged (0, 1, 2 give 0, 1, 2); marked, every
            // mode gives 0.
            EXPECT_EQ(SLoginStartModeByte(mode), c.marked ? 0 : mode);
        }
    }
}

TEST_F(LoginRequest, StartModeByteWithAndWithoutTheMarker)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    LoginCase c;
    c.what = "web start, no marker";
    c.startModeByte = SLoginStartModeByte(2);
    EXPECT_EQ(c.startModeByte, 2);
    ExpectGolden(c);
    // The same folder gains the marker between the two calls, so the byte is looked up on each
    // call rather than kept from the first.
    zktest::WriteFile(dir / "fullres.ini", "");
    c.what = "web start, marker";
    c.startModeByte = SLoginStartModeByte(2);
    EXPECT_EQ(c.startModeByte, 0);
    ExpectGolden(c);
}

// The game server's side: the encoder's decoder gets the password back
// from the blocks the client builds.
TEST_F(LoginRequest, TheServerRecoversThePassword)
{
    struct Case {
        const char* mode;
        int32_t plain;
        int32_t encodeMode;
        size_t length;
    };
    // The last case sets encode mode 1 with plain on and is decoded as plain, so the plain form
    // takes precedence; 255 characters plus the NUL fill the whole block.
    const Case cases[] = {{"aes", 0, 0, 1}, {"aes", 0, 0, 16}, {"aes", 0, 0, 63}, {"base64", 0, 1, 20},
                          {"base64", 0, 1, 150}, {"plain", 1, 0, 30}, {"plain", 1, 1, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.length));
        const std::string password = Password(c.length);
        uint8_t block[256];
        // The account "player" is also given to the tool at the decrypt step.
        SBuildPasswordBlock("player", password.c_str(), c.plain, c.encodeMode, block);
        // Each block is decoded twice, once with its mode named and once with no "mode" key, so
        // the tool must also recognise the form by itself.
        for (const char* mode : {c.mode, static_cast<const char*>(nullptr)}) {
            const std::string json = "{\"block_hex\":\"" + zktest::ToHex(block, sizeof block) +
                                     "\",\"account\":\"player\",\"key_hex\":\"" + zktest::ToHex(kKey, 16) +
                                     "\"" + (mode ? std::string(",\"mode\":\"") + mode + "\"" : "") + "}";
            zktest::CommandResult r = zktest::RunTool("login_codec.py", {"decrypt-password"}, json);
            ASSERT_EQ(r.exitCode, 0);
            // The tool prints Latin-1 bytes and a line end.
            EXPECT_EQ(r.out, password + "\n");
        }
    }
}

struct RoleCase {
    std::string what;
    std::string json;
    std::vector<uint8_t> built;
    // The byte count the builder returned; the test compares it with the buffer size.
    uint32_t answered;
};

std::vector<RoleCase> RoleCases()
{
    std::vector<RoleCase> cases;
    // Fills a buffer of the request's size with 0xCD, lets build write into it, and keeps the
    // builder's return value beside the bytes.
    const auto add = [&](std::string what, std::string json, uint32_t size, auto build) {
        RoleCase c{std::move(what), std::move(json), std::vector<uint8_t>(size, 0xCD), 0};
        c.answered = build(c.built.data());
        cases.push_back(std::move(c));
    };
    const std::string longName = "ABCDEFGHIJKLMNOPQRST";   // 20: 16 are kept
    // The "sub" values 1 to 5 tell the tool which role request to encode.
    add("create", "{\"sub\":1,\"prof\":4,\"sex\":1,\"hair_style\":0,\"hair_color\":2,\"face\":5,\"name\":\"Hero\"}",
        kCreateRoleRequestBytes, [](uint8_t* o) { return SBuildCreateRoleRequest(o, 4, 1, 0, 2, 5, "Hero"); });
    add("create, long name", "{\"sub\":1,\"prof\":0,\"sex\":0,\"hair_style\":9,\"hair_color\":0,\"face\":0,\"name\":" +
            JsonText(longName) + "}",
        kCreateRoleRequestBytes,
        [&](uint8_t* o) { return SBuildCreateRoleRequest(o, 0, 0, 9, 0, 0, longName.c_str()); });
    const std::string password = Password(300);   // 255 are kept
    add("delete", "{\"sub\":2,\"name\":" + JsonText(longName) + ",\"password\":" + JsonText(password) + "}",
        kDeleteRoleRequestBytes,
        [&](uint8_t* o) { return SBuildDeleteRoleRequest(o, longName.c_str(), password.c_str()); });
    add("delete, short", "{\"sub\":2,\"name\":\"Hero\",\"password\":\"pw\"}", kDeleteRoleRequestBytes,
        [](uint8_t* o) { return SBuildDeleteRoleRequest(o, "Hero", "pw"); });
    add("select", "{\"sub\":3,\"name\":" + JsonText("H\xe9ro") + "}", kSelectRoleRequestBytes,
        [](uint8_t* o) { return SBuildSelectRoleRequest(o, "H\xe9ro"); });
    add("select, long name", "{\"sub\":3,\"name\":" + JsonText(longName) + "}", kSelectRoleRequestBytes,
        [&](uint8_t* o) { return SBuildSelectRoleRequest(o, longName.c_str()); });
    add("page", "{\"sub\":4,\"page\":2}", kRolePageRequestBytes,
        [](uint8_t* o) { return SBuildRolePageRequest(o, 2); });
    add("rename", "{\"sub\":5,\"name\":\"Old\",\"new_name\":" + JsonText(longName) + "}", kRenameRoleRequestBytes,
        [&](uint8_t* o) { return SBuildRenameRoleRequest(o, "Old", longName.c_str()); });
    return cases;
}

TEST(RoleRequests, EqualTheIndependentEncoder)
{
    for (const RoleCase& c : RoleCases()) {
        SCOPED_TRACE(c.what);
        // Each builder returns exactly its request's fixed size.
        EXPECT_EQ(c.answered, c.built.size());
        EXPECT_EQ(zktest::ToHex(c.built.data(), c.built.size()), CodecHex("role-request", c.json));
    }
}

// The scripts count hair style, hair colour and face from 0; the request
// counts them from 1.
TEST(RoleRequests, CreateChoicesAreSentPlusOne)
{
    uint8_t out[kCreateRoleRequestBytes];
    SBuildCreateRoleRequest(out, 2, 1, 0, 1, 2, "Hero");
    // After the first two bytes come profession 2 and sex 1 as given, then hair style 0, colour 1
    // and face 2 sent as 01 02 03.
    EXPECT_EQ(zktest::ToHex(out, 7), "02010201010203");
}

TEST(LoginMachineFacts, NoGraphicsObjectGivesNoFacts)
{
    SLoginMachineFacts facts;
    uint8_t mac[6] = {};
    EXPECT_FALSE(SGatherLoginMachineFacts(&facts, mac));   // no client interface: no graphics object
    EXPECT_FALSE(SGatherLoginMachineFacts(&facts, mac, nullptr));
    // A null facts pointer with no graphics object also gives false.
    EXPECT_FALSE(SGatherLoginMachineFacts(nullptr, mac, nullptr));
}

// Only the form is checked: the values are this machine's.
TEST(LoginMachineFacts, AskTheGraphicsLibraryForItsDevice)
{
    zktest::CallLog log;
    SSmtPtr<zktest::RecordingGraphic> graphic(new zktest::RecordingGraphic(log));
    graphic->deviceText = "Recording Device";
    graphic->deviceA = 12;
    graphic->deviceB = 34;
    SLoginMachineFacts facts;
    uint8_t mac[6] = {};
    // Gathering can fail on this machine for other facts, so the values are checked only on
    // success. The device query count below is checked either way.
    if (SGatherLoginMachineFacts(&facts, mac, graphic.Get())) {
        EXPECT_STREQ(facts.deviceText, "Recording Device");
        EXPECT_EQ(facts.deviceA, 12u);
        EXPECT_EQ(facts.deviceB, 34u);
        // The facts carry the same MAC as the one written to the out parameter.
        EXPECT_EQ(std::memcmp(facts.mac, mac, 6), 0);
        char fingerprint[33];
        SBuildFingerprint(facts, fingerprint);
        ASSERT_EQ(strnlen(fingerprint, 33), 32u);
        // The fingerprint is 32 upper-case hex digits.
        for (int i = 0; i < 32; ++i)
            EXPECT_TRUE(std::isdigit(fingerprint[i]) || (fingerprint[i] >= 'A' && fingerprint[i] <= 'F'));
    }
    EXPECT_EQ(log.Count("IGraphic::GetDeviceDescription"), 1u);

    // An unknown device alone makes gathering fail.
    graphic->deviceKnown = false;
    EXPECT_FALSE(SGatherLoginMachineFacts(&facts, mac, graphic.Get()));
}

} // namespace
