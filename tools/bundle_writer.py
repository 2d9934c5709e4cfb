#!/usr/bin/python3
"""Writes and lists resource bundles, the "./misc/*.cfg" files of the client.

A bundle is a 4-byte header followed by a body of records. Bit 0 of the
header's third byte says that every body byte was combined by exclusive or
with one fixed key byte. A record is the stored path (normalised, then a NUL),
a little-endian 32-bit data size and the data. The client finds a record by
the CRC-32 (zlib's) of its stored path.

Writing:
    bundle_writer.py write OUT [--plain] ENTRY...
ENTRY is one of
    --text PATH TEXT      a record with the UTF-8 bytes of TEXT
    --file PATH SOURCE    a record with the bytes of the file SOURCE
    --hex PATH HEX        a record with the bytes written in hexadecimal
Options that change the record before them, to make damaged fixtures:
    --raw                 store PATH exactly as given, not normalised
    --size N              write N as the record's size field (data unchanged)
    --no-nul              leave out the NUL after the stored path
Options for the whole file:
    --plain               do not scramble the body (header bit clear)
    --header HEX          the 4 header bytes as given (the bit still follows
                          --plain unless --keep-header is given too)
    --keep-header         write the --header bytes unchanged
    --truncate N          keep only the first N bytes of the file (negative:
                          drop -N bytes from its end)

Listing:
    bundle_writer.py list BUNDLE
prints one line per record in file order: the CRC-32 key as 8 hexadecimal
digits, the data size, the stored path, tab-separated; a damaged record ends
the list with a line "stop<TAB>offset".
"""

import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import update_pack_writer  # noqa: E402  (the pack path form lives there)

# The byte every body byte is combined with in a scrambled bundle.
SCRAMBLE_KEY = 0x6B


def normalise(path):
    """The stored form of a path: the pack path form ("./", the path without
    a leading "." and one following "/" or "\\", ASCII upper case lowered,
    "\\" as "/", CR and LF dropped)."""
    data = path.encode("utf-8") if isinstance(path, str) else bytes(path)
    return update_pack_writer.pack_path(data)


def key_of(stored):
    return zlib.crc32(stored) & 0xFFFFFFFF


class Record:
    def __init__(self, path, data):
        self.path = path
        self.data = data
        self.raw = False
        self.size = None
        self.nul = True

    def encode(self):
        stored = self.path.encode("utf-8") if self.raw else normalise(self.path)
        size = len(self.data) if self.size is None else self.size
        out = bytearray(stored)
        if self.nul:
            out.append(0)
        out += (size & 0xFFFFFFFF).to_bytes(4, "little")
        out += self.data
        return bytes(out)


def write(argv):
    if not argv:
        raise SystemExit("write: missing output file")
    out_path = argv[0]
    args = argv[1:]
    records = []
    plain = False
    header = None
    keep_header = False
    truncate = None
    i = 0

    def need(count):
        if i + count > len(args):
            raise SystemExit("write: %s needs %d value(s)" % (args[i - 1], count))

    while i < len(args):
        opt = args[i]
        i += 1
        if opt in ("--text", "--file", "--hex"):
            need(2)
            path, value = args[i], args[i + 1]
            i += 2
            if opt == "--text":
                data = value.encode("utf-8")
            elif opt == "--file":
                with open(value, "rb") as f:
                    data = f.read()
            else:
                data = bytes.fromhex(value)
            records.append(Record(path, data))
        elif opt in ("--raw", "--no-nul", "--size"):
            if not records:
                raise SystemExit("write: %s before any record" % opt)
            if opt == "--raw":
                records[-1].raw = True
            elif opt == "--no-nul":
                records[-1].nul = False
            else:
                need(1)
                records[-1].size = int(args[i], 0)
                i += 1
        elif opt == "--plain":
            plain = True
        elif opt == "--header":
            need(1)
            header = bytearray.fromhex(args[i])
            i += 1
            if len(header) != 4:
                raise SystemExit("write: --header needs 4 bytes")
        elif opt == "--keep-header":
            keep_header = True
        elif opt == "--truncate":
            need(1)
            truncate = int(args[i], 0)
            i += 1
        else:
            raise SystemExit("write: unknown option %s" % opt)

    if header is None:
        header = bytearray(b"ZK\x00\x00")
    if not keep_header:
        if plain:
            header[2] &= 0xFE
        else:
            header[2] |= 0x01
    body = b"".join(r.encode() for r in records)
    if not plain:
        body = bytes(b ^ SCRAMBLE_KEY for b in body)
    data = bytes(header) + body
    if truncate is not None:
        data = data[:truncate] if truncate >= 0 else data[:len(data) + truncate]
    parent = os.path.dirname(out_path)
    if parent:
        os.makedirs(parent, exist_ok=True)
    with open(out_path, "wb") as f:
        f.write(data)


def list_bundle(argv):
    if len(argv) != 1:
        raise SystemExit("list: needs one bundle file")
    with open(argv[0], "rb") as f:
        data = f.read()
    if len(data) < 4:
        print("stop\t0")
        return
    body = data[4:]
    if data[2] & 1:
        body = bytes(b ^ SCRAMBLE_KEY for b in body)
    pos = 0
    lines = []
    while pos < len(body):
        nul = body.find(b"\x00", pos)
        if nul < 0 or nul + 5 > len(body):
            lines.append("stop\t%d" % (pos + 4))
            break
        stored = body[pos:nul]
        size = int.from_bytes(body[nul + 1:nul + 5], "little")
        if nul + 5 + size > len(body):
            lines.append("stop\t%d" % (pos + 4))
            break
        lines.append("%08x\t%d\t%s" % (key_of(stored), size,
                                       stored.decode("utf-8", "replace")))
        pos = nul + 5 + size
    sys.stdout.write("".join(line + "\n" for line in lines))


def main(argv):
    if not argv or argv[0] not in ("write", "list"):
        raise SystemExit(__doc__)
    if argv[0] == "write":
        write(argv[1:])
    else:
        list_bundle(argv[1:])


if __name__ == "__main__":
    main(sys.argv[1:])
