#pragma once
#include <cstddef>
#include <cstdint>

class IGraphic;

// The client's login messages (client message 2): the 482-byte login request
// (sub-message 0) with its password block and machine fingerprint, and the
// role requests of the role screen (sub-messages 1 to 5). Pure builders:
// they read only what they are given, so the login worker thread may call
// them. Every text is NUL-terminated and cut to its field; integers are
// little-endian; the message is zero-filled first.

inline constexpr uint32_t kLoginRequestBytes = 482;
inline constexpr uint32_t kCreateRoleRequestBytes = 24;
inline constexpr uint32_t kDeleteRoleRequestBytes = 275;
inline constexpr uint32_t kSelectRoleRequestBytes = 19;
inline constexpr uint32_t kRolePageRequestBytes = 3;
inline constexpr uint32_t kRenameRoleRequestBytes = 36;

// The facts the machine fingerprint is made of. The fingerprint is left zero
// when any of them cannot be had (no graphics object yet, a machine record
// that cannot be read).
struct SLoginMachineFacts {
    char deviceText[512] = {};   // the graphics device description
    uint32_t deviceA = 0;        // the two numbers that follow it
    uint32_t deviceB = 0;
    char cpuBrand[49] = {};
    uint32_t cpuFamily = 0;
    uint32_t cpuStepping = 0;
    uint8_t mac[6] = {};         // first network adapter
    uint32_t memoryKb = 0;       // total physical memory
    char disk[512] = {};         // "%s_%s" of the first disk's model and serial
};

// Everything the login request carries.
struct SLoginRequestFields {
    const char* account = "";        // already lower-cased; cut to 31 characters
    const char* password = "";
    int32_t plainPassword = 0;       // login type 1: the password as it is
    int32_t pwdEncodeMode = 0;       // 0 AES (hex text), 1 Base64 of "account password"
    int32_t loginTypeFlag = 0;       // login type 2
    int32_t versions[4] = {};        // major, minor, revision, build
    uint8_t mac[6] = {};             // hardware address sent at 343 (zeros when unknown)
    const SLoginMachineFacts* fingerprint = nullptr;   // null: fingerprint field zero
    uint8_t startModeByte = 0;       // see SLoginStartModeByte
    const char* extraText1 = "";     // cut to 32
    const char* extraText2 = "";     // cut to 5
    int32_t extraValue = 0;
    const char* extraText3 = "";     // cut to 32
    int32_t extraByte = 0;           // low byte
    int32_t svrAd = 0;
    const char* switchToken = "";    // cut to 49
};

// The longest texts the login request carries whole (bytes, without the NUL).
inline constexpr size_t kLoginAccountMax = 31;
inline constexpr size_t kLoginExtraText1Max = 32;
inline constexpr size_t kLoginExtraText2Max = 5;
inline constexpr size_t kLoginExtraText3Max = 32;
inline constexpr size_t kLoginSwitchTokenMax = 49;
// The password block's forms: the password itself and the Base64 text of
// "account password" fill at most 255 characters; the AES form keeps 128
// hex digits, the ciphertext of at most 63 characters (64 or more add a
// padding block that no longer fits).
inline constexpr size_t kLoginPlainPasswordMax = 255;
inline constexpr size_t kLoginBase64BlockMax = 255;
inline constexpr size_t kLoginAesPasswordMax = 63;

// What does not fit the login request.
struct SLoginFieldOverflow {
    const char* field = nullptr;   // "account", "password", ...; null when everything fits
    size_t length = 0;             // its length in bytes (the Base64 form: the encoded text's)
    size_t limit = 0;              // the most its field carries
};
// The first text of `fields` that the request would carry cut (the
// builder cuts every text to its field; a login refuses to send such a
// request instead). The password's limit is its form's.
SLoginFieldOverflow SFindLoginFieldOverflow(const SLoginRequestFields& fields);

// Writes the login request. The password block is built with the AES key
// installed by set_aes_key_128; the builder's own buffers that held the
// password are wiped. `out` then holds the password block: the caller wipes
// it (OPENSSL_cleanse) once it is sent.
void SBuildLoginRequest(const SLoginRequestFields& fields, uint8_t out[kLoginRequestBytes]);

// The 256-byte password block at offset 38 alone, chosen in this order:
// login type 1 (plainPassword): the password itself; encode mode 1: Base64
// of "account password" (the account as given, already lower-cased); else
// the AES ciphertext of the password as lower-case hex, at most 128 digits
// (the first 64 encrypted bytes). The AES form encrypts at most the first
// 127 characters. Every form is cut to 255 characters, so the block always
// ends in a NUL.
void SBuildPasswordBlock(const char* account, const char* password, int32_t plainPassword,
                         int32_t pwdEncodeMode, uint8_t out[256]);

// 32 upper-case hex digits and a NUL of the MD5 of the fingerprint text.
void SBuildFingerprint(const SLoginMachineFacts& facts, char out[33]);

// Reads the machine facts (graphics device description, processor, first
// adapter, memory, disk); false when any cannot be had. `mac` is filled
// whenever the adapter could be read, even when false is answered.
bool SGatherLoginMachineFacts(SLoginMachineFacts* facts, uint8_t mac[6]);
// The same with the graphics object given (SGetGraphic() above; null:
// false).
bool SGatherLoginMachineFacts(SLoginMachineFacts* facts, uint8_t mac[6], IGraphic* graphic);

// The start-mode byte: 0 when "./fullres.ini" exists (or its query fails
// with an error other than not-found), else the start mode.
uint8_t SLoginStartModeByte(int32_t startMode);

// The role requests; each answers its length.
uint32_t SBuildCreateRoleRequest(uint8_t out[kCreateRoleRequestBytes], int32_t prof, int32_t sex,
                                 int32_t hairStyle, int32_t hairColor, int32_t face, const char* name);
// The delete request carries the password (cut to 255 characters): the
// caller wipes `out` (OPENSSL_cleanse) once it is sent.
uint32_t SBuildDeleteRoleRequest(uint8_t out[kDeleteRoleRequestBytes], const char* name,
                                 const char* password);
uint32_t SBuildSelectRoleRequest(uint8_t out[kSelectRoleRequestBytes], const char* name);
uint32_t SBuildRolePageRequest(uint8_t out[kRolePageRequestBytes], int32_t page);
uint32_t SBuildRenameRoleRequest(uint8_t out[kRenameRoleRequestBytes], const char* name,
                                 const char* newName);
