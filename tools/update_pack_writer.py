#!/usr/bin/python3
"""Writes update packs (".ssk") and version files (".shw") for the tests.

Usage:
  update_pack_writer.py pack OUT [--data-file F | --text T]
                        [--magic N] [--size N] [--crc N] [--truncate N]
      the data followed by the 32-byte trailer; --magic, --size and --crc
      write those trailer fields instead of the sound values, --truncate
      cuts the finished file to N bytes
  update_pack_writer.py version OUT --remote-name NAME --crc N
                        --version A.B.C.D [--remote-folder DIR]
                        [--row TEXT]...
      a version file: row 1 is NAME<TAB>CRC<TAB>VERSION<TAB>DIR, further
      rows are written as given; rows end with CR LF
  update_pack_writer.py name PATH [--version-folder DIR] [--pack-folder DIR]
      prints "pack_path P", "hashes I A B", "first_folder F",
      "update_pack F/I_A_B.ssk" and, with the folders,
      "version_file DIR/I_A_B.shw" and "pack_folder_file DIR/I_A_B.ssk"

Numbers accept 0x prefixes. The CRC is the standard CRC-32 (zlib's).
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import spk_writer  # noqa: E402  (the path hashes live there)

TRAILER_MAGIC = 0x4D53504B


def pack_path(path):
    """The pack path form: "./", lower case (ASCII), '/' separators; a
    leading '.' and then one separator are skipped, CR and LF dropped."""
    src = path
    if src[:1] == b".":
        src = src[1:]
    if src[:1] in (b"/", b"\\"):
        src = src[1:]
    out = bytearray(b"./")
    for c in src:
        if c in (0x0D, 0x0A):
            continue
        if c == 0x5C:
            c = 0x2F
        elif 0x41 <= c <= 0x5A:
            c += 0x20
        out.append(c)
    return bytes(out)


def first_folder(path):
    """Characters up to the first separator; every '.' is dropped together
    with the character after it (so a leading "./" vanishes)."""
    out = bytearray()
    i = 0
    while i < len(path) and len(out) < 255:
        c = path[i]
        if c == 0x2E:
            i += 2
            continue
        if c in (0x2F, 0x5C):
            break
        out.append(c)
        i += 1
    return bytes(out)


def path_hashes(path):
    p = pack_path(path)
    return (spk_writer.hash_index(p), spk_writer.hash_name_a(p),
            spk_writer.hash_name_b(p))


def trailer(data, magic=TRAILER_MAGIC, size=None, crc=None):
    if size is None:
        size = len(data)
    if crc is None:
        crc = zlib.crc32(data)
    return (struct.pack("<I", magic & 0xFFFFFFFF) + bytes(16)
            + struct.pack("<I", size & 0xFFFFFFFF) + bytes(4)
            + struct.pack("<I", crc & 0xFFFFFFFF))


def _options(args):
    opts = {}
    rows = []
    i = 0
    while i < len(args):
        key = args[i]
        if not key.startswith("--") or i + 1 >= len(args):
            raise SystemExit("bad option " + key)
        if key == "--row":
            rows.append(args[i + 1])
        else:
            opts[key[2:]] = args[i + 1]
        i += 2
    return opts, rows


def _num(text):
    return int(text, 0)


def main(argv):
    if len(argv) >= 2 and argv[0] == "pack":
        opts, _ = _options(argv[2:])
        if "data-file" in opts:
            with open(opts["data-file"], "rb") as f:
                data = f.read()
        else:
            data = opts.get("text", "").encode("utf-8")
        image = data + trailer(data,
                               magic=_num(opts.get("magic", str(TRAILER_MAGIC))),
                               size=_num(opts["size"]) if "size" in opts else None,
                               crc=_num(opts["crc"]) if "crc" in opts else None)
        if "truncate" in opts:
            image = image[:_num(opts["truncate"])]
        with open(argv[1], "wb") as f:
            f.write(image)
        print("data_size", len(data))
        print("crc", zlib.crc32(data))
        return 0
    if len(argv) >= 2 and argv[0] == "version":
        opts, rows = _options(argv[2:])
        row1 = "\t".join([opts.get("remote-name", ""),
                          "%u" % (_num(opts.get("crc", "0")) & 0xFFFFFFFF),
                          opts.get("version", "0.0.0.0"),
                          opts.get("remote-folder", "")])
        text = "".join(r + "\r\n" for r in [row1] + rows)
        with open(argv[1], "wb") as f:
            f.write(text.encode("utf-8"))
        return 0
    if len(argv) >= 2 and argv[0] == "name":
        raw = argv[1].encode("utf-8", "surrogateescape")
        opts, _ = _options(argv[2:])
        i, a, b = path_hashes(raw)
        folder = first_folder(raw).decode("utf-8", "surrogateescape")
        print("pack_path", pack_path(raw).decode("utf-8", "surrogateescape"))
        print("hashes", i, a, b)
        print("first_folder", folder)
        print("update_pack", "%s/%u_%u_%u.ssk" % (folder, i, a, b))
        if "version-folder" in opts:
            print("version_file", "%s/%u_%u_%u.shw" % (opts["version-folder"], i, a, b))
        if "pack-folder" in opts:
            print("pack_folder_file", "%s/%u_%u_%u.ssk" % (opts["pack-folder"], i, a, b))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
