#!/usr/bin/python3
"""Writes ".spk" pack archives, sound or deliberately damaged, for the tests.

This is an independent producer of the archive format: it shares no code
with the C++ reader, only the format and the cipher choices below.

Usage:
  spk_writer.py build OUT [MANIFEST]   manifest JSON from the file or stdin;
                                       prints "key value" lines describing
                                       the layout (positions, keys, slots)
  spk_writer.py hash NAME...           prints "index a b" (unsigned decimal)
                                       for each name, hashed as given
  spk_writer.py keys                   prints the two table keys

Manifest (every field optional except members):
{
  "header_offset": 0,          # 512-aligned base of the archive in the file
  "prefix_fill": 0,            # byte value used before the base
  "sector_shift": 0,           # sector size = 512 << shift
  "hash_entries": 16,          # power of two; default fits twice the names
  "block_table_plain": false,  # store the block table without the cipher
  "high_word_table": false,    # write the optional table of high words
  "members": [
    {"name": "./a.txt",        # or "name_hex": "2e2f..."
     "text": "..." | "hex": "..." | "file": "/path",
     "compressed": true,       # 0x200: sector offset table
     "encrypt": false,         # 0x10000
     "scramble": false,        # 0x100000 (needs "encrypt")
     "extra_flags": 0,         # OR-ed into the block flags
     "free": false,            # block without 0x80000000
     "version": [1, 2, 3, 4], "time": 0, "crc": null, "md5_hex": null,
     # damage:
     "cipher_without_flag": false,  # encipher the offset table and the
                                    # sectors but leave 0x10000 unset
     "sector_table_patch": {"1": 123},  # plain table entries replaced
     "packed_sectors": {"0": {"mask": 64, "drop": 2}},  # stored as mask
                                    # byte + content shortened by "drop"
     "block": {"data_offset": 0, "stored_size": 0, "file_size": 0,
               "flags": 0},          # block entry fields written instead
     "high_word": 0}
  ],
  "deleted": ["./gone.txt"],   # hash entries marked deleted (-2), placed
                               # before the members
  "attributes": {"version": 100, "arrays": 15,
                 "compressed": false, "encrypt": false},
  "header": {"magic": .., "header_size": .., "format_version": ..,
             "sector_shift": .., "hash_table_offset": ..,
             "block_table_offset": .., "hash_entries": ..,
             "block_entries": .., "high_table_offset": ..,
             "hash_offset_high": .., "block_offset_high": ..},
                               # header fields written instead of the
                               # computed ones (layout unchanged)
  "truncate": null             # cut the file to this many bytes
}
"""

import hashlib
import json
import struct
import sys
import zlib

M32 = 0xFFFFFFFF

MAGIC = 0x1A4B5053
HEADER_SIZE = 68

FLAG_EXISTS = 0x80000000
FLAG_SECTORS = 0x00000200
FLAG_ENCRYPTED = 0x00010000
FLAG_SCRAMBLE = 0x00100000

ATTRIBUTES_NAME = b"(attributes)"

# Cipher choices shared with the reader.
MIX_SEED = 0x5EED2B0B
CIPHER_SEED = 0x3C6EF372
HASH_TABLE_KEY_TEXT = b"zk-hash-keys"
BLOCK_TABLE_KEY_TEXT = b"zk-block-keys"
SCRAMBLE_WORD = 0x5A17C3E9


def _mix_table():
    table = []
    x = MIX_SEED
    for _ in range(1280):
        x = (x + 0x9E3779B9) & M32
        z = x
        z = ((z ^ (z >> 16)) * 0x85EBCA6B) & M32
        z = ((z ^ (z >> 13)) * 0xC2B2AE35) & M32
        z ^= z >> 16
        table.append(z)
    return table


MIX = _mix_table()


def path_hash(text, block):
    """The path hash loop over one block of the mixing table."""
    s1, s2 = 0x7FED7FED, 0xEEEEEEEE
    for c in text:
        if 0x61 <= c <= 0x7A:
            c -= 0x20
        s1 = MIX[block * 256 + c] ^ ((s1 + s2) & M32)
        s2 = (c + s1 + s2 + (s2 << 5) + 3) & M32
    return s1


def hash_index(text):
    return path_hash(text, 0)


def hash_name_a(text):
    return path_hash(text, 1)


def hash_name_b(text):
    return path_hash(text, 2)


HASH_TABLE_KEY = path_hash(HASH_TABLE_KEY_TEXT, 3)
BLOCK_TABLE_KEY = path_hash(BLOCK_TABLE_KEY_TEXT, 3)


def _rotl(v, n):
    return ((v << n) | (v >> (32 - n))) & M32


def _cipher(data, key, encrypt):
    out = bytearray(data)
    k, s = key & M32, CIPHER_SEED
    for i in range(len(out) // 4):
        w = struct.unpack_from("<I", out, i * 4)[0]
        s = (s + MIX[1024 + (k & 0xFF)]) & M32
        if encrypt:
            p = w
            w = p ^ ((k + s) & M32)
        else:
            p = w ^ ((k + s) & M32)
            w = p
        struct.pack_into("<I", out, i * 4, w)
        k = _rotl(k, 7) ^ ((p + 0x9E3779B9) & M32)
        s = (s + p + (s << 3) + 1) & M32
    return bytes(out)


def encipher(data, key):
    return _cipher(data, key, True)


def decipher(data, key):
    return _cipher(data, key, False)


def scramble(data):
    if len(data) < 4:
        return bytes(data)
    w = struct.unpack_from("<I", data, 0)[0] ^ SCRAMBLE_WORD
    return struct.pack("<I", w) + bytes(data[4:])


def member_key(index_hash, data_offset, file_size):
    return ((index_hash + data_offset) & M32) ^ (file_size & M32)


def _member_bytes(m):
    if "text" in m:
        return m["text"].encode("utf-8")
    if "hex" in m:
        return bytes.fromhex(m["hex"])
    if "file" in m:
        with open(m["file"], "rb") as f:
            return f.read()
    return b""


def _member_name(m):
    if "name_hex" in m:
        return bytes.fromhex(m["name_hex"])
    return m["name"].encode("utf-8")


def _undo_for(flags, key, index, chunk):
    """Enciphers one sector (or the offset table, index -1) the way the
    reader will undo it."""
    if flags & FLAG_SCRAMBLE:
        return scramble(chunk)
    return encipher(chunk, (key + index) & M32)


def _store_member(m, data, data_offset, index_hash, sector_size):
    """Returns (stored bytes, flags, key) for a member placed at data_offset
    (relative, low 32 bits)."""
    flags = FLAG_EXISTS
    if m.get("compressed", True):
        flags |= FLAG_SECTORS
    encrypt = m.get("encrypt", False)
    if encrypt:
        flags |= FLAG_ENCRYPTED
        if m.get("scramble", False):
            flags |= FLAG_SCRAMBLE
    cipher_without_flag = m.get("cipher_without_flag", False)
    key = member_key(index_hash, data_offset, len(data))
    apply_cipher = encrypt or cipher_without_flag
    cipher_flags = flags | (FLAG_ENCRYPTED if cipher_without_flag else 0)

    sectors = [data[i:i + sector_size] for i in range(0, len(data), sector_size)]
    packed = {int(k): v for k, v in m.get("packed_sectors", {}).items()}
    if not flags & FLAG_SECTORS:
        out = bytearray()
        for i, s in enumerate(sectors):
            out += _undo_for(cipher_flags, key, i, s) if apply_cipher else s
        return bytes(out), flags, key

    stored = []
    for i, s in enumerate(sectors):
        if i in packed:
            p = packed[i]
            body = bytes([p.get("mask", 0x40)]) + s[:max(0, len(s) - p.get("drop", 2))]
            s = body
        stored.append(s)
    table = [(len(sectors) + 1) * 4]
    for s in stored:
        table.append(table[-1] + len(s))
    for k, v in m.get("sector_table_patch", {}).items():
        table[int(k)] = v & M32
    table_bytes = struct.pack("<%dI" % len(table), *table)
    out = bytearray()
    if apply_cipher:
        out += _undo_for(cipher_flags, key, -1, table_bytes)
        for i, s in enumerate(stored):
            out += _undo_for(cipher_flags, key, i, s)
    else:
        out += table_bytes
        for s in stored:
            out += s
    return bytes(out), flags, key


def build(manifest, out_path):
    base = manifest.get("header_offset", 0)
    if base % 512:
        raise SystemExit("header_offset must be a multiple of 512")
    shift = manifest.get("sector_shift", 0)
    sector_size = 512 << shift
    members = [dict(m) for m in manifest["members"]]
    attributes = manifest.get("attributes")
    if attributes is not None:
        members.append({"name_hex": ATTRIBUTES_NAME.hex(),
                        "compressed": attributes.get("compressed", False),
                        "encrypt": attributes.get("encrypt", False),
                        "_attributes": True})
    deleted = [d.encode("utf-8") for d in manifest.get("deleted", [])]
    names = [_member_name(m) for m in members]
    count = len(members)
    hash_entries = manifest.get("hash_entries")
    if hash_entries is None:
        hash_entries = 4
        while hash_entries < 2 * (count + len(deleted)):
            hash_entries *= 2
    if count + len(deleted) > hash_entries:
        raise SystemExit("too many names for the hash table")
    block_plain = manifest.get("block_table_plain", False)

    datas = [_member_bytes(m) for m in members]
    # The attributes content depends only on the block count, so its size is
    # known before the layout.
    attr_index = count - 1 if attributes is not None else None

    def attributes_bytes():
        arrays = attributes.get("arrays", 15)
        out = struct.pack("<II", attributes.get("version", 100), arrays)
        if arrays & 1:
            for i, m in enumerate(members):
                crc = m.get("crc")
                if crc is None:
                    crc = 0 if i == attr_index else zlib.crc32(datas[i])
                out += struct.pack("<I", crc & M32)
        if arrays & 2:
            for i, m in enumerate(members):
                out += struct.pack("<Q", m.get("time", 0x01D9000000000000 + i))
        if arrays & 4:
            for i, m in enumerate(members):
                if "md5_hex" in m:
                    out += bytes.fromhex(m["md5_hex"])
                elif i == attr_index:
                    out += bytes(16)
                else:
                    out += hashlib.md5(datas[i]).digest()
        if arrays & 8:
            for m in members:
                v = list(m.get("version", [0, 0, 0, 0])) + [0]
                out += struct.pack("<5I", *[x & M32 for x in v[:5]])
        return out

    if attributes is not None:
        datas[attr_index] = attributes_bytes()

    # The block table's cipher is recognised by a non-zero low flag byte in
    # some entry; on the rare layout where none has one, move the data by a
    # word and try again.
    gap = 0
    while True:
        layout = _layout(manifest, members, names, datas, deleted, base,
                         sector_size, hash_entries, gap)
        if block_plain or any(layout["block_cipher"][i * 16 + 12] for i in range(count)) or count == 0:
            break
        gap += 4

    image = bytearray([manifest.get("prefix_fill", 0) & 0xFF]) * base + layout["image"]
    truncate = manifest.get("truncate")
    if truncate is not None:
        image = image[:truncate]
    with open(out_path, "wb") as f:
        f.write(image)

    info = layout["info"]
    info.insert(0, ("file_size", len(image)))
    info.insert(1, ("base", base))
    info.insert(2, ("sector_size", sector_size))
    for k, v in info:
        print(k, v)


def _layout(manifest, members, names, datas, deleted, base, sector_size,
            hash_entries, gap):
    count = len(members)
    body = bytearray()
    pos = HEADER_SIZE + gap
    blocks = []
    info = []
    for i, m in enumerate(members):
        name = names[i]
        data_offset = pos
        stored, flags, key = _store_member(m, datas[i], data_offset,
                                           hash_index(name), sector_size)
        flags |= m.get("extra_flags", 0)
        if m.get("free", False):
            flags &= ~FLAG_EXISTS
        over = m.get("block", {})
        entry = [over.get("data_offset", data_offset & M32),
                 over.get("stored_size", len(stored)),
                 over.get("file_size", len(datas[i])),
                 over.get("flags", flags)]
        blocks.append(entry)
        body += stored
        info += [("member.%d.block" % i, i),
                 ("member.%d.data_pos" % i, base + data_offset),
                 ("member.%d.stored_size" % i, len(stored)),
                 ("member.%d.file_size" % i, len(datas[i])),
                 ("member.%d.flags" % i, flags),
                 ("member.%d.key" % i, key)]
        pos += len(stored)
    data_end = pos

    # Hash table: deleted names first so that lookups walk over them.
    table = [[M32, M32, M32, M32] for _ in range(hash_entries)]
    mask = hash_entries - 1

    def place(name, block):
        slot = hash_index(name) & mask
        for _ in range(hash_entries):
            if table[slot][3] == M32:
                table[slot] = [hash_index(name), hash_name_a(name),
                               hash_name_b(name), block]
                return slot
            slot = (slot + 1) % hash_entries
        raise SystemExit("hash table full")

    for d in deleted:
        place(d, 0xFFFFFFFE)
    for i, name in enumerate(names):
        info.append(("member.%d.hash_slot" % i, place(name, i)))

    hash_offset = pos
    hash_plain = b"".join(struct.pack("<4I", *e) for e in table)
    hash_bytes = encipher(hash_plain, HASH_TABLE_KEY)
    pos += len(hash_bytes)
    block_offset = pos
    block_plain = b"".join(struct.pack("<4I", *[v & M32 for v in e]) for e in blocks)
    block_cipher = encipher(block_plain, BLOCK_TABLE_KEY)
    block_bytes = block_plain if manifest.get("block_table_plain", False) else block_cipher
    pos += len(block_bytes)
    high_offset = 0
    high_bytes = b""
    if manifest.get("high_word_table", False):
        high_offset = pos
        high_bytes = b"".join(struct.pack("<H", m.get("high_word", 0) & 0xFFFF) for m in members)
        pos += len(high_bytes)

    hdr = {"magic": MAGIC, "header_size": HEADER_SIZE, "format_version": 3,
           "sector_shift": (sector_size // 512).bit_length() - 1,
           "data_end": data_end, "hash_table_offset": hash_offset & M32,
           "block_table_offset": block_offset & M32,
           "hash_entries": hash_entries, "block_entries": count,
           "high_table_offset": high_offset,
           "hash_offset_high": hash_offset >> 32,
           "block_offset_high": block_offset >> 32}
    hdr.update(manifest.get("header", {}))
    header = struct.pack("<IIHHQIIIIQHH", hdr["magic"] & M32, hdr["header_size"] & M32,
                         hdr["format_version"] & 0xFFFF, hdr["sector_shift"] & 0xFFFF,
                         hdr["data_end"], hdr["hash_table_offset"] & M32,
                         hdr["block_table_offset"] & M32, hdr["hash_entries"] & M32,
                         hdr["block_entries"] & M32, hdr["high_table_offset"],
                         hdr["hash_offset_high"] & 0xFFFF,
                         hdr["block_offset_high"] & 0xFFFF) + bytes(20)
    assert len(header) == HEADER_SIZE
    image = header + bytes(gap) + body + hash_bytes + block_bytes + high_bytes
    info += [("hash_table_pos", base + hash_offset),
             ("block_table_pos", base + block_offset),
             ("high_table_pos", base + high_offset if high_offset else 0),
             ("hash_entries", hash_entries),
             ("block_entries", count),
             ("hash_table_key", HASH_TABLE_KEY),
             ("block_table_key", BLOCK_TABLE_KEY)]
    return {"image": image, "block_cipher": block_cipher, "info": info}


def main(argv):
    if len(argv) >= 2 and argv[0] == "build":
        if len(argv) >= 3:
            with open(argv[2], "r", encoding="utf-8") as f:
                manifest = json.load(f)
        else:
            manifest = json.load(sys.stdin)
        build(manifest, argv[1])
        return 0
    if argv and argv[0] == "hash":
        for name in argv[1:]:
            raw = name.encode("utf-8", "surrogateescape")
            print(hash_index(raw), hash_name_a(raw), hash_name_b(raw))
        return 0
    if argv and argv[0] == "keys":
        print(HASH_TABLE_KEY, BLOCK_TABLE_KEY)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
