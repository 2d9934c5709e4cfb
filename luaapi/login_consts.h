#pragma once
#include <cstdint>

// How the login request carries the password: enciphered (AES-128) as
// lower-case hexadecimal text, or the account and password together through
// Base64. Scripts choose one by these names.
enum EClientPwdEncode : int32_t {
    client_pwd_encode_aes = 0,
    client_pwd_encode_base64 = 1,
};
