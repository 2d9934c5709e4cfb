#!/usr/bin/python3
"""Encoder of the client's login messages (client message 2), for the test
peers.

Written from the message layouts, not from the client's code, so a test that
compares both catches faults on either side.

Login request (sub-message 0), 482 bytes, zero-filled, little-endian;
texts are NUL-terminated and cut so the last byte of their field stays 0:
    0   1  message id 2             1   1  sub-message 0
    2  32  account                 34   4  protocol version 519
   38 256  password block          294  16 versions: major, minor, revision, build
  310  33  fingerprint (32 upper-case hex digits of an MD5, or zeros)
  343   6  hardware address        349   1  start-mode byte
  350   1  login-type flag         351  33  extra text 1
  384   6  extra text 2            390   4  extra value
  394  33  extra text 3            427   1  extra byte (low byte)
  428   4  "SvrAd" value           432  50  switch token

Password block, in this order:
  login type 1: the password itself;
  encode mode 1: Base64 (standard alphabet, padded) of b"account password";
  else: AES-128-ECB of the password (at most its first 127 characters),
        padded with n bytes of value n (1..16, a whole block when the
        length is a multiple of 16), as lower-case hex cut to 128 digits.
  Every form is cut to 255 characters and ends in a NUL.

Fingerprint: MD5 of "%s_%u_%u_%s_%u_%u_%u_%s_%u_%s" of device text, the two
device numbers, processor brand, family, stepping, 0, the adapter address as
"%02X-%02X-%02X-%02X-%02X-%02X", memory in KB and the disk text.

Role requests (byte 0 is 2, byte 1 the sub-message; names in 17-byte fields):
  1 create (24): profession, sex, hair style + 1, hair colour + 1, face + 1, name
  2 delete (275): name, password (256-byte field)
  3 select (19): name
  4 page (3): page index
  5 rename (36): name, new name

Texts are Latin-1 strings.

Command line (one JSON object on standard input):
  login-request     -> the 482 bytes as lower-case hex
  role-request      -> the request as lower-case hex
  decrypt-password  {"block_hex", "account", "key_hex", "mode"?} -> the
                    password, or exit status 1 when it cannot be recovered
"""
import base64
import hashlib
import json
import struct
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

LOGIN_REQUEST_BYTES = 482
PASSWORD_BLOCK_BYTES = 256
PROTOCOL_VERSION = 519
AES_PASSWORD_MAX = 127
AES_HEX_DIGITS_MAX = 128
NAME_FIELD = 17
DELETE_PASSWORD_FIELD = 256

ROLE_REQUEST_BYTES = {1: 24, 2: 275, 3: 19, 4: 3, 5: 36}


def _latin1(text):
    if isinstance(text, bytes):
        return text
    return (text or "").encode("latin-1")


def _field(text, size):
    """The text cut to size - 1 bytes and NUL-padded to size."""
    raw = _latin1(text).split(b"\0", 1)[0][: size - 1]
    return raw + b"\0" * (size - len(raw))


def _aes(key):
    return Cipher(algorithms.AES(key), modes.ECB())


def aes_encrypt(key, data):
    pad = 16 - len(data) % 16
    padded = data + bytes([pad]) * pad
    enc = _aes(key).encryptor()
    return enc.update(padded) + enc.finalize()


def aes_decrypt(key, data):
    """The data without its padding, or None when the padding is not 1..16."""
    if len(data) == 0 or len(data) % 16:
        return None
    dec = _aes(key).decryptor()
    plain = dec.update(data) + dec.finalize()
    pad = plain[-1]
    if pad < 1 or pad > 16:
        return None
    return plain[:-pad]


def password_block(account, password, login_type, pwd_encode_mode, key):
    password = _latin1(password).split(b"\0", 1)[0]
    if login_type == 1:
        text = password
    elif pwd_encode_mode == 1:
        text = base64.b64encode(_latin1(account) + b" " + password)
    elif key is None:
        text = b""
    else:
        cipher = aes_encrypt(key, password[:AES_PASSWORD_MAX])
        text = cipher.hex()[:AES_HEX_DIGITS_MAX].encode("ascii")
    return _field(text, PASSWORD_BLOCK_BYTES)


def fingerprint_text(facts):
    mac = "-".join("%02X" % b for b in facts["mac"])
    parts = [
        _latin1(facts["device"]),
        b"%d" % (facts["device_a"] & 0xFFFFFFFF),
        b"%d" % (facts["device_b"] & 0xFFFFFFFF),
        _latin1(facts["cpu_brand"]),
        b"%d" % (facts["cpu_family"] & 0xFFFFFFFF),
        b"%d" % (facts["cpu_stepping"] & 0xFFFFFFFF),
        b"0",
        mac.encode("ascii"),
        b"%d" % (facts["memory_kb"] & 0xFFFFFFFF),
        _latin1(facts["disk"]),
    ]
    return b"_".join(parts)


def fingerprint(facts):
    """33 bytes: the upper-case hex MD5 and a NUL, or zeros without facts."""
    if facts is None:
        return b"\0" * 33
    return hashlib.md5(fingerprint_text(facts)).hexdigest().upper().encode("ascii") + b"\0"


def _i32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def encode_login_request(req):
    key = bytes.fromhex(req["key_hex"]) if req.get("key_hex") else None
    login_type = req.get("login_type", 0)
    versions = list(req.get("versions", [0, 0, 0, 0]))
    out = bytearray()
    out += bytes([2, 0])
    out += _field(req["account"], 32)
    out += _i32(PROTOCOL_VERSION)
    out += password_block(req["account"], req["password"], login_type, req.get("pwd_encode_mode", 0), key)
    for v in versions:
        out += _i32(v)
    out += fingerprint(req.get("facts"))
    out += bytes(req.get("mac", [0] * 6))
    out += bytes([req.get("start_mode_byte", 0) & 0xFF])
    out += bytes([1 if login_type == 2 else 0])
    out += _field(req.get("extra_text1", ""), 33)
    out += _field(req.get("extra_text2", ""), 6)
    out += _i32(req.get("extra_value", 0))
    out += _field(req.get("extra_text3", ""), 33)
    out += bytes([req.get("extra_byte", 0) & 0xFF])
    out += _i32(req.get("svr_ad", 0))
    out += _field(req.get("switch_token", ""), 50)
    assert len(out) == LOGIN_REQUEST_BYTES, len(out)
    return bytes(out)


def encode_role_request(req):
    sub = req["sub"]
    out = bytearray([2, sub])
    if sub == 1:
        out += bytes([req["prof"] & 0xFF, req["sex"] & 0xFF, (req["hair_style"] + 1) & 0xFF,
                      (req["hair_color"] + 1) & 0xFF, (req["face"] + 1) & 0xFF])
        out += _field(req["name"], NAME_FIELD)
    elif sub == 2:
        out += _field(req["name"], NAME_FIELD)
        out += _field(req["password"], DELETE_PASSWORD_FIELD)
    elif sub == 3:
        out += _field(req["name"], NAME_FIELD)
    elif sub == 4:
        out += bytes([req["page"] & 0xFF])
    elif sub == 5:
        out += _field(req["name"], NAME_FIELD)
        out += _field(req["new_name"], NAME_FIELD)
    else:
        raise ValueError("unknown role request %r" % sub)
    assert len(out) == ROLE_REQUEST_BYTES[sub], len(out)
    return bytes(out)


def _is_lower_hex(text):
    return len(text) > 0 and len(text) % 2 == 0 and all(c in b"0123456789abcdef" for c in text)


def decode_password_block(block, account, key, mode=None):
    """The password a block carries, or None. `mode` is "plain", "base64" or
    "aes"; None tries AES, then Base64 of the account, then plain text."""
    text = bytes(block).split(b"\0", 1)[0]
    account = _latin1(account)
    if mode in (None, "aes") and key is not None and _is_lower_hex(text):
        plain = aes_decrypt(key, bytes.fromhex(text.decode("ascii")))
        if plain is not None:
            return plain.decode("latin-1")
        if mode == "aes":
            return None
    if mode in (None, "base64"):
        try:
            joined = base64.b64decode(text, validate=True)
        except (ValueError, base64.binascii.Error):
            joined = None
        if joined is not None and joined.startswith(account + b" "):
            return joined[len(account) + 1:].decode("latin-1")
        if mode == "base64":
            return None
    if mode in (None, "plain"):
        return text.decode("latin-1")
    return None


def main(argv):
    if len(argv) != 2 or argv[1] not in ("login-request", "role-request", "decrypt-password"):
        sys.stderr.write("usage: login_codec.py login-request|role-request|decrypt-password < JSON\n")
        return 2
    req = json.load(sys.stdin)
    if argv[1] == "login-request":
        print(encode_login_request(req).hex())
    elif argv[1] == "role-request":
        print(encode_role_request(req).hex())
    else:
        key = bytes.fromhex(req["key_hex"]) if req.get("key_hex") else None
        password = decode_password_block(bytes.fromhex(req["block_hex"]), req.get("account", ""), key,
                                         req.get("mode"))
        if password is None:
            return 1
        sys.stdout.buffer.write(password.encode("latin-1") + b"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
