#!/usr/bin/python3
"""Writes the generated (binary) seed inputs of one fuzz target.

Usage: make_seeds.py NAME OUTDIR

Targets without generated seeds get none; their text seeds live in
fuzz/corpus/NAME/. The archives and update packs come from the writers in
tools/, so the fuzzer starts from inputs that pass the header checks.
"""

import os
import struct
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import spk_writer  # noqa: E402
import update_pack_writer  # noqa: E402

TEXT = "line one\r\nline two\tcell\r\n"
LONG = bytes((i * 7 + i // 13) & 0xFF for i in range(1300))

# Member names; fuzz/pack_archive_fuzz.cpp opens exactly these.
ARCHIVES = {
    "plain": {"members": [{"name": "./a.txt", "text": TEXT, "compressed": False}]},
    "sectors": {"members": [{"name": "./b.bin", "hex": LONG.hex()}]},
    "attributes": {
        "members": [{"name": "./a.txt", "text": TEXT, "version": [1, 2, 3, 4]},
                    {"name": "./c/d.dat", "hex": LONG[:700].hex(), "compressed": False}],
        "attributes": {"version": 100, "arrays": 15}},
    "enciphered": {
        "members": [{"name": "./a.txt", "text": TEXT, "encrypt": True},
                    {"name": "./b.bin", "hex": LONG.hex(), "encrypt": True, "compressed": False},
                    {"name": "./e.txt", "text": TEXT * 3, "encrypt": True, "scramble": True}]},
    "packed": {
        "members": [{"name": "./b.bin", "hex": LONG.hex(),
                     "packed_sectors": {"1": {"mask": 64, "drop": 2}}}],
        "attributes": {"version": 100, "arrays": 9, "compressed": True}},
    "offset": {"header_offset": 512, "prefix_fill": 0x5A, "high_word_table": True,
               "block_table_plain": True,
               "members": [{"name": "./a.txt", "text": TEXT},
                           {"name": "./e.txt", "text": "x", "compressed": False}]},
    "cipher_no_flag": {
        "members": [{"name": "./b.bin", "hex": LONG.hex(), "cipher_without_flag": True}],
        "deleted": ["./gone.txt"]},
    "big_sectors": {"sector_shift": 1,
                    "members": [{"name": "./b.bin", "hex": (LONG * 2).hex(), "encrypt": True},
                                {"name": "./a.txt", "text": TEXT}],
                    "attributes": {"version": 100, "arrays": 1, "encrypt": True}},
}


def build_archive(manifest):
    import contextlib
    import io
    import json
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "a.spk")
        manifest = json.loads(json.dumps(manifest))
        with contextlib.redirect_stdout(io.StringIO()):
            spk_writer.build(manifest, out)
        with open(out, "rb") as f:
            return f.read()


def plain_tables(image):
    """The archive with its hash and block tables deciphered: the input form
    of the pack_archive_plain target, which enciphers them again."""
    out = bytearray(image)
    for base in range(0, len(out) - 67, 512):
        if struct.unpack_from("<I", out, base)[0] != spk_writer.MAGIC:
            continue
        (hash_off, block_off, hash_n, block_n) = struct.unpack_from("<IIII", out, base + 20)
        hash_high, block_high = struct.unpack_from("<HH", out, base + 44)
        hash_pos = base + (hash_high << 32) + hash_off
        block_pos = base + (block_high << 32) + block_off
        block_n = min(block_n, hash_n)
        h = out[hash_pos:hash_pos + hash_n * 16]
        out[hash_pos:hash_pos + len(h)] = spk_writer.decipher(bytes(h), spk_writer.HASH_TABLE_KEY)
        b = bytes(out[block_pos:block_pos + block_n * 16])
        # The reader takes a block table whose flag bytes are all zero for a
        # plain one; the harness always enciphers, so decipher only what
        # the writer enciphered.
        if any(b[i * 16 + 12] for i in range(len(b) // 16)):
            out[block_pos:block_pos + len(b)] = spk_writer.decipher(b, spk_writer.BLOCK_TABLE_KEY)
        break
    return bytes(out)


def archives(plain):
    seeds = {}
    for name, manifest in ARCHIVES.items():
        image = build_archive(manifest)
        seeds[name + ".spk"] = plain_tables(image) if plain else image
    return seeds


def update_packs():
    seeds = {}
    for name, data, kw in [("empty", b"", {}),
                           ("text", TEXT.encode(), {}),
                           ("long", LONG, {}),
                           ("bad_crc", TEXT.encode(), {"crc": 1}),
                           ("bad_size", TEXT.encode(), {"size": 3})]:
        seeds[name + ".ssk"] = data + update_pack_writer.trailer(data, **kw)
    return seeds


def lzo_streams():
    import lzo  # Debian's python3-lzo
    seeds = {}
    for name, data in [("text", (TEXT * 5).encode()), ("long", LONG),
                       ("runs", b"a" * 300 + b"b" * 40 + LONG[:100]), ("one", b"z")]:
        stream = lzo.compress(data, 1, False)
        # Two bytes of output capacity, then the stream.
        seeds[name + ".lzo"] = struct.pack("<H", len(data)) + stream
        seeds[name + "_short.lzo"] = struct.pack("<H", max(0, len(data) - 1)) + stream
    return seeds


def cursors():
    import cursor_writer
    seeds = {}
    for name, sizes, bpp in [("c32", [32], 32), ("c24", [16], 24), ("c8", [8], 8), ("c4", [16], 4),
                             ("c1", [32], 1), ("two", [16, 32], 32)]:
        images = [cursor_writer.image(n, n, bpp, True) for n in sizes]
        data = struct.pack("<HHH", 0, 2, len(sizes))
        offset = 6 + 16 * len(sizes)
        for n, (img, colours) in zip(sizes, images):
            data += struct.pack("<BBBBHHII", n % 256, n % 256, colours % 256, 0, 3, 4, len(img), offset)
            offset += len(img)
        seeds[name + ".cur"] = data + b"".join(img for img, _ in images)
    return seeds


def dbg_frames():
    import game_wire

    def frame(payload):
        return struct.pack("<H", len(payload)) + payload

    def call(name, values):
        return b"\0" + name.encode() + b"\0" + game_wire.encode_values(values)

    seeds = {
        "break.bin": frame(call("AddBreakPoint", [("s", b"a.lua"), ("i", 3)])),
        "steps.bin": b"".join(frame(call(n, [])) for n in ("StepInto", "StepOver", "StepOut", "Go")),
        "watch.bin": frame(call("AddWatchExpression", [("s", b"x")])) +
                     frame(call("RemoveWatchExpression", [("s", b"x")])),
        "client.bin": frame(call("Break", [("s", b"a.lua:3")])) + frame(call("PrintMsg", [("s", b"hi")])) +
                      frame(b"\x01\x00") + frame(b"\x02\x01" + bytes(196)) + frame(b"\x03\x00"),
        "table.bin": frame(call("Expressions", [("t", [(("u", 1), ("s", b"v")), (("s", b"k"), ("t", []))])])),
        "layer.bin": frame(call("ChangeCurStackLayer", [("i", 1)])),
        "split.bin": frame(call("Go", []))[:3],
    }
    return seeds


def tab_configs():
    header = "ID\tName\tRate\tMax Level\tDesc\r\n1\t0\t1\t0\t1\r\n"
    rows = "1\tsword\t0.5\t60\tsharp\r\n2\t\t-1.25\t\ttwo\nlines\r\n"
    return {
        "table.txt": (header + rows).encode(),
        "reload.txt": (header + rows).encode() + b"\0" + (header + "1\tSWORD\t2\t61\tdull\r\n").encode(),
        "columns_moved.txt": ("Desc\tID\r\n1\t1\r\nx\t7\r\n").encode(),
    }


def npc_set_msgs():
    """A whole message of every layout the NPC set reads, for objects 1 to 3;
    the first byte selects the id (25 + byte)."""
    import struct
    lengths = {25: 78, 26: 36, 27: 14, 28: 40, 29: 24, 30: 40, 31: 6, 32: 21, 33: 8, 34: 20,
               35: 20, 36: 20, 37: 13, 57: 27, 61: 5, 62: 17, 69: 17, 70: 12, 71: 12,
               73: 7, 74: 7, 75: 9, 78: 9, 85: 7}
    seeds = {}
    for msg_id, length in lengths.items():
        for obj in (1, 2, 3):
            body = bytearray(length)
            body[0] = msg_id - 25
            struct.pack_into("<I", body, 1, obj)
            if msg_id == 25:
                struct.pack_into("<H", body, 5, 1)
            if msg_id == 31:
                body[5] = 1
            seeds["msg%d_obj%d.bin" % (msg_id, obj)] = bytes(body)
    return seeds


def status_msgs():
    """Runs of whole status messages for objects 1 (the own avatar) and 2,
    templates 1 to 4: each message is {length - 1, id byte (99 + byte % 5),
    body}."""
    def msg(selector, body):
        whole = bytes([selector]) + body
        return bytes([len(whole) - 1]) + whole

    seeds = {}
    for obj in (1, 2):
        for template in (1, 2, 3, 4):
            listed = msg(0, struct.pack("<IIhIh", obj, 7, template, 0, template) + b"\0")
            added = msg(1, struct.pack("<IIh", obj, 8, template))
            removed = msg(3, struct.pack("<II", obj, 7))
            seeds["obj%d_t%d.bin" % (obj, template)] = listed + added + removed
    for template in (1, 3):
        own = msg(2, struct.pack("<IhiB", 9, template, 100, 2))
        fields = b"".join(msg(4, struct.pack("<IBi", 9, field, 50)) for field in (0, 1, 2))
        seeds["self_t%d.bin" % template] = own + own + fields + msg(3, struct.pack("<II", 1, 9))
    return seeds


def pet_msgs():
    """Runs of whole pet messages (id 136) for pets 1 and 2 of templates 1 to
    3: each message is {length - 1, sub-id byte, body}."""
    def msg(sub, body):
        whole = bytes([sub]) + body
        return bytes([len(whole) - 1]) + whole

    def record(pet, template, name=b"Rex"):
        fields = struct.pack("<IHIBBiBiiBBiHI4xiiBBIBiI6B", pet, template, 1, 0, 0, 5, 2, 9, 3, 0, 1, 10, 2, 0,
                             1, 50, 0, 0, 0, 0, 0, 0, 50, 60, 70, 80, 90, 100)
        return fields + name + b"\0"

    seeds = {}
    for pet in (1, 2):
        for template in (1, 2, 3):
            added = msg(0, record(pet, template))
            unary = msg(1, struct.pack("<IBiBiBi", pet, 1, 5, 13, 7, 6, 2))
            compound = msg(2, struct.pack("<IBBiiii", pet, 6, 15, 1, 2, 3, 4) + struct.pack("<BBii", 0, 3, 9, 9))
            skills = msg(3, struct.pack("<I9I", pet, 1, 2, 3, 0, 4001, 0, 0, 0, 0))
            refresh = msg(4, record(pet, template, b"Max"))
            seeds["pet%d_t%d.bin" % (pet, template)] = added + unary + compound + skills + refresh + added
    return seeds


def ride_msgs():
    """Runs of whole mount messages: rides 5 to 7 of templates 1 to 3 added,
    replaced, changed and viewed; each message is {length - 1, id byte
    (80 + byte % 5), body}."""
    def msg(selector, body):
        whole = bytes([selector]) + body
        return bytes([len(whole) - 1]) + whole

    def record(ride, template, exp=0, owner=None):
        body = struct.pack("<IHqI", ride, template, exp, 1) + b"Ride".ljust(32, b"\0")
        body += struct.pack("<HBBBHB", 100, 2, 1, 0, 0, 0) + bytes(6) + struct.pack("<8i", *range(8))
        body += struct.pack("<10H", 1, 2, 4001, 0, 0, 0, 0, 0, 0, 0)
        return body + (struct.pack("<I", owner) if owner is not None else b"")

    seeds = {}
    for template in (1, 2, 3):
        adds = b"".join(msg(2, record(ride, template)) for ride in (5, 6, 7, 8))
        again = msg(2, record(6, template, exp=(1 << 32) + 5))
        unary = msg(0, struct.pack("<I", 5) + struct.pack("<Bi", 4, 2) + struct.pack("<Bi", 14, 1))
        accs = msg(1, struct.pack("<I", 6) + struct.pack("<BBi", 0, 0, 50))
        skills = msg(3, struct.pack("<IB", 7, 2) + struct.pack("<II", 3, 4))
        view = msg(4, record(40, template, exp=-1, owner=3))
        seeds["rides_t%d.bin" % template] = adds + again + unary + accs + skills + view
    return seeds


def missle_msgs():
    """Runs of whole missile messages built by the missile codec: each
    message is {length - 1, id selector (90, 92, 93, 94, 95, 96 by byte %
    6), body}; the own avatar is object 1, templates 1 to 4."""
    import missile_codec

    selectors = {90: 0, 92: 1, 93: 2, 94: 3, 95: 4, 96: 5}

    def msg(body):
        whole = bytes([selectors[body[0]]]) + body[1:]
        return bytes([len(whole) - 1]) + whole

    seeds = {}
    for template in (1, 2, 3, 4):
        created = msg(missile_codec.missile_create(7, template, 1, 10100, 10000, 100, (65536, 0, 0), 200, 0, 1,
                                                   2 if template == 3 else 0, 0))
        angled = msg(missile_codec.missile_create_angles(8, template, 1, 1, 0, 0, 16384, 0, 0, 10200, 10000, 100,
                                                         (1, 2, 3), 0, 1, 1))
        placed = msg(missile_codec.missile_place(7, 10300, 10000, 100, (0, 0, 0), 255, 0, 1))
        speeds = msg(missile_codec.missile_speeds(8, 300, -5, 0))
        ends = b"".join(msg(missile_codec.missile_end(i, op, 3 if op == 1 else None)) for i, op in ((7, 0), (8, 1)))
        seeds["t%d.bin" % template] = created + angled + placed + speeds + msg(missile_codec.missile_pos(7)) + ends
    return seeds


def skill_msgs():
    """Runs of whole skill-list messages: each message is {length - 1, id
    byte (86, 87, 88, 89, 98 by byte % 5), body}; skills 1 to 8 exist."""
    def msg(selector, body):
        whole = bytes([selector]) + body
        return bytes([len(whole) - 1]) + whole

    seeds = {}
    for state in (1, 2):
        records = b"".join(struct.pack("<hBBBi", skill, 1, state, 1, 500) for skill in (1, 2, 3, 9))
        listed = msg(0, struct.pack("<i", 4) + records)
        words = msg(2, struct.pack("<h", 2) + struct.pack("<Bi", 0, 3 - state) + struct.pack("<Bi", 47, 1))
        cooled = msg(3, struct.pack("<hBi", 3, 0, 2000)) + msg(3, struct.pack("<hBi", 3, 1, 0))
        points = msg(4, struct.pack("<i", 6))
        result = msg(1, struct.pack("<IBB", 2, 1, 10))
        seeds["state%d.bin" % state] = listed + words + cooled + points + result
    return seeds


def task_msgs():
    """Runs of task messages: each piece is {body length u16, sub-id, body};
    a full list with two running tasks, then the small sub-ids and the
    dialogues."""
    def piece(sub, body):
        return struct.pack("<HB", len(body), sub) + body

    seeds = {}
    head = struct.pack("<H", 3) + bytes(4) + bytes([1] * 4096)
    records = b"".join(struct.pack("<I5i5iB", task, 1, 2, 3, 4, 5, -3, -3, -3, -3, 60, 1) for task in (1, 7))
    full = piece(0, head + records + bytes(20))
    small = (piece(1, struct.pack("<IIi", 7, 1, 30)) + piece(2, struct.pack("<IB", 2, 4))
             + piece(7, struct.pack("<I", 9)) + piece(8, struct.pack("<IBi", 7, 2, 5))
             + piece(9, struct.pack("<IBB", 1, 0, 2)) + piece(11, struct.pack("<IB", 3, 1))
             + piece(12, struct.pack("<HB", 4, 1)) + piece(13, struct.pack("<Hi", 25, -1))
             + piece(14, struct.pack("<IB", 7, 1)))
    dialogues = (piece(3, struct.pack("<II", 1, 0) + b"Hello\0Yes\0No\0") + piece(4, b"")
                 + piece(5, struct.pack("<h", 2) + b"Say\0") + piece(6, struct.pack("<hH", 2, 900) + b"a\0b\0"))
    seeds["list.bin"] = full + small
    seeds["dialogues.bin"] = dialogues + piece(3, struct.pack("<II", 1, 0) + b"cut")
    return seeds


def combat_msgs():
    """Runs of whole combat results for objects 1 to 4 (2 casts skill 1) and
    hit events: each piece is {length - 1, selector, body}, the selector the
    layout (0 to 3) or 5 for a hit event {hit index + 1, target id}."""
    def piece(selector, body):
        whole = bytes([selector]) + body
        return bytes([len(whole) - 1]) + whole

    seeds = {}
    entry = struct.pack("<IH", 3, 0x7F) + bytes([6, 9]) + struct.pack("<ihhh", -7, 3, -2, 5)
    for hit_count in (0, 3):
        layout0 = piece(0, bytes([1, hit_count, 0]) + struct.pack("<IIH", 1, 2, 0x1BFF) + bytes([1]) + entry)
        layout1 = piece(1, bytes([255, hit_count, 0]) + struct.pack("<HI", 1, 2) + entry)
        hurt = piece(2, bytes([2, hit_count]) + struct.pack("<IIBBI", 2, 3, 0x21, 0, 1) + bytes(23))
        layout3 = piece(3, bytes([0, 0, 0]) + struct.pack("<IIH", 1, 2, 0x0401))
        events = b"".join(piece(5, bytes([k + 1, 3])) for k in (-1, 1, 2, 3))
        seeds["casting_%d.bin" % hit_count] = layout0 + layout1 + hurt + layout3 + events
    return seeds


def talent_msgs():
    """Runs of talent chunks: {op, two bytes, ...}; op 0 is a message 97
    whose length is the two bytes (little-endian) and follows them, other ops
    a point operation with the two bytes as signed arguments."""
    import talent_codec

    def message(body):
        return bytes([0]) + struct.pack("<H", len(body)) + body

    styles = [{"main": 1, "left": 6, "suit": 2, "groups": [[[1, 2], [4, 1]], [[2, 3]]]},
              {"main": 2, "left": 9, "groups": [[[5, 1]], [[3, 1]], [[7, 7]]]}]
    full = talent_codec.talents(styles, current=1)
    ops = bytes([1, 1, 2, 1, 4, 1, 2, 4, 1, 3, 4, 0, 7, 0, 0, 5, 0, 0, 6, 3, 0xFE, 7, 1, 1])
    return {
        "two_styles.bin": message(full) + ops + message(full),
        "cut.bin": message(full[:400]) + ops,
        "counts.bin": message(talent_codec.talents(styles, count=3)) + message(full) + ops,
    }


def item_records():
    """Runs of item records: {selector, u16 length, record}; selector 0 a net
    record, 1 an update record, 2 an add record, 3 the item's own net record
    read back."""
    import item_records as ir

    def chunk(selector, body):
        return bytes([selector]) + struct.pack("<H", len(body)) + body

    stone = {"general": 6, "detail": 1, "colour": 3, "roll": 40, "percents": [60], "ids": [1]}
    weapon = {"detail": 16, "particular": 1, "level": 1}
    net = ir.net(slot_count=9, inlays=[stone] * 7, percents=[50, 100], ids=[1, 2], roll=60, **weapon)
    packed = ir.net(flags=8, content="6,1,0,0,3,1|6,3,0,0,2,0", **weapon)
    update = ir.update(kind={"general": 0, "detail": 16, "particular": 1, "level": 1},
                       base={"count": 3, "roll": 70, "id": 5}, gain_sum=4,
                       inlays={"slots": 9, "records": [stone] * 6}, batches=[[50, 1], [100, 2]])
    add = ir.add(general=0, detail=16, particular=1, level=1, roll=50, batches=[[50, 1]],
                 content="6,1,0,0,2,0")
    return {
        "net.bin": chunk(0, net) + chunk(3, b"") + chunk(0, packed),
        "update.bin": chunk(1, update) + chunk(1, update[:100]) + chunk(3, b""),
        "add.bin": chunk(2, add) + chunk(0, net[:300]) + chunk(2, add[:-1]),
    }


def power_msgs():
    """Runs of power messages: {u16 length of the body after the sub-id,
    sub-id byte, body}."""
    import power_codec as pc

    def chunk(msg):
        return struct.pack("<H", len(msg) - 2) + bytes([msg[1]]) + msg[2:]

    powers = [{"room": 0, "pos": i, "id": 100 + i, "template": 1 + i % 3, "level": 1} for i in range(5)]
    full = pc.full_state(ex_store=[1, 2, 3], powers=powers, rooms=(20, 8, 8, 8), npcs=[[1, 0, 1, 0]])
    view = pc.power_view(9, [{"room": r, "pos": p, "id": 200 + 8 * r + p, "template": 1}
                             for r in (1, 2, 3) for p in range(8)])
    rest = (pc.power_set(0, 5, 300, 2), pc.power_moved(0, 0, 1, 0), pc.power_field(1, 101, 50),
            pc.winger_attr(2, 30), pc.room_size(0, 9), pc.npc_offer(1, 1, 4), pc.ex_store_add(2),
            pc.ex_store_remove(0), pc.power_removed(102))
    return {
        "full.bin": chunk(full) + chunk(full),
        "all.bin": b"".join(chunk(m) for m in (full, view) + rest),
        "cut.bin": chunk(full[:-1]) + chunk(pc.full_state(count=9)) + chunk(view[:40]) + chunk(pc.power_view(1, count=3)),
    }


def chat_msgs():
    """Runs of chat messages: {u16 length of the body after the sub-id,
    sub-id byte, body}."""
    import chat_codec as cc

    def chunk(msg):
        return struct.pack("<H", len(msg) - 2) + bytes([msg[1]]) + msg[2:]

    every = (cc.text_by_id(1, kind=1, args=["a", "b", "c", "d"]), cc.text("plain", kind=4),
             cc.npc_talk_id(5, 2), cc.npc_talk(5, "hi"), cc.channel_by_id("Ann", 3, 1, kind=2),
             cc.channel("Foe", 2, "x" * 300), cc.channel("Ann", 8, "loud", kind=2, flags=0x21),
             cc.private("Bob", "yo", direction=0x13), cc.banner(0, 9, 1, 0, ["w"]), cc.typing("Bob", 1), cc.roll(),
             cc.text_by_id7(4, kind=2, args=["1", "2", "3", "4", "5", "6", "7"]))
    return {
        "all.bin": b"".join(chunk(m) for m in every),
        "cut.bin": b"".join(chunk(m[:-1]) for m in every if len(m) > 2),
    }


def ib_msgs():
    """Runs of cash shop messages: {u16 length of the body, sub-id byte,
    body without the id and sub-id bytes}."""
    import ib_codec

    def chunk(msg):
        return struct.pack("<H", len(msg) - 2) + bytes([msg[1]]) + msg[2:]

    goods = [{"id": 1, "tag": 3}, {"id": 2, "time": 60}, {"id": 3, "left": 2}, {"id": 4, "total": 5}]
    msgs = (ib_codec.ib_message(0, goods, list_type=2), ib_codec.ib_message(0, goods[:2], list_type=8),
            ib_codec.ib_message(1, offers=[[1, 2, 3, 0]]), ib_codec.ib_message(2, offers=[[4, 5, 6, 1]]),
            ib_codec.ib_message(3, goods[:1]))
    return {
        "all.bin": b"".join(chunk(m) for m in msgs),
        "cut.bin": chunk(ib_codec.ib_message(0, goods, corrupt=True)) + chunk(ib_codec.ib_message(1, count=5)) +
        chunk(ib_codec.ib_message(3, goods[:1])[:100]),
    }


def verify_msgs():
    """Runs of verification picture messages: {u16 length of the body after
    the sub-id, sub-id byte, body}."""
    import verify_reference as vr

    def chunk(msg):
        return struct.pack("<H", len(msg) - 2) + bytes([msg[1]]) + msg[2:]

    whole = vr.picture(7, 3)
    return {
        "whole.bin": chunk(whole) + chunk(vr.picture(1, 9)),
        "cut.bin": chunk(whole[:-1]) + chunk(whole[:3]) + chunk(whole + bytes(4)),
    }


def mail_msgs():
    """Runs of mailbox messages: {u16 length of the body, selector byte (the
    sub-id; the top bit starts the automatic fetch), body without the id and
    sub-id bytes}."""
    import mail_codec as mc

    def chunk(msg, fetch=False):
        return struct.pack("<H", len(msg) - 2) + bytes([msg[1] | (0x80 if fetch else 0)]) + msg[2:]

    entries = [{"id": 7, "sender": "Ann", "money": 5, "has_plus": 1}, {"id": 8, "cost": 3, "state": 1}]
    items = [{"general": 1, "detail": 1, "count": 2}] * 2
    listed = mc.mail_message(2, v=1, entries=entries)
    opened = mc.mail_message(3, id=7, text="hi", plus=items)
    return {
        "all.bin": b"".join(chunk(m) for m in (
            mc.mail_message(0, count=2), mc.mail_message(1, flags=1, sender="Ann", title="Gift"), listed, opened)) +
        chunk(mc.mail_message(4, id=7), True) + chunk(mc.mail_message(5, id=7, index=0), True),
        "cut.bin": chunk(listed[:200]) + chunk(mc.mail_message(2, count=3, entries=entries)) + chunk(listed) +
        chunk(mc.mail_message(3, id=7, text="hi", plus=items * 4)) + chunk(opened[:400]) +
        chunk(mc.mail_message(3, id=8, text="x", text_len=300)),
    }


def stall_msgs():
    """Runs of stall messages: {u16 length of the body, body without its id
    byte}."""
    import stall_codec as sc

    def chunk(msg):
        return struct.pack("<H", len(msg) - 1) + msg[1:]

    item = sc.stall_message(0, id=9, price=5, record={"general": 1, "detail": 1, "count": 3})
    pet = sc.stall_message(2, id=7, price=9, record={"template": 1, "name": "Rex"})
    return {
        "adds.bin": chunk(item) + chunk(pet),
        "all.bin": chunk(item) + chunk(pet) + chunk(sc.stall_message(1, id=9)) + chunk(sc.stall_message(3, id=7)),
        "cut.bin": chunk(item[:482]) + chunk(pet[:184]) + chunk(sc.stall_message(1, id=9)[:5]),
    }


def auction_gm_msgs():
    """Runs of messages 131 and 135: {u16 length of the body after the
    sub-id, selector byte (bit 0: 135; sub-id in bits 1 and 2), body}."""
    import auction_codec as ac

    def chunk(msg):
        selector = (1 if msg[0] == ac.GM else 0) | (msg[1] << 1)
        return struct.pack("<H", len(msg) - 2) + bytes([selector]) + msg[2:]

    stone = {"general": 6, "detail": 1, "colour": 3}
    item = {"detail": 16, "particular": 1, "level": 1, "slot_count": 9, "inlays": [stone] * 7}
    offers = ac.auction_message(0, offers=[{"id": i, "seller": "S", "item": item, "once": 9} for i in range(7)])
    requests = ac.auction_message(1, requests=[{"id": 1, "kind": "0,16,1,1", "quality": 2},
                                              {"id": 2, "kind": ""}, {"id": 3, "kind": "6,1,0,0"}])
    questions = ac.gm_message(questions=[{"id": 1, "question": "q" * 300, "answer": "a"}] * 3)
    return {
        "all.bin": chunk(offers) + chunk(requests) + chunk(questions) + chunk(offers),
        "cut.bin": chunk(offers[:-1]) + chunk(ac.auction_message(0, count=8)) + chunk(requests[:50]) +
        chunk(ac.gm_message(count=11)) + chunk(questions[:600]),
    }


def treasure_welfare_msgs():
    """Runs of messages 120 and 121: {u16 length of the body, selector byte
    (even 120, odd 121), body without its id byte}."""
    import treasure_codec as tc

    def chunk(msg):
        return struct.pack("<H", len(msg) - 1) + bytes([msg[0] & 1]) + msg[1:]

    links = tc.treasure_links("luck", 1, 2, ["a", "b", "c"])
    many = tc.treasure_links(links=["x"] * 60)
    board = tc.welfare_items([[0, 0, 0, 1], [29, 2, 1, 4], [40, 1, 0, 0]])
    return {
        "links.bin": chunk(links) + chunk(tc.treasure_links()),
        "many.bin": chunk(many),
        "board.bin": chunk(board) + chunk(tc.welfare_items([[k % 30, 1, 0, k] for k in range(35)])),
        "cut.bin": chunk(tc.treasure_links(links=["a"], count=4)) + chunk(tc.welfare_items([[1, 0, 0, 0]], count=3))
        + chunk(links[:30]),
    }


def item_msgs():
    """Runs of item module messages: {u16 length of the body, id byte
    (104 + byte % 20), body without its id byte}."""
    import item_codec as ic

    def chunk(msg):
        return struct.pack("<H", len(msg) - 1) + bytes([msg[0] - 104]) + msg[1:]

    herb = {"general": 1, "detail": 1, "count": 5}
    blade = {"general": 0, "detail": 16, "particular": 1, "level": 1, "place": 0}
    adds = (ic.item_add(gain=0, id=11, place=1, column=2, **herb), ic.item_add(gain=3, id=12, column=5, **blade),
            ic.item_add(gain=1, id=13, place=1, column=2, content="6,1,0,0,2,0", **herb))
    rest = (ic.item_field(11, 4, 9), ic.item_slots(12, 2, records=[{"general": 6, "detail": 1}]),
            ic.item_suits([[12, 11]]), ic.item_money(50, 1, 2, 1), ic.item_bind_money(3, 4, 1),
            ic.item_secret([{"name": "Ann", "kind": [1, 1, 0, 0]}]), ic.item_cool_down(1, 2),
            ic.item_reset(12), ic.item_replace(12), ic.item_delete(11, 4), ic.item_clear(0, 5),
            ic.item_view(12), ic.item_shop(1, rows=[[1, 1, 100]]), ic.item_shop_row(1, 1), ic.item_move(1, 2, 1, 3))
    return {
        "adds.bin": b"".join(chunk(m) for m in adds),
        "all.bin": b"".join(chunk(m) for m in adds + rest),
        "cut.bin": chunk(adds[0][:140]) + chunk(ic.item_suits([[1]], count=3)) + chunk(ic.item_secret(count=9)),
    }


def activity_msgs():
    """Runs of activity messages: {u16 length of the body, selector (0 sign-up
    137, 1 star signs 138, 2 quiz 140), body without its id byte}."""
    import activity_codec as ac

    def chunk(msg):
        return struct.pack("<H", len(msg) - 1) + bytes([{137: 0, 138: 1, 140: 2}[msg[0]]]) + msg[1:]

    quiz = ac.quiz_state(id=3, index=2, elapsed=5, ranks=[("Ann", 10), ("Bob", 7)])
    signs = (ac.player_codec.fortune(3, 4, 1), ac.player_codec.speed_match([(1, 30, "Cid")]),
             ac.player_codec.stamp_state(2, 1, 0, [1, 2]), ac.player_codec.stamp_changes([(15, 2), (3, 1)]))
    return {
        "quiz.bin": chunk(quiz),
        "all.bin": b"".join(chunk(m) for m in (ac.player_codec.signup_data(3, 1, 0, [1700000000]),) + signs + (quiz,)),
        "cut.bin": chunk(ac.quiz_state(ranks=[("A", 1)], count=4)) + chunk(quiz[:20]) + chunk(signs[1][:40]),
    }


def race_ranking_msgs():
    """Runs of whole ranking (132) and battle race (143) messages built by
    their codecs: each is {u16 length of the body, selector (bit 0: 143),
    body after the id byte}."""
    import race_codec
    import ranking_codec

    def run(*messages):
        out = b""
        for m in messages:
            body = m[1:]
            out += struct.pack("<HB", len(body), 1 if m[0] == race_codec.BATTLE_RACE else 0) + body
        return out

    rows = [{"rank": r, "name1": "n%d" % r, "score": 1000 - r} for r in range(1, 16)]
    return {
        "page.bin": run(ranking_codec.ranking_message(0, stamp=3, list=1, score_type=5, rows=rows),
                        ranking_codec.ranking_message(4, list=1, score_type=5, row={"rank": 2}),
                        ranking_codec.ranking_message(8, map=7, entries=[{"name": "a"}, {"name": "b"}])),
        "inst.bin": run(ranking_codec.ranking_message(1, key=65538, names=["a"]),
                        ranking_codec.ranking_message(3, key=65538, time=1700000000),
                        ranking_codec.ranking_message(2, kind=1, value=5)),
        "race.bin": run(race_codec.race_message(0, [{"rank": 1}, {"rank": 2}]),
                        race_codec.race_message(1, [{"op": 0}, {"op": 1}, {"op": 0}]),
                        race_codec.race_message(2, [{"winner": 1}]),
                        race_codec.race_message(3)),
    }


def friend_msgs():
    """Runs of friend messages: {u16 length of the body, sub-id byte, body
    without the id and sub-id bytes}."""
    import friend_codec as fc

    def chunk(msg):
        return struct.pack("<H", len(msg) - 2) + bytes([msg[1]]) + msg[2:]

    full = fc.friend_message(0, "calm", [{"name": "Friends", "id": 1}, {"name": "Black", "id": 2},
                                         {"name": "Pals", "id": 9}],
                             [{"name": "Ann", "group": 1}, {"name": "Bo", "group": 9, "online": 1},
                              {"name": "Cy", "group": 2}])
    rest = (fc.friend_message(1, name="Dee", group=9), fc.friend_message(1, name="Ann", group=2),
            fc.friend_message(2, name="Bo", online=0, contact=1), fc.friend_message(5, first=1, second=2))
    return {
        "all.bin": b"".join(chunk(m) for m in (full,) + rest),
        "cut.bin": chunk(full[:-1]) + chunk(fc.friend_message(0, friends=[{"name": "E"}], friend_count=9)) +
        chunk(rest[2][:20]),
    }


def team_msgs():
    """Runs of team messages: {u16 length of the body, sub-id byte, body
    without the id and sub-id bytes}."""
    import team_codec as tc

    def chunk(msg):
        return struct.pack("<H", len(msg) - 2) + bytes([msg[1]]) + msg[2:]

    snapshot = tc.team_message(1, team=9, kind=2, members=[{"id": 50, "name": "Ann", "mark": 2},
                                                           {"id": 91, "name": "Bo", "group": 1}])
    rest = (tc.team_message(0, member={"id": 60, "name": "Cy"}), tc.team_message(2, id=50, level=9, bits=1),
            tc.team_message(5, id=77, group=1), tc.team_message(6, desc="go"),
            tc.team_message(7, teams=[{"team": 1}] * 33), tc.team_message(8, members=[{"kind": 2}] * 31),
            tc.team_message(9, players=[{"id": 1}] * 11), tc.team_message(10, entries=[{"id": 2}] * 31),
            tc.team_message(11, teams=[{"id": 3}], count=255))
    return {
        "all.bin": b"".join(chunk(m) for m in (snapshot,) + rest),
        "cut.bin": chunk(snapshot[:9]) + chunk(rest[1][:36]) + chunk(rest[3][:74]),
    }


def league_msgs():
    """Runs of league messages: {u16 length of the body, sub-id byte, body
    without the id and sub-id bytes}."""
    import league_codec as lc

    def chunk(msg):
        return struct.pack("<H", len(msg) - 2) + bytes([msg[1]]) + msg[2:]

    base = lc.base_info("Oaks", "Ann", level=2, state=1, skills=[(7, 2)], pairs=[(1, 2)], bulletin="hi",
                        declaration="yo")
    lists = [lc.league_message(sub, records=[{}, {}]) for sub in sorted(lc.LISTS)]
    rest = (lc.league_message(2, records=[(8, 1), (2, 9)]), lc.league_message(7, names=["a", "b"]),
            lc.league_message(15, tasks=[(1, 0, 3), (2, 1, 0)]), lc.league_message(16, a=1, b=2),
            lc.league_message(36, group=2, records=[{}] * 3), lc.league_message(13, id=-1, kind=2))
    return {
        "all.bin": b"".join(chunk(m) for m in (base, *lists, *rest)),
        "cut.bin": chunk(base[:-3]) + chunk(lc.base_info(skills=[(1, 1)], skill_count=40, bulletin="x")) +
        chunk(lc.league_message(25, records=[{}], count=9)) + chunk(lc.league_message(36, group=1, count=20)),
    }


def tagged_values():
    """Tagged values of every kind, alone and in runs: {tag, payload} with
    the tags i, u, f, s, n and t (a table of key and value pairs ended by
    n)."""
    import game_wire as gw

    table = ("t", [(("i", 1), ("s", b"one")), (("s", b"k"), ("t", [(("u", 2), ("f", 0.5))])), (("f", 1.5), ("n",))])
    seeds = {
        "int.bin": gw.encode_value(("i", -7)),
        "uint.bin": gw.encode_value(("u", 0xFFFFFFFF)),
        "float.bin": gw.encode_value(("f", 2.25)),
        "text.bin": gw.encode_value(("s", b"hello")),
        "empty_text.bin": gw.encode_value(("s", b"")),
        "nil.bin": gw.encode_value(("n",)),
        "table.bin": gw.encode_value(table),
        "run.bin": gw.encode_values([("i", 1), ("s", b"a\0b"), ("n",), table, ("u", 3)]),
        "cut.bin": gw.encode_value(table)[:-3],
    }
    return seeds


def dispatch_msgs():
    """Whole server messages: calls of the gate's functions A (counts its
    arguments) and B (raises an error), a ping reply, a module message, and
    plain, nested and LZO bundles of them."""
    import game_wire as gw

    args = [("i", 5), ("s", b"text"), ("t", [(("i", 1), ("u", 2))]), ("n",), ("f", 0.25)]
    call_a = gw.server_call("A", args)
    call_b = gw.server_call("B", [])
    module = gw.enter_game(7, "A")
    inner = gw.bundle([call_a, gw.ping_reply(10)])
    return {
        "call_a.bin": call_a,
        "call_b.bin": call_b,
        "call_missing.bin": gw.server_call("C", [("i", 1)]),
        "ping.bin": gw.ping_reply(1234),
        "module.bin": module,
        "bundle.bin": gw.bundle([call_a, module, call_b]),
        "nested.bin": gw.bundle([inner, gw.bundle([inner, call_b]), gw.kicked(9)]),
        "packed.bin": gw.bundle([call_a, module, inner], compressed=True),
        "packed_nested.bin": gw.bundle([gw.bundle([call_a] * 20, compressed=True), call_b], compressed=True),
    }


def bundles():
    """Resource bundles, plain and scrambled, with the paths the harness
    looks up among their records."""
    import bundle_writer as bw

    def bundle(records, plain=False, header=b"ZK\0\0"):
        body = b"".join(bw.Record(path, data).encode() for path, data in records)
        flags = header[2] & 0xFE if plain else header[2] | 1
        if not plain:
            body = bytes(b ^ bw.SCRAMBLE_KEY for b in body)
        return header[:2] + bytes([flags]) + header[3:] + body

    records = [("./a", b"first"), ("settings/x.txt", TEXT.encode()), ("./misc/empty", b""),
               ("./b.bin", LONG[:300])]
    return {
        "plain.cfg": bundle(records, plain=True),
        "scrambled.cfg": bundle(records),
        "one.cfg": bundle(records[:1], plain=True),
        "empty.cfg": bundle([], plain=True),
        "cut.cfg": bundle(records, plain=True)[:-20],
    }


def role_lists():
    """Role lists (login message 3): none, one, full and more roles than are
    kept, roles marked for deletion, names that fill their field, and a count
    that names more records than the message carries."""
    import game_wire as gw

    roles = [{"name": "Ann", "level": 30, "prof": 2, "sex": 1, "map_id": 5, "element": 3, "key": 9},
             {"name": b"A" * 17, "destroy_seconds": 3600, "key": 12, "rename": 1, "freeze": 1},
             {"name": "Cy", "destroy_seconds": 0, "element": 255, "key": 4, "forbid_chat": 1},
             {"name": "Dee", "figure": range(24), "color": 0xFF00FF, "key": 40},
             {"name": "Eve", "key": 1, "state": 2},
             {"name": "Fay", "key": 50}]
    return {
        "none.bin": gw.role_list([]),
        "one.bin": gw.role_list(roles[:1], server_id=3),
        "three.bin": gw.role_list(roles[:3], total=8, page=1),
        "kept.bin": gw.role_list(roles[:5]),
        "more.bin": gw.role_list(roles),
        "cut.bin": gw.role_list(roles[:2], count=3),
    }


def player_msgs():
    """One whole message of every player message id (4 to 24)."""
    import game_wire as gw
    import player_codec as pc

    msgs = {
        "enter": gw.enter_game(8, "B", appearance=bytes(range(50)), text32="note", flag=1, server_value=99),
        "base": gw.base_data(exp=5000, fatigue=3, money=10, bind_money=4, attr2=1, attr5=7, attr6=2,
                             mute_until=60),
        "base_long": gw.base_data(length=80, money=1),
        "exp": gw.exp_sync(1 << 33),
        "fatigue": gw.fatigue_sync(12),
        "inst_times": bytes([8]) + struct.pack("<HBBH", 3, 1, 2, 5),
        "kick": gw.kicked(2),
        "kick_quiet": gw.kicked(8),
        "switch": gw.switch_server("10.0.0.1", 7000, "token", 1),
        "map_enter": gw.map_enter(1, 100, 200, 0, line=2, level=1, owner="Oaks"),
        "map_timer": gw.map_timer(30, 60),
        "leave_map": bytes([13]),
        "delay_new": gw.delayed_action(0, 5),
        "delay_cancel": gw.delayed_action(2, 0),
        "score_rank": gw.score_rank_percent(3, 40),
        "score": gw.score_percent(50),
        "achievements": pc.achievements([1, 0, 2, 1]),
        "titles": pc.titles([(1, -1), (7, 3600)]),
        "attr": gw.attr_change(5, 100),
        "shortcuts": pc.shortcuts([(1, 2, 3, 4, 5), (2, 9, 0, 0, 0)]),
        "prayable": pc.prayable_skills([(1, 10), (1, 11), (2, 20)]),
        "dialog": bytes([22]) + struct.pack("<I", 5),
        "gifts": pc.world_gifts([(1, 1, 0, 0, 2), (0, 16, 1, 1, 1)], value=3),
        "start": gw.start_game(),
    }
    return {name + ".bin": m for name, m in msgs.items()}


def prayer_gift_msgs():
    """Prayable-skill lists (message 21) and world-gift lists (message 23),
    whole and with counts past their records."""
    import player_codec as pc

    skills = [(1, 10), (1, 11), (2, 20), (3, 30)]
    gifts = [(1, 1, 0, 0, 2), (0, 16, 1, 1, 1), (6, 1, 0, 0, 5)]
    return {
        "skills.bin": pc.prayable_skills(skills),
        "skills_other_kind.bin": pc.prayable_skills(skills, kind=2),
        "skills_count.bin": pc.prayable_skills(skills, count=9),
        "gifts.bin": pc.world_gifts(gifts, value=8),
        "gifts_none.bin": pc.world_gifts([]),
        "gifts_count.bin": pc.world_gifts(gifts, count=5),
    }


def title_msgs():
    """Owned-title lists (message 18): none, some with and without an end,
    and one cut inside a record."""
    import player_codec as pc

    titles = [(1, -1), (7, 3600), (300, 0), (65535, 1)]
    return {
        "none.bin": pc.titles([]),
        "some.bin": pc.titles(titles),
        "cut.bin": pc.titles(titles)[:-2],
    }


def sub_id_offset(msg, first):
    """The message with its sub-id byte stored as its distance from the
    first sub-id the harness picks from, as the harness reads it back."""
    return msg[:1] + bytes([msg[1] - first]) + msg[2:]


def bowl_sign_msgs():
    """Treasure-bowl logs and names (129, sub-ids 3 and 4) and star-sign
    messages (138, sub-ids 0 to 3). The harness picks the module by byte 0
    (odd: 129) and the sub-id from byte 1 (129: 3 + byte % 2, 138: byte %
    4), so byte 1 of the bowl messages is stored as sub-id - 3."""
    import player_codec as pc

    def bowl(msg):
        return sub_id_offset(msg, 3)

    return {
        "bowl_log.bin": bowl(pc.tbowl_log([("Ann", 1700000000), ("B" * 17, 1)])),
        "bowl_log_count.bin": bowl(pc.tbowl_log([("Ann", 5)], count=4)),
        "bowl_names.bin": bowl(pc.tbowl_names(["Ann", "Bo", "C" * 17])),
        "fortune.bin": pc.fortune(3, 4, 1, (1, 2, 3)),
        "speed_match.bin": pc.speed_match([(1, 30, "Cid"), (2, 40, "D" * 20)]),
        "stamp_state.bin": pc.stamp_state(2, 1, 3, [1, 2, 3], 1700000000, 4, 5),
        "stamp_changes.bin": pc.stamp_changes([(15, 2), (3, 1), (0, -1)]),
    }


def rank_signup_msgs():
    """Recharge and cost rankings (132, sub-ids 5 to 7) and sign-up data
    (137 sub-id 0): the harness gives every input to both, the ranking's
    sub-id from byte 1 (5 + byte % 3), so byte 1 is stored as sub-id - 5."""
    import player_codec as pc

    def rank(msg):
        return sub_id_offset(msg, 5)

    return {
        "recharge.bin": rank(pc.recharge_rank([(1, 500), (2, 300)], first=7, second=9)),
        "history.bin": rank(pc.recharge_history([(1, 1700000000, 50), (3, 1700003600, 20)])),
        "cost.bin": rank(pc.cost_rank([(1, "Ann", "East", 900), (2, "B" * 17, "S" * 33, 1)], value=4)),
        "cost_count.bin": rank(pc.cost_rank([(1, "Ann", "East", 900)], count=6)),
        "signup.bin": pc.signup_data(3, 1, 1, [1700000000, 1700086400, 0, 5]),
    }


def npc_sync_msgs():
    """One whole message for each attribute handler; byte 0 picks the
    handler (byte % 13: 0 to 11 messages 26 to 36, 70 and 71, 12 the own
    avatar's message 25), its top bit marks the object as a player."""
    import npc_codec as nc

    msgs = [
        nc.enter_view(3, 1000, 2000, 5, run_speed=12, heading=90, action=2, params=(1, 2, 3, 4), spawn_row=7),
        nc.spawn_enter_view(3, 1000, 2000, spawn_row=12, model_option=1),
        nc.state_info(3, flags=0x1F, life_percent=50, name="Wolf", app_name="Grey"),
        nc.masked_update(3, mask=0xFFFF, owner=9, title_color=3, figure_block={"parts": {19: 2},
                         "entries": [[1, 100], [30, 2047]]}, display={"values": [1, 2, 3], "league": "Oaks"},
                         vip={"level": 2, "show": 1}, owner_name="Ann", names={"league": "L", "couple": "C"}),
        nc.player_info(3, 77, hair_color=5, titles=[1, 2, 3]),
        nc.life_mana(3, 100, 50, 10, 3),
        nc.percents(3, 40, 60, 5),
        nc.sync_words(3, [(0, 1), (5, -1), (200, 7)]),
        nc.attr_parts(3, [{"attr": 1, "parts": {"base": 10, "final": 12}}, {"attr": 200, "parts": {"add": 1}}]),
        nc.damage_parts(3, [{"kind": 0, "low": {"base": 1}, "high": {"final": 9}}, {"kind": 1, "low": {"add": 2}}]),
        nc.figure_parts(3, [(1, 2), (40, 1)]),
        nc.title_slots(3, [(0, 5), (9, 1)]),
        nc.own_enter(1, 5, 30, "Hero", "Knight", parts={19: 1, 16: 3}, life=100, mana=50, life_limit=200,
                     weapon_energy=4),
    ]
    seeds = {}
    for choice, msg in enumerate(msgs):
        player = next(b for b in range(128, 256) if b % 13 == choice)
        seeds["msg%d.bin" % msg[0]] = bytes([choice]) + msg
        seeds["msg%d_player.bin" % msg[0]] = bytes([player]) + msg
    return seeds


def map_msgs():
    """Byte 0 picks the case (byte % 4): 0 a map message 139, 1 a map entry
    of any length, 2 a whole map entry, 3 the cut-scene slot then a tick;
    the message follows with its id byte."""
    import game_wire as gw

    return {
        "marker_place.bin": bytes([0]) + gw.map_marker_place(4, 2, 300, 400),
        "marker_remove.bin": bytes([0]) + gw.map_marker_remove(4),
        "enter_outside.bin": bytes([1]) + gw.map_enter(1, 8000, 8000, 0, line=1, owner="Oaks"),
        "enter_city.bin": bytes([1]) + gw.map_enter(2, 100, 100, 5, level=2),
        "enter_unknown.bin": bytes([1]) + gw.map_enter(9),
        "enter_whole.bin": bytes([2]) + gw.map_enter(2, 50, 60)[:40],
        "movie.bin": bytes([3, 1]),
    }


def motion_files():
    """Motion files of both versions, with the group and action names the
    harness's tables know, key frames, segments, hit points and the action
    frame list, and a file whose count names more records than it has."""
    import sct_writer

    def action(name, frames, hits=1):
        return {"name": name, "move_mode": 1, "byte1": 3, "frames": frames, "nibbles": 0x21,
                "keys": [[0, 100, 200, 0, 1, 2, 3], [frames - 1, -400, 0, 5, 0, 0, 0]],
                "segments": [[1] + [0] * 11, [0, 5, 6]],
                "hits": [{"i32": {"0": 2, "54": 2, "58": 400, "66": 800, "526": 1}, "u8": {"525": 2}}] * hits,
                "values": [frames - 1 << 16 | 0, 7]}

    def sct(version, groups, **extra):
        return sct_writer.file_bytes(dict({"version": version, "groups": groups}, **extra))

    groups = [{"name": "unarmed", "actions": [action("stand", 10), action("run", 8, hits=2),
                                              {"name": "walk", "frames": 0}]},
              {"name": "sword", "actions": [action("jump", 12), action("unknown", 4)]},
              {"name": "nogroup", "actions": [action("stand", 3)]}]
    return {
        "v2.sct": sct(2, groups),
        "v1.sct": sct(1, groups[:2]),
        "kind1.sct": sct(2, [{"name": "bow", "actions": [dict(action("walk", 6), hits=[
            {"i32": {"54": 1}, "u8": {"58": 3}}])]}]),
        "bad_version.sct": sct(3, groups[:1]),
        "count.sct": sct(2, groups[:1], group_count=4),
        "cut.sct": sct(2, groups)[:900],
    }


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    name, out = argv
    if name == "pack_archive":
        seeds = archives(False)
    elif name == "pack_archive_plain":
        seeds = archives(True)
    elif name == "update_pack":
        seeds = update_packs()
    elif name == "lzo":
        seeds = lzo_streams()
    elif name == "cursor_file":
        seeds = cursors()
    elif name == "dbg_wire":
        seeds = dbg_frames()
    elif name == "tab_config":
        seeds = tab_configs()
    elif name == "npc_set_msg":
        seeds = npc_set_msgs()
    elif name == "status_msg":
        seeds = status_msgs()
    elif name == "pet_msg":
        seeds = pet_msgs()
    elif name == "missle_msg":
        seeds = missle_msgs()
    elif name == "combat_msg":
        seeds = combat_msgs()
    elif name == "skill_msg":
        seeds = skill_msgs()
    elif name == "ride_msg":
        seeds = ride_msgs()
    elif name == "task_msg":
        seeds = task_msgs()
    elif name == "talent_msg":
        seeds = talent_msgs()
    elif name == "item_records":
        seeds = item_records()
    elif name == "item_msg":
        seeds = item_msgs()
    elif name == "power_msg":
        seeds = power_msgs()
    elif name == "ib_msg":
        seeds = ib_msgs()
    elif name == "verify_msg":
        seeds = verify_msgs()
    elif name == "chat_msg":
        seeds = chat_msgs()
    elif name == "friend_msg":
        seeds = friend_msgs()
    elif name == "league_msg":
        seeds = league_msgs()
    elif name == "team_msg":
        seeds = team_msgs()
    elif name == "stall_msg":
        seeds = stall_msgs()
    elif name == "auction_gm_msg":
        seeds = auction_gm_msgs()
    elif name == "mail_msg":
        seeds = mail_msgs()
    elif name == "treasure_welfare_msg":
        seeds = treasure_welfare_msgs()
    elif name == "activity_msg":
        seeds = activity_msgs()
    elif name == "race_ranking_msg":
        seeds = race_ranking_msgs()
    elif name == "tagged_args":
        seeds = tagged_values()
    elif name == "dispatch":
        seeds = dispatch_msgs()
    elif name == "bundle":
        seeds = bundles()
    elif name == "role_list":
        seeds = role_lists()
    elif name == "player_msg":
        seeds = player_msgs()
    elif name == "prayer_gift_msg":
        seeds = prayer_gift_msgs()
    elif name == "title_msg":
        seeds = title_msgs()
    elif name == "bowl_sign_msg":
        seeds = bowl_sign_msgs()
    elif name == "rank_signup_msg":
        seeds = rank_signup_msgs()
    elif name == "npc_sync_msg":
        seeds = npc_sync_msgs()
    elif name == "map_msg":
        seeds = map_msgs()
    elif name == "motion_file":
        seeds = motion_files()
    else:
        seeds = {}
    os.makedirs(out, exist_ok=True)
    for file, data in seeds.items():
        with open(os.path.join(out, file), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
