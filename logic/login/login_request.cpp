/*
 * Builds the requests of client login message 2: the 482-byte login request, and fixed-size
 * requests to create, delete, select, page and rename roles. Every builder zero-fills its buffer
 * through StartRequest and writes texts through PutText, so each text field ends in a NUL and
 * unused bytes stay 0. The password block takes one of three forms, chosen by the plain-password
 * flag and the encode mode, and each intermediate form of the password lives in a WipedBuffer.
 * SFindLoginFieldOverflow lets callers refuse texts that PutText would cut.
 * SGatherLoginMachineFacts collects the facts that SBuildFingerprint hashes into the request.
 */
#include "login/login_request.h"

#include <openssl/crypto.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/encoders.h"
#include "base/machine_info.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "login/aes_ecb.h"
#include "platform/graphics/graphic.h"

namespace {

// This value is byte 0 of every request built here. Byte 1 is the sub-request: 0 login, 1 create,
// 2 delete, 3 select, 4 page, 5 rename.
constexpr uint8_t kClientLoginMessage = 2;
constexpr uint32_t kProtocolVersion = 519;
constexpr uint32_t kPasswordBlockBytes = 256;

// Login request layout.
constexpr size_t kAccountAt = 2, kAccountField = 32;
// Login request layout: account at 2..33, protocol 34..37, the 256-byte password block 38..293,
// four versions 294..309, fingerprint 310..342 and MAC 343..348. Single bytes and fields follow,
// up to the 50-byte switch token that ends at byte 482.
constexpr size_t kProtocolAt = 34;
constexpr size_t kPasswordAt = 38;
constexpr size_t kVersionsAt = 294;
constexpr size_t kFingerprintAt = 310;
constexpr size_t kMacAt = 343;
constexpr size_t kStartModeAt = 349;
constexpr size_t kLoginTypeAt = 350;
constexpr size_t kExtraText1At = 351, kExtraText1Field = 33;
constexpr size_t kExtraText2At = 384, kExtraText2Field = 6;
constexpr size_t kExtraValueAt = 390;
constexpr size_t kExtraText3At = 394, kExtraText3Field = 33;
constexpr size_t kExtraByteAt = 427;
constexpr size_t kSvrAdAt = 428;
constexpr size_t kSwitchTokenAt = 432, kSwitchTokenField = 50;

// Role names travel in 17-byte fields.
constexpr size_t kRoleNameField = 17;
// The delete password field holds 255 characters and a NUL, matching DelRole's limit.
constexpr size_t kDeletePasswordField = 256;

// The AES form encrypts at most this many characters: their ciphertext
// (128 bytes) still fits the 129-byte buffer, so a longer password is never
// an encryption failure (which would send a block that ignores the password
// and print its length).
constexpr size_t kAesPasswordMax = 127;
constexpr size_t kCipherBuffer = 129;
// The hex buffer holds at most 128 digits and its NUL.
constexpr size_t kHexDigitsMax = 128;

// Copies at most field - 1 bytes of a text into a zeroed field; the last
// byte of the field stays 0.
void PutText(uint8_t* field, size_t fieldSize, const char* text)
{
    // A null text leaves the field as it is, which is zero after StartRequest. Example: "abcdef"
    // in a 4-byte field writes "abc" and a 0. fieldSize must be at least 1.
    if (text == nullptr)
        return;
    const size_t n = strnlen(text, fieldSize - 1);
    std::memcpy(field, text, n);
    field[n] = 0;
}

// A byte buffer that is wiped when it goes away: every buffer that holds
// the password or a form of it.
class WipedBuffer {
public:
    explicit WipedBuffer(size_t size) : m_bytes(size, 0) {}
    // OPENSSL_cleanse wipes the bytes before the vector releases them.
    ~WipedBuffer() { OPENSSL_cleanse(m_bytes.data(), m_bytes.size()); }
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    uint8_t* data() { return m_bytes.data(); }
    char* text() { return reinterpret_cast<char*>(m_bytes.data()); }
    size_t size() const { return m_bytes.size(); }
private:
    std::vector<uint8_t> m_bytes;
};

void BuildBase64Block(const char* account, const char* password, uint8_t out[kPasswordBlockBytes])
{
    // The block is the Base64 of "account password". Example: "ab" and "xyz" join to the 6 bytes
    // "ab xyz", which encode to 8 characters.
    const size_t accountLen = std::strlen(account);
    const size_t passwordLen = std::strlen(password);
    const size_t joinedLen = accountLen + 1 + passwordLen;
    // A joined length over INT32_MAX / 2 leaves the block zero-filled, as SBuildPasswordBlock left
    // it; an encoder failure does the same.
    if (joinedLen > INT32_MAX / 2)
        return;
    // The extra byte stays 0, so the joined text is also NUL-terminated.
    WipedBuffer joined(joinedLen + 1);
    std::memcpy(joined.data(), account, accountLen);
    joined.data()[accountLen] = ' ';
    std::memcpy(joined.data() + accountLen + 1, password, passwordLen);
    const int32_t inLen = static_cast<int32_t>(joinedLen);
    // The engine's Base64 encoder; the buffer holds what Encode writes
    // for this length, its NUL included.
    IEncrypt* encoder = GetEncryptors();
    WipedBuffer encoded(static_cast<size_t>(SBase64::EncodedSize(inLen)));
    int32_t encodedLen = 0;
    if (encoder->Encode(joined.data(), inLen, encoded.data(), &encodedLen) == 0)
        return;
    PutText(out, kPasswordBlockBytes, encoded.text());
}

void BuildAesBlock(const char* password, uint8_t out[kPasswordBlockBytes])
{
    WipedBuffer plain(kAesPasswordMax + 1);
    // PutText keeps at most the first 127 bytes of the password.
    PutText(plain.data(), plain.size(), password);
    WipedBuffer cipher(kCipherBuffer);
    uint32_t cipherLen = 0;
    if (encrypt_aes_ecb(plain.data(), static_cast<uint32_t>(std::strlen(plain.text())), cipher.data(),
                        static_cast<uint32_t>(cipher.size()), &cipherLen) != 1)
        cipherLen = 0;   // no key: an empty block the server refuses
    // Lower-case digits; a ciphertext of more than 64 bytes keeps the
    // digits of its first 64 (the answer then says so, and the block is
    // sent as it is).
    WipedBuffer hex(kHexDigitsMax + 1);
    SHexEncode(hex.text(), cipher.data(), cipherLen, nullptr);
    PutText(out, kPasswordBlockBytes, hex.text());
}

// Zero-fills a request of `size` bytes, writes its message id and
// sub-message and answers where its own fields begin.
uint8_t* StartRequest(uint8_t* out, uint32_t size, uint8_t sub)
{
    std::memset(out, 0, size);
    out[0] = kClientLoginMessage;
    out[1] = sub;
    return out + 2;
}

} // namespace

void SBuildPasswordBlock(const char* account, const char* password, int32_t plainPassword,
                         int32_t pwdEncodeMode, uint8_t out[256])
{
    // The block is zeroed first, so a form that writes nothing sends 256 zero bytes.
    std::memset(out, 0, kPasswordBlockBytes);
    if (account == nullptr)
        account = "";
    if (password == nullptr)
        password = "";
    // A nonzero plainPassword copies the password as text, at most 255 bytes. Otherwise mode 1
    // sends Base64 of account and password, and any other mode sends the AES hex. A null account
    // or password counts as empty.
    if (plainPassword != 0)
        PutText(out, kPasswordBlockBytes, password);
    else if (pwdEncodeMode == 1)
        BuildBase64Block(account, password, out);
    else
        BuildAesBlock(password, out);
}

SLoginFieldOverflow SFindLoginFieldOverflow(const SLoginRequestFields& fields)
{
    const auto length = [](const char* text) { return text != nullptr ? std::strlen(text) : size_t{0}; };
    const size_t account = length(fields.account);
    const size_t password = length(fields.password);
    size_t passwordLength = password;
    size_t passwordLimit = kLoginAesPasswordMax;
    // The limit follows the form SBuildPasswordBlock will choose. For Base64, the measured length
    // is the encoded text's, not the password's.
    if (fields.plainPassword != 0) {
        passwordLimit = kLoginPlainPasswordMax;
    } else if (fields.pwdEncodeMode == 1) {
        // Base64 of "account password": four characters for every three
        // bytes begun.
        passwordLength = (account + 1 + password + 2) / 3 * 4;
        passwordLimit = kLoginBase64BlockMax;
    }
    // The fields are checked in this order, and the first one over its limit is returned, so only
    // one fault is named. When all fit, the answer is a value-initialised record.
    const SLoginFieldOverflow checks[] = {
        {"account", account, kLoginAccountMax},
        {"password", passwordLength, passwordLimit},
        {"text 1", length(fields.extraText1), kLoginExtraText1Max},
        {"text 2", length(fields.extraText2), kLoginExtraText2Max},
        {"text 3", length(fields.extraText3), kLoginExtraText3Max},
        {"switch token", length(fields.switchToken), kLoginSwitchTokenMax},
    };
    for (const SLoginFieldOverflow& c : checks)
        if (c.length > c.limit)
            return c;
    return {};
}

void SBuildFingerprint(const SLoginMachineFacts& facts, char out[33])
{
    // The MAC text is six upper-case hex pairs joined by '-'. Example: 17 characters and the NUL.
    char macText[18];
    std::snprintf(macText, sizeof macText, "%02X-%02X-%02X-%02X-%02X-%02X", facts.mac[0], facts.mac[1],
                  facts.mac[2], facts.mac[3], facts.mac[4], facts.mac[5]);
    // The fields of the record are NUL-terminated within their size; strnlen
    // keeps a record filled to the brim from being read past its end.
    const auto field = [](const char* text, size_t size) {
        return std::string(text, strnlen(text, size));
    };
    const std::string device = field(facts.deviceText, sizeof facts.deviceText);
    const std::string brand = field(facts.cpuBrand, sizeof facts.cpuBrand);
    const std::string disk = field(facts.disk, sizeof facts.disk);
    // The fingerprint is the MD5 hex digest of one text that joins, with underscores: device, the
    // two device numbers, CPU brand, family, stepping, a fixed 0, MAC, memory in KB and disk.
    const char* format = "%s_%u_%u_%s_%u_%u_%u_%s_%u_%s";
    // The first snprintf measures the text and the second writes it into a buffer of that size
    // plus one, so no fact is cut.
    const int length = std::snprintf(nullptr, 0, format, device.c_str(), facts.deviceA, facts.deviceB,
                                     brand.c_str(), facts.cpuFamily, facts.cpuStepping, 0u, macText,
                                     facts.memoryKb, disk.c_str());
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::snprintf(text.data(), text.size(), format, device.c_str(), facts.deviceA, facts.deviceB,
                  brand.c_str(), facts.cpuFamily, facts.cpuStepping, 0u, macText, facts.memoryKb,
                  disk.c_str());
    // The digest covers the text's length without its NUL.
    SMD5HexDigest(text.data(), out, length);
}

bool SGatherLoginMachineFacts(SLoginMachineFacts* facts, uint8_t mac[6])
{
    return SGatherLoginMachineFacts(facts, mac, SGetGraphic());
}

bool SGatherLoginMachineFacts(SLoginMachineFacts* facts, uint8_t mac[6], IGraphic* graphic)
{
    if (facts == nullptr)
        return false;
    *facts = SLoginMachineFacts{};
    SOsInfo os{};
    // The first adapter's MAC is copied into facts and mac before the later checks, so it stays
    // written even when the answer is false.
    const bool adapterKnown = SGetOsInfo(&os) != 0 && os.m_nAdapters > 0;
    if (adapterKnown) {
        std::memcpy(facts->mac, os.m_aAdapter[0].m_aMac, 6);
        if (mac != nullptr)
            std::memcpy(mac, os.m_aAdapter[0].m_aMac, 6);
    }
    if (graphic == nullptr ||
        !graphic->GetDeviceDescription(facts->deviceText, &facts->deviceA, &facts->deviceB))
        return false;
    // A NUL is forced at the end in case the device description filled the whole field.
    facts->deviceText[sizeof facts->deviceText - 1] = 0;
    SCpuInfo cpu{};
    SMemoryInfo memory{};
    SDiskInfo disk{};
    // The answer is false when the graphic device gives no description or when the adapter, CPU,
    // memory or disk facts are missing.
    if (!adapterKnown || SGetCpuInfo(&cpu) == 0 || SGetMemoryInfo(&memory) == 0 || SGetDiskInfo(&disk) == 0)
        return false;
    PutText(reinterpret_cast<uint8_t*>(facts->cpuBrand), sizeof facts->cpuBrand, cpu.m_szBrand);
    facts->cpuFamily = static_cast<uint32_t>(cpu.m_nFamily);
    facts->cpuStepping = static_cast<uint32_t>(cpu.m_nStepping);
    facts->memoryKb = memory.m_nTotalPhys;
    PutText(reinterpret_cast<uint8_t*>(facts->disk), sizeof facts->disk, disk.m_szDevice);
    return true;
}

uint8_t SLoginStartModeByte(int32_t startMode)
{
    struct stat info {};
    // The answer is 0 when ./fullres.ini exists, or when stat fails for any reason other than a
    // missing path. Otherwise it is the start mode's low byte.
    if (::stat("./fullres.ini", &info) == 0)
        return 0;
    if (errno != ENOENT && errno != ENOTDIR)
        return 0;
    return static_cast<uint8_t>(startMode);
}

void SBuildLoginRequest(const SLoginRequestFields& fields, uint8_t out[kLoginRequestBytes])
{
    StartRequest(out, kLoginRequestBytes, 0);
    PutText(out + kAccountAt, kAccountField, fields.account);
    StoreLe32(out + kProtocolAt, kProtocolVersion);
    SBuildPasswordBlock(fields.account, fields.password, fields.plainPassword, fields.pwdEncodeMode,
                        out + kPasswordAt);
    for (int i = 0; i < 4; ++i)
        StoreLe32(out + kVersionsAt + 4 * i, static_cast<uint32_t>(fields.versions[i]));
    // Without fingerprint facts, bytes 310..342 stay zero. With them, the 33 bytes copied include
    // the digest's NUL.
    if (fields.fingerprint != nullptr) {
        char fingerprint[33];
        SBuildFingerprint(*fields.fingerprint, fingerprint);
        std::memcpy(out + kFingerprintAt, fingerprint, sizeof fingerprint);
    }
    std::memcpy(out + kMacAt, fields.mac, 6);
    out[kStartModeAt] = fields.startModeByte;
    // The login type and extra byte go into one byte each. The integers are written little-endian.
    out[kLoginTypeAt] = static_cast<uint8_t>(fields.loginTypeFlag);
    PutText(out + kExtraText1At, kExtraText1Field, fields.extraText1);
    PutText(out + kExtraText2At, kExtraText2Field, fields.extraText2);
    StoreLe32(out + kExtraValueAt, static_cast<uint32_t>(fields.extraValue));
    PutText(out + kExtraText3At, kExtraText3Field, fields.extraText3);
    out[kExtraByteAt] = static_cast<uint8_t>(fields.extraByte);
    StoreLe32(out + kSvrAdAt, static_cast<uint32_t>(fields.svrAd));
    PutText(out + kSwitchTokenAt, kSwitchTokenField, fields.switchToken);
}

uint32_t SBuildCreateRoleRequest(uint8_t out[kCreateRoleRequestBytes], int32_t prof, int32_t sex,
                                 int32_t hairStyle, int32_t hairColor, int32_t face, const char* name)
{
    // The body holds prof, sex, hair style, hair colour and face at bytes 0..4, then the 17-byte
    // name from byte 5.
    uint8_t* body = StartRequest(out, kCreateRoleRequestBytes, 1);
    body[0] = static_cast<uint8_t>(prof);
    body[1] = static_cast<uint8_t>(sex);
    // The scripts count the choices from 0, the server from 1.
    body[2] = static_cast<uint8_t>(hairStyle + 1);
    body[3] = static_cast<uint8_t>(hairColor + 1);
    body[4] = static_cast<uint8_t>(face + 1);
    PutText(body + 5, kRoleNameField, name);
    return kCreateRoleRequestBytes;
}

uint32_t SBuildDeleteRoleRequest(uint8_t out[kDeleteRoleRequestBytes], const char* name,
                                 const char* password)
{
    // The name fills body bytes 0..16 and the password 17..272. A password over 255 characters
    // would be cut, and DelRole refuses it before building.
    uint8_t* body = StartRequest(out, kDeleteRoleRequestBytes, 2);
    PutText(body, kRoleNameField, name);
    PutText(body + kRoleNameField, kDeletePasswordField, password);
    return kDeleteRoleRequestBytes;
}

uint32_t SBuildSelectRoleRequest(uint8_t out[kSelectRoleRequestBytes], const char* name)
{
    PutText(StartRequest(out, kSelectRoleRequestBytes, 3), kRoleNameField, name);
    return kSelectRoleRequestBytes;
}

uint32_t SBuildRolePageRequest(uint8_t out[kRolePageRequestBytes], int32_t page)
{
    // The page goes into one byte; SwitchRoleList passes only pages from 0 to total / 5.
    StartRequest(out, kRolePageRequestBytes, 4)[0] = static_cast<uint8_t>(page);
    return kRolePageRequestBytes;
}

uint32_t SBuildRenameRoleRequest(uint8_t out[kRenameRoleRequestBytes], const char* name,
                                 const char* newName)
{
    uint8_t* body = StartRequest(out, kRenameRoleRequestBytes, 5);
    // The old name comes first, then the new name, each in a 17-byte field; a new name over 16
    // characters is cut.
    PutText(body, kRoleNameField, name);
    PutText(body + kRoleNameField, kRoleNameField, newName);
    return kRenameRoleRequestBytes;
}
