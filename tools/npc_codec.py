#!/usr/bin/python3
"""Codec of the world objects' traffic (avatars, NPCs, monsters), for the test
peers.

Written from the message formats, not from the client's code. Builds on
game_wire (frames, the message registry). All fields little-endian; byte 0
is the message id. A packed position is 6 bytes read as one little-endian
48-bit number: x in bits 0-16, y in bits 17-33, a third 14-bit field in bits
34-47. Texts are NUL-terminated and follow each other directly.

Server to client (builders; every one takes the object id first):
  25  own avatar enters (variable): u32 id, u16 template, byte level, then
      78.. the attribute block: u16 life 8, u16 mana 10, i32 life limit 12,
      i32 mana limit 16, i32 ministun line 20, i32 bases of attributes 61 24,
      60 28, 63 32, 62 36, 6 40, 5 44, 7 48, 8 52, 12 56, 13 60, i32 weapon
      energy 64, i32 base of attribute 14 68, u16 packed figure parts 72
      (bits 12-15 part 19, 8-11 part 20, 4-7 part 21, 0-3 part 16), i32
      synchronised word 11 74; from 78 the name and the appellation
  26  NPC enters the view (36): u32 id, packed (x, y, template), u16 z,
      byte run speed, byte level, u16 heading, byte action kind, 4 x i32
      action parameters, u16 (bits 0-9 spawn row, 1023 none; bit 10 model
      option; bit 11 entry effect)
  27  spawn-table object enters (14): u32 id, packed (x, y, spawn row), u16 z,
      byte (bits 0-3 model option)
  28  state (variable): u32 id, u16 state flags, byte life %, byte mana %,
      byte ministun %, byte creature colour, name, appellation
  29  masked update (variable): u32 id, u16 mask, then the fields of the set
      bits in the order 0 1 2 3 4 5 7 8 9 10 11 12 6 13 14 15 (bit 6 after 12;
      widths in MASKED_FIELDS below)
  30  player details (variable): u32 id, u32 role id, byte flags; bit 0: i32
      hair colour; bit 1: 8 title ids (bytes)
  31  leaves the view (6): u32 id, byte leave effect
  32  life and mana (21): u32 id, i32 life, i32 mana, i32 ministun line,
      i32 weapon energy
  33  percentages (8): u32 id, byte life, byte mana, byte ministun
  34  synchronised words (variable): u32 id, {byte index, i32 value}...
  35  numeric attribute parts (variable): u32 id, {byte attribute, byte mask,
      i32 per set mask bit 0-3 in bit order}...
  36  damage parts (variable): u32 id, {byte kind, byte mask (bits 0-3 low
      damage parts, 4-7 high), i32 per set bit in bit order}...
  38 to 68, 76, 77, 79  movement and action messages (fixed lengths but 58):
      the layouts in MOVE_LAYOUTS below, field by field after the id; 58
      approach: byte op, then by op (APPROACH_OPS) 0: 3 x i32 position,
      3 x i32 target, i32 duration; 1: i32 time; 2: nothing
  69  marker model (17): u32 id, 3 x i32 position
  70  figure parts (variable): u32 id, {byte part, byte value}...
  71  title slots (variable): u32 id, {byte slot, byte title}...
  73, 74  heading (7): u32 id, u16 heading
  75  heading (9): u32 id, 2 bytes not read, u16 heading
  78  kind (9): u32 id, i32 kind
  85  level (7): u32 id, byte level, byte effect flag

Client to server (decoders; exact lengths):
  4   heading report (5): i16 heading, i16 camera heading
  5   object data request (5): u32 object id
  6   movement report (19): i16 direction, i16 heading, 3 x i32 position,
      byte flag a, byte flag b
  7   value report (5): i16 value, i16 heading
  10  move request (12): i16 value, i32 target x, i32 target y, byte flag

JSON form (the scripted server's MSG kind and the encode command):
  {"npc": {"msg": 26, "id": 9001, "x": 8100, ...}}  a server message, fields
      named as the builders' arguments; "cut": N keeps the first N bytes,
      "extra": N appends N zero bytes (to send what a faulty server would)
  {"npc_client": {"msg": 6, "direction": 0, ...}}  a client message, named
      as the decoder answers; int16 fields also take angles 0..65535

Command line:
  npc_codec.py decode HEX     a client message -> JSON of its fields, one
                              line, "msg" first, then the fields in byte order
  npc_codec.py encode JSON    a message in the JSON form -> hex
  npc_codec.py decode-server HEX   a server message -> JSON of its fields
  Without the argument each line of standard input is one case and gets one
  answer line. A case that does not decode or encode answers "bad REASON"
  (exit status 1 when the case came as an argument).
  npc_codec.py --selftest     runs the codec's own checks
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

# ---------------------------------------------------------------- fields

# struct format -> (size, lowest, highest) of the values it takes.
_RANGES = {"<B": (0, 0xFF), "<H": (0, 0xFFFF), "<h": (-0x8000, 0x7FFF),
           "<I": (0, 0xFFFFFFFF), "<i": (-0x80000000, 0x7FFFFFFF)}


def _put(fmt: str, value, name: str) -> bytes:
    """One field; a value its width cannot hold is refused, never cut."""
    value = int(value)
    lo, hi = _RANGES[fmt]
    if not lo <= value <= hi:
        raise WireError(f"{name} {value} does not fit {fmt[1]}")
    return struct.pack(fmt, value)


def _text(value, name: str) -> bytes:
    raw = value.encode("latin-1") if isinstance(value, str) else bytes(value)
    if b"\0" in raw:
        raise WireError(f"{name} holds a NUL")
    return raw + b"\0"


X_MAX = Y_MAX = (1 << 17) - 1
THIRD_MAX = (1 << 14) - 1
NO_SPAWN_ROW = 1023


def pack_position(x: int, y: int, third: int) -> bytes:
    """The 6-byte packed position."""
    for name, v, hi in (("x", x, X_MAX), ("y", y, Y_MAX), ("third field", third, THIRD_MAX)):
        if not 0 <= v <= hi:
            raise WireError(f"packed {name} {v} outside 0..{hi}")
    return (x | y << 17 | third << 34).to_bytes(6, "little")


def unpack_position(six: bytes):
    v = int.from_bytes(six[:6], "little")
    return v & X_MAX, (v >> 17) & Y_MAX, (v >> 34) & THIRD_MAX


def _spawn_row(row) -> int:
    return NO_SPAWN_ROW if row is None or row == -1 else int(row)


class Reader:
    """Reads the fields of a whole message; reading past its end is an error."""

    def __init__(self, body: bytes, pos: int = 0):
        self.body, self.pos = body, pos

    def take(self, fmt: str):
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.body):
            raise WireError(f"cut short at byte {self.pos}")
        (v,) = struct.unpack_from(fmt, self.body, self.pos)
        self.pos += size
        return v

    def raw(self, n: int) -> bytes:
        if self.pos + n > len(self.body):
            raise WireError(f"cut short at byte {self.pos}")
        out = self.body[self.pos:self.pos + n]
        self.pos += n
        return out

    def text(self) -> str:
        end = self.body.find(b"\0", self.pos)
        if end < 0:
            raise WireError(f"text at byte {self.pos} without its NUL")
        out = self.body[self.pos:end].decode("latin-1")
        self.pos = end + 1
        return out

    def left(self) -> int:
        return len(self.body) - self.pos

    def done(self):
        if self.pos != len(self.body):
            raise WireError(f"{len(self.body) - self.pos} bytes left over")


# ---------------------------------------------------------------- server messages

def _head(msg_id: int, npc_id) -> bytes:
    return bytes([msg_id]) + _put("<I", npc_id, "id")


# Message 25's attribute block after byte 7: (name, offset, format), in
# byte order; all 0 unless given.
OWN_ENTER_FIELDS = (
    ("life", 8, "<H"), ("mana", 10, "<H"), ("life_limit", 12, "<i"), ("mana_limit", 16, "<i"),
    ("ministun_line", 20, "<i"), ("phy_damage_high", 24, "<i"), ("phy_damage_low", 28, "<i"),
    ("mag_damage_high", 32, "<i"), ("mag_damage_low", 36, "<i"), ("explode", 40, "<i"),
    ("explode_resist", 44, "<i"), ("ministun", 48, "<i"), ("ministun_resist", 52, "<i"),
    ("phy_defense", 56, "<i"), ("mag_defense", 60, "<i"), ("weapon_energy", 64, "<i"),
    ("weapon_energy_rec", 68, "<i"), ("packed_parts", 72, "<H"), ("word11", 74, "<i"),
)
OWN_ENTER_FIXED = 78
# The figure parts packed into one 16-bit word, by their shift.
PACKED_PARTS = ((19, 12), (20, 8), (21, 4), (16, 0))


def pack_parts(parts) -> int:
    """The 16-bit word of figure parts 19, 20, 21 and 16 (4 bits each) from
    {part: value}; parts not given are 0."""
    parts = {int(k): int(v) for k, v in dict(parts or {}).items()}
    unknown = set(parts) - {p for p, _ in PACKED_PARTS}
    if unknown:
        raise WireError(f"parts {sorted(unknown)} are not packed")
    word = 0
    for part, shift in PACKED_PARTS:
        v = parts.get(part, 0)
        if not 0 <= v <= 15:
            raise WireError(f"packed part {part} value {v} outside 0..15")
        word |= v << shift
    return word


def unpack_parts(word: int) -> dict:
    return {str(part): (word >> shift) & 0xF for part, shift in PACKED_PARTS}


def own_enter(id, template, level, name="", app_name="", parts=None, **fields) -> bytes:
    """Message 25. `parts` ({part: value} of 19, 20, 21, 16) fills the packed
    word unless "packed_parts" is given."""
    known = {n for n, _, _ in OWN_ENTER_FIELDS}
    unknown = set(fields) - known
    if unknown:
        raise WireError(f"unknown fields of message 25: {sorted(unknown)}")
    if parts is not None:
        fields.setdefault("packed_parts", pack_parts(parts))
    out = bytearray(_head(25, id) + _put("<H", template, "template") + _put("<B", level, "level"))
    for field, offset, fmt in OWN_ENTER_FIELDS:
        assert len(out) == offset
        out += _put(fmt, fields.get(field, 0), field)
    assert len(out) == OWN_ENTER_FIXED
    return bytes(out) + _text(name, "name") + _text(app_name, "app_name")


def enter_view(id, x, y, template, z=0, run_speed=0, level=1, heading=0, action=1,
               params=(0, 0, 0, 0), spawn_row=None, model_option=0, entry_effect=0) -> bytes:
    """Message 26 (36 bytes). spawn_row None or -1 is "none" (1023)."""
    params = list(params) + [0] * (4 - len(params))
    if len(params) != 4:
        raise WireError("four action parameters at most")
    row = _spawn_row(spawn_row)
    if not 0 <= row <= NO_SPAWN_ROW:
        raise WireError(f"spawn row {row} outside 0..1023")
    last = row | (1 << 10 if model_option else 0) | (1 << 11 if entry_effect else 0)
    out = (_head(26, id) + pack_position(x, y, template) + _put("<H", z, "z")
           + _put("<B", run_speed, "run_speed") + _put("<B", level, "level")
           + _put("<H", heading, "heading") + _put("<B", action, "action")
           + b"".join(_put("<i", p, "action parameter") for p in params) + _put("<H", last, "last word"))
    assert len(out) == 36
    return out


def spawn_enter_view(id, x, y, spawn_row=None, z=0, model_option=0, high_nibble=0) -> bytes:
    """Message 27 (14 bytes); `high_nibble` fills bits 4-7 of byte 13, which
    the client does not read."""
    if not 0 <= model_option <= 15 or not 0 <= high_nibble <= 15:
        raise WireError("model option and high nibble are 4 bits each")
    out = (_head(27, id) + pack_position(x, y, _spawn_row(spawn_row)) + _put("<H", z, "z")
           + bytes([model_option | high_nibble << 4]))
    assert len(out) == 14
    return out


def state_info(id, flags=0, life_percent=100, mana_percent=100, ministun_percent=0, creature_color=0,
               name="", app_name="") -> bytes:
    """Message 28."""
    return (_head(28, id) + _put("<H", flags, "flags") + _put("<B", life_percent, "life_percent")
            + _put("<B", mana_percent, "mana_percent") + _put("<B", ministun_percent, "ministun_percent")
            + _put("<B", creature_color, "creature_color") + _text(name, "name") + _text(app_name, "app_name"))


def _figure_block(block) -> bytes:
    """Bit 12 of message 29: {"parts": {19: v, ...} or "packed": word,
    "entries": [[part 0..31, value 0..2047], ...], "count": n (default the
    number of entries)}."""
    block = dict(block or {})
    packed = block["packed"] if "packed" in block else pack_parts(block.get("parts"))
    entries = block.get("entries", [])
    n = block.get("count", len(entries))
    out = _put("<H", packed, "packed") + _put("<B", n, "count")
    for part, value in entries:
        if not 0 <= part <= 31 or not 0 <= value <= 2047:
            raise WireError(f"figure entry {part}, {value} does not fit 5 + 11 bits")
        out += struct.pack("<H", part | value << 5)
    return out


def _display(block) -> bytes:
    """Bit 6 of message 29: {"values": 6 ints, "league": text}."""
    values = list(block.get("values", []))
    values += [0] * (6 - len(values))
    if len(values) != 6:
        raise WireError("six display values")
    return b"".join(_put("<i", v, "display value") for v in values) + _text(block.get("league", ""), "league")


def _vip(block) -> bytes:
    return _put("<B", block.get("level", 0), "vip level") + _put("<B", block.get("show", 0), "vip show")


def _names(block) -> bytes:
    return _text(block.get("league", ""), "league") + _text(block.get("couple", ""), "couple")


# Message 29: (bit, field name, writer), in the order the fields follow
# each other (bit 6 after bit 12).
MASKED_FIELDS = (
    (0, "owner", lambda v: _put("<i", v, "owner")),
    (1, "title_color", lambda v: _put("<i", v, "title_color")),
    (2, "attack_speed", lambda v: _put("<h", v, "attack_speed")),
    (3, "team", lambda v: _put("<i", v, "team")),
    (4, "target", lambda v: _put("<i", v, "target")),
    (5, "act_acc", lambda v: _put("<B", v, "act_acc")),
    (7, "figure", lambda v: _put("<H", v, "figure")),
    (8, "camp", lambda v: _put("<H", v, "camp")),
    (9, "pk_mode", lambda v: _put("<B", v, "pk_mode")),
    (10, "layers", lambda v: _put("<B", v, "layers")),
    (11, "word11", lambda v: _put("<H", v, "word11")),
    (12, "figure_block", _figure_block),
    (6, "display", _display),
    (13, "vip", _vip),
    (14, "owner_name", lambda v: _text(v, "owner_name")),
    (15, "names", _names),
)


def masked_update(id, mask=None, **fields) -> bytes:
    """Message 29. The mask has the bits of the fields given unless `mask`
    names it (then the fields of its bits are written, 0 or empty when not
    given, and fields of bits it lacks are left out)."""
    names = {name for _, name, _ in MASKED_FIELDS}
    unknown = set(fields) - names
    if unknown:
        raise WireError(f"unknown fields of message 29: {sorted(unknown)}")
    if mask is None:
        mask = sum(1 << bit for bit, name, _ in MASKED_FIELDS if name in fields)
    out = _head(29, id) + _put("<H", mask, "mask")
    for bit, name, write in MASKED_FIELDS:
        if mask & (1 << bit):
            default = {} if name in ("figure_block", "display", "vip", "names") else (
                "" if name == "owner_name" else 0)
            out += write(fields.get(name, default))
    return out


def player_info(id, role_id, hair_color=None, titles=None, flags=None) -> bytes:
    """Message 30; `flags` overrides the flag byte made from what is given."""
    if flags is None:
        flags = (1 if hair_color is not None else 0) | (2 if titles is not None else 0)
    out = _head(30, id) + _put("<I", role_id, "role_id") + _put("<B", flags, "flags")
    if hair_color is not None:
        out += _put("<i", hair_color if hair_color < 0x80000000 else hair_color - (1 << 32), "hair_color")
    if titles is not None:
        titles = list(titles) + [0] * (8 - len(titles))
        if len(titles) != 8:
            raise WireError("eight title slots")
        out += b"".join(_put("<B", t, "title") for t in titles)
    return out


def leave_view(id, leave_effect=0) -> bytes:
    return _head(31, id) + _put("<B", leave_effect, "leave_effect")


def life_mana(id, life=0, mana=0, ministun_line=0, weapon_energy=0) -> bytes:
    return (_head(32, id) + _put("<i", life, "life") + _put("<i", mana, "mana")
            + _put("<i", ministun_line, "ministun_line") + _put("<i", weapon_energy, "weapon_energy"))


def percents(id, life=100, mana=100, ministun=0) -> bytes:
    return (_head(33, id) + _put("<B", life, "life") + _put("<B", mana, "mana")
            + _put("<B", ministun, "ministun"))


def sync_words(id, words=()) -> bytes:
    """Message 34: words [[index, value], ...]."""
    return _head(34, id) + b"".join(_put("<B", i, "index") + _put("<i", v, "value") for i, v in words)


PART_NAMES = ("base", "add", "percent", "final")


def _parts_group(parts, bits: int, name: str):
    """(mask, values) of {part: value}: part by index (0..bits-1) or name."""
    mask, values = 0, {}
    for key, v in dict(parts or {}).items():
        i = PART_NAMES.index(key) if key in PART_NAMES else int(key)
        if not 0 <= i < bits:
            raise WireError(f"{name} part {key} outside 0..{bits - 1}")
        mask |= 1 << i
        values[i] = v
    return mask, [values[i] for i in sorted(values)]


def _part_groups(msg_id: int, npc_id, groups, key: str, mask_and_values) -> bytes:
    """Messages 35 and 36: per group the key byte, the mask byte and the
    values; a group that gives "mask" and "values" goes out as given."""
    out = _head(msg_id, npc_id)
    for g in groups:
        if "mask" in g:
            mask, values = g["mask"], list(g.get("values", []))
        else:
            mask, values = mask_and_values(g)
        out += _put("<B", g[key], key) + _put("<B", mask, "mask")
        out += b"".join(_put("<i", v, "part value") for v in values)
    return out


def attr_parts(id, groups=()) -> bytes:
    """Message 35: groups [{"attr": A, "parts": {"base": v, "3": w}}, ...]."""
    return _part_groups(35, id, groups, "attr", lambda g: _parts_group(g.get("parts"), 4, "attribute"))


def _damage_mask_and_values(g):
    low_mask, low = _parts_group(g.get("low"), 4, "low damage")
    high_mask, high = _parts_group(g.get("high"), 4, "high damage")
    return low_mask | high_mask << 4, low + high


def damage_parts(id, groups=()) -> bytes:
    """Message 36: groups [{"kind": 0 or 1, "low": {parts}, "high": {parts}},
    ...]; mask bits 0-3 the low damage's parts, 4-7 the high damage's."""
    return _part_groups(36, id, groups, "kind", _damage_mask_and_values)


def marker(id, x=0, y=0, z=0) -> bytes:
    return _head(69, id) + _put("<i", x, "x") + _put("<i", y, "y") + _put("<i", z, "z")


def figure_parts(id, pairs=()) -> bytes:
    """Message 70: pairs [[part, value], ...]."""
    return _head(70, id) + b"".join(_put("<B", p, "part") + _put("<B", v, "value") for p, v in pairs)


def title_slots(id, pairs=()) -> bytes:
    """Message 71: pairs [[slot, title], ...]."""
    return _head(71, id) + b"".join(_put("<B", s, "slot") + _put("<B", t, "title") for s, t in pairs)


def heading(id, heading, msg=73, unread=0) -> bytes:
    """Message 73 or 74 (heading at bytes 5-6) or 75 (bytes 5-6 `unread`,
    the heading at 7-8)."""
    if msg in (73, 74):
        return _head(msg, id) + _put("<H", heading, "heading")
    if msg == 75:
        return _head(75, id) + _put("<H", unread, "unread") + _put("<H", heading, "heading")
    raise WireError(f"message {msg} is not a heading")


def kind(id, kind) -> bytes:
    return _head(78, id) + _put("<i", kind, "kind")


def level(id, level, effect=0) -> bytes:
    return _head(85, id) + _put("<B", level, "level") + _put("<B", effect, "effect")


SERVER_BUILDERS = {
    25: own_enter, 26: enter_view, 27: spawn_enter_view, 28: state_info, 29: masked_update,
    30: player_info, 31: leave_view, 32: life_mana, 33: percents, 34: sync_words, 35: attr_parts,
    36: damage_parts, 69: marker, 70: figure_parts, 71: title_slots,
    73: lambda **a: heading(msg=73, **a), 74: lambda **a: heading(msg=74, **a),
    75: lambda **a: heading(msg=75, **a), 78: kind, 85: level,
}


# ---------------------------------------------------------------- movement and action messages
# Fixed layouts after the object id, in byte order. A field is (name,
# format), or a packed position ("pos6": x, y and a third field named by the
# entry; "pos5": x and y only), or "ez" (an int32 holding a 4-bit extra value
# "extra_value"
# and, in bits 8-31 with their sign, a height), or ("unread", n) bytes that
# the client does not read (sent as given, 0 by default).
_P = ("x", "<i"), ("y", "<i"), ("z", "<i")
MOVE_LAYOUTS = {
    38: ("npc-hurt", _P + (("m1", "<h"), ("m2", "<h"), ("m3", "<h"), ("m4", "<H"), ("v5", "<B"),
                           ("hurt_type", "<B"), ("v6", "<B"), ("v7", "<B"), ("attacker", "<I"),
                           ("mark2", "<H"), ("mark1", "<B"))),
    39: ("npc-stagger-end", ()),
    40: ("npc-death", (("killer", "<I"),) + _P + (("m1", "<h"), ("m2", "<h"), ("m3", "<h"), ("m4", "<H"),
                                                   ("heading", "<H"), ("type_style", "<B"))),
    41: ("npc-posture", (("heading", "<H"), ("a1", "<B"), ("a2", "<B")) + _P + (("a3", "<B"),)),
    42: ("npc-turn", (("a1", "<H"), ("a2", "<B"), ("a3", "<B")) + _P),
    43: ("npc-move", (("heading", "<H"), ("pos5",))),
    45: ("npc-move", (("heading", "<H"), ("pos5",), ("unread", 3))),
    47: ("npc-move", (("heading", "<H"), ("pos5",))),
    44: ("npc-move-checked", (("heading", "<H"), ("pos6", "t"))),
    46: ("npc-move-checked", (("heading", "<H"), ("pos6", "t"))),
    48: ("npc-move-checked", (("heading", "<H"), ("pos6", "t"))),
    49: ("npc-stop", ()),
    50: ("npc-skill", (("extra_value", "<B"), ("mode", "<i"), ("target", "<i"), ("a4", "<i"), ("z", "<i"),
                      ("pos6", "skill"))),
    51: ("npc-pos-skill", (("target", "<H"), ("a4", "<H"), ("ez",), ("pos6", "skill"))),
    52: ("npc-jump-skill", (("unread", 1), ("mode", "<i"), ("target", "<i"), ("a4", "<i"), ("z", "<i"),
                           ("j1", "<h"), ("j2", "<h"), ("j3", "<h"), ("j4", "<B"), ("pos6", "skill"))),
    53: ("npc-cast-turn", (("heading", "<H"), ("turn", "<H"))),
    54: ("npc-cast-pos", (("heading", "<H"), ("turn", "<H")) + _P),
    55: ("npc-cast-from", (("skill", "<H"), ("mode", "<i"), ("target", "<i"), ("value", "<i")) + _P
         + (("b31", "<B"), ("u32", "<H"), ("serial", "<H"), ("i36", "<i"), ("b40", "<B"))),
    56: ("npc-cast", (("skill", "<H"), ("mode", "<i"), ("target", "<i"), ("value", "<i"), ("b19", "<B"),
                     ("u20", "<H"), ("serial", "<H"), ("i24", "<i"), ("b28", "<B"))),
    57: ("npc-skill-displace", _P + (("dx", "<i"), ("dy", "<i"), ("duration", "<h"))),
    59: ("npc-state-act", (("a1", "<B"), ("b6", "<B"), ("b7", "<B"), ("b8", "<B"), ("b9", "<B"),
                          ("heading", "<H"), ("b12", "<B")) + _P),
    60: ("npc-attach", (("holder", "<I"), ("a2", "<B"), ("a3", "<B"))),
    61: ("npc-release", ()),
    62: ("npc-release-at", _P),
    63: ("npc-jump", (("heading", "<H"),) + _P + (("j1", "<h"), ("j2", "<h"), ("j3", "<h"), ("j4", "<B"))),
    64: ("npc-jump-fix", (("unread", 2),) + _P + (("j1", "<h"), ("j2", "<h"), ("j3", "<h"), ("frame", "<B"))),
    65: ("npc-teleport", _P + (("movie", "<H"), ("flag", "<B"))),
    66: ("npc-effect", (("effect", "<H"), ("source", "<I"))),
    67: ("npc-body-effect", (("add", "<B"), ("effect", "<H"))),
    68: ("npc-revive", ()),
    76: ("npc-displacement", (("remaining", "<h"), ("channel", "<B"), ("vx", "<h"), ("vy", "<h"), ("vz", "<h"),
                             ("ax", "<b"), ("ay", "<b"), ("az", "<i"))),
    77: ("npc-move-fix", _P),
    79: ("npc-action-sync", (("action", "<B"), ("frame", "<B")) + _P + (("v1", "<h"), ("v2", "<h"), ("v3", "<h"))),
}
_RANGES["<b"] = (-0x80, 0x7F)
# Message 58 by sub-operation: 0 place and approach, 1 advance, 2 end.
APPROACH_OPS = {0: _P + (("tx", "<i"), ("ty", "<i"), ("tz", "<i"), ("duration", "<i")), 1: (("time", "<i"),), 2: ()}


def _field_names(layout) -> set:
    names = set()
    for f in layout:
        if f[0] == "pos6":
            names |= {"x", "y", f[1]}
        elif f[0] == "pos5":
            names |= {"x", "y"}
        elif f[0] == "ez":
            names |= {"extra_value", "z"}
        else:
            names.add(f[0])
    return names


def _write_layout(layout, fields: dict) -> bytes:
    unknown = set(fields) - _field_names(layout)
    if unknown:
        raise WireError(f"unknown fields: {sorted(unknown)}")
    out = b""
    for f in layout:
        if f[0] == "pos6":
            out += pack_position(fields.get("x", 0), fields.get("y", 0), fields.get(f[1], 0))
        elif f[0] == "pos5":
            out += pack_position(fields.get("x", 0), fields.get("y", 0), 0)[:5]
        elif f[0] == "ez":
            extra, z = int(fields.get("extra_value", 0)), int(fields.get("z", 0))
            if not 0 <= extra <= 15 or not -(1 << 23) <= z < 1 << 23:
                raise WireError(f"extra {extra} or height {z} does not fit 4 + 24 bits")
            out += struct.pack("<i", z << 8 | extra)
        elif f[0] == "unread":
            out += bytes([int(fields.get("unread", 0)) & 0xFF]) * f[1]
        else:
            out += _put(f[1], fields.get(f[0], 0), f[0])
    return out


def _read_layout(r: Reader, layout) -> dict:
    out = {}
    for f in layout:
        if f[0] == "pos6":
            out["x"], out["y"], out[f[1]] = unpack_position(r.raw(6))
        elif f[0] == "pos5":
            v = int.from_bytes(r.raw(5), "little")
            out["x"], out["y"] = v & X_MAX, (v >> 17) & Y_MAX
        elif f[0] == "ez":
            word = r.take("<i")
            out["extra_value"], out["z"] = word & 0xF, word >> 8
        elif f[0] == "unread":
            r.raw(f[1])
        else:
            out[f[0]] = r.take(f[1])
    return out


def movement(msg: int, id, **fields) -> bytes:
    """A movement or action message of MOVE_LAYOUTS; fields not given are 0."""
    return _head(msg, id) + _write_layout(MOVE_LAYOUTS[msg][1], fields)


def approach(id, op=0, **fields) -> bytes:
    """Message 58; an op outside APPROACH_OPS goes out with nothing after it."""
    return _head(58, id) + _put("<B", op, "op") + _write_layout(APPROACH_OPS.get(op, ()), fields)


def _read_approach(r: Reader) -> dict:
    op = r.take("<B")
    out = {"op": op}
    out.update(_read_layout(r, APPROACH_OPS.get(op, ())))
    return out


for _id in MOVE_LAYOUTS:
    SERVER_BUILDERS[_id] = (lambda m: lambda **a: movement(m, **a))(_id)
SERVER_BUILDERS[58] = approach


# ---------------------------------------------------------------- reading server messages

def _read_own_enter(r: Reader) -> dict:
    out = {"template": r.take("<H"), "level": r.take("<B")}
    for field, _, fmt in OWN_ENTER_FIELDS:
        out[field] = r.take(fmt)
    out["parts"] = unpack_parts(out["packed_parts"])
    out["name"] = r.text()
    out["app_name"] = r.text()
    return out


def _read_enter_view(r: Reader) -> dict:
    x, y, template = unpack_position(r.raw(6))
    out = {"x": x, "y": y, "template": template, "z": r.take("<H"), "run_speed": r.take("<B"),
           "level": r.take("<B"), "heading": r.take("<H"), "action": r.take("<B"),
           "params": [r.take("<i") for _ in range(4)]}
    last = r.take("<H")
    out.update(spawn_row=last & 0x3FF, model_option=(last >> 10) & 1, entry_effect=(last >> 11) & 1,
               last_word_high=last >> 12)
    return out


def _read_spawn_enter(r: Reader) -> dict:
    x, y, row = unpack_position(r.raw(6))
    z, b = r.take("<H"), r.take("<B")
    return {"x": x, "y": y, "spawn_row": row, "z": z, "model_option": b & 0xF, "high_nibble": b >> 4}


def _read_state(r: Reader) -> dict:
    out = {"flags": r.take("<H"), "life_percent": r.take("<B"), "mana_percent": r.take("<B"),
           "ministun_percent": r.take("<B"), "creature_color": r.take("<B")}
    out["name"] = r.text()
    out["app_name"] = r.text()
    return out


def _read_masked(r: Reader) -> dict:
    mask = r.take("<H")
    out = {"mask": mask}
    simple = {"owner": "<i", "title_color": "<i", "attack_speed": "<h", "team": "<i", "target": "<i",
              "act_acc": "<B", "figure": "<H", "camp": "<H", "pk_mode": "<B", "layers": "<B",
              "word11": "<H"}
    for bit, name, _ in MASKED_FIELDS:
        if not mask & (1 << bit):
            continue
        if name in simple:
            out[name] = r.take(simple[name])
        elif name == "figure_block":
            packed, n = r.take("<H"), r.take("<B")
            entries = []
            for _ in range(n):
                e = r.take("<H")
                entries.append([e & 0x1F, e >> 5])
            out[name] = {"packed": packed, "parts": unpack_parts(packed), "entries": entries}
        elif name == "display":
            out[name] = {"values": [r.take("<i") for _ in range(6)], "league": r.text()}
        elif name == "vip":
            out[name] = {"level": r.take("<B"), "show": r.take("<B")}
        elif name == "owner_name":
            out[name] = r.text()
        else:
            out[name] = {"league": r.text(), "couple": r.text()}
    return out


def _read_player_info(r: Reader) -> dict:
    out = {"role_id": r.take("<I"), "flags": r.take("<B")}
    if out["flags"] & 1:
        out["hair_color"] = r.take("<I")
    if out["flags"] & 2:
        out["titles"] = list(r.raw(8))
    return out


def _read_groups(r: Reader, key: str, bits: int) -> list:
    groups = []
    while r.left() > 0:
        g = {key: r.take("<B"), "mask": r.take("<B")}
        g["values"] = [r.take("<i") for i in range(bits) if g["mask"] & (1 << i)]
        groups.append(g)
    return groups


def _read_pairs(r: Reader, a: str, b: str) -> list:
    if r.left() % 2:
        raise WireError("half a pair at the end")
    return [{a: r.take("<B"), b: r.take("<B")} for _ in range(r.left() // 2)]


def _read_words(r: Reader) -> list:
    if r.left() % 5:
        raise WireError("part of a word entry at the end")
    return [[r.take("<B"), r.take("<i")] for _ in range(r.left() // 5)]


SERVER_READERS = {
    25: ("own-enter", _read_own_enter),
    26: ("npc-enter", _read_enter_view),
    27: ("spawn-enter", _read_spawn_enter),
    28: ("npc-state", _read_state),
    29: ("npc-masked", _read_masked),
    30: ("npc-player", _read_player_info),
    31: ("npc-leave", lambda r: {"leave_effect": r.take("<B")}),
    32: ("npc-life", lambda r: {"life": r.take("<i"), "mana": r.take("<i"), "ministun_line": r.take("<i"),
                                "weapon_energy": r.take("<i")}),
    33: ("npc-percent", lambda r: {"life": r.take("<B"), "mana": r.take("<B"), "ministun": r.take("<B")}),
    34: ("npc-words", lambda r: {"words": _read_words(r)}),
    35: ("npc-attrs", lambda r: {"groups": _read_groups(r, "attr", 4)}),
    36: ("npc-damage", lambda r: {"groups": _read_groups(r, "kind", 8)}),
    69: ("npc-marker", lambda r: {"x": r.take("<i"), "y": r.take("<i"), "z": r.take("<i")}),
    70: ("npc-figure", lambda r: {"pairs": _read_pairs(r, "part", "value")}),
    71: ("npc-titles", lambda r: {"pairs": _read_pairs(r, "slot", "title")}),
    73: ("npc-heading", lambda r: {"heading": r.take("<H")}),
    74: ("npc-heading", lambda r: {"heading": r.take("<H")}),
    75: ("npc-heading", lambda r: {"unread": r.take("<H"), "heading": r.take("<H")}),
    78: ("npc-kind", lambda r: {"kind": r.take("<i")}),
    85: ("npc-level", lambda r: {"level": r.take("<B"), "effect": r.take("<B")}),
}


for _id, (_name, _layout) in MOVE_LAYOUTS.items():
    SERVER_READERS[_id] = (_name, (lambda lay: lambda r: _read_layout(r, lay))(_layout))
SERVER_READERS[58] = ("npc-approach", _read_approach)


def decode_server(body: bytes) -> dict:
    """The fields of a server message of the world objects; WireError when
    it is cut short, has bytes left over or is not one of them."""
    if not body or body[0] not in SERVER_READERS:
        raise WireError("not a world-object server message")
    r = Reader(body, 1)
    out = {"msg": body[0], "id": r.take("<I")}
    out.update(SERVER_READERS[body[0]][1](r))
    r.done()
    return out


# ---------------------------------------------------------------- client messages

# id -> (name, exact length, [(field, format)] in byte order after byte 0).
CLIENT_MESSAGES = {
    4: ("heading-report", 5, (("heading", "<h"), ("camera_heading", "<h"))),
    5: ("npc-info-request", 5, (("id", "<I"),)),
    6: ("move-report", 19, (("direction", "<h"), ("heading", "<h"), ("x", "<i"), ("y", "<i"), ("z", "<i"),
                            ("flag_a", "<B"), ("flag_b", "<B"))),
    7: ("value-report", 5, (("value", "<h"), ("heading", "<h"))),
    10: ("move-request", 12, (("value", "<h"), ("x", "<i"), ("y", "<i"), ("flag", "<B"))),
}


def decode_client(body: bytes) -> dict:
    """{"msg": id, field: value, ...} of a client message 4, 5, 6, 7 or 10;
    WireError unless it has exactly its length."""
    if not body or body[0] not in CLIENT_MESSAGES:
        raise WireError("not a world-object client message")
    name, length, fields = CLIENT_MESSAGES[body[0]]
    if len(body) != length:
        raise WireError(f"{name} of {len(body)} bytes (expected {length})")
    r = Reader(body, 1)
    out = {"msg": body[0]}
    for field, fmt in fields:
        out[field] = r.take(fmt)
    return out


def _angle_word(value) -> int:
    """A 16-bit signed field given as an angle 0..65535 keeps its bit
    pattern: headings travel in int16 fields."""
    value = int(value)
    return value - 0x10000 if 0x8000 <= value <= 0xFFFF else value


def encode_client(msg, **fields) -> bytes:
    """A client message from its fields (0 when not given); int16 fields
    also take 32768..65535 (the same bits as -32768..-1)."""
    if msg not in CLIENT_MESSAGES:
        raise WireError(f"message {msg} is not a world-object client message")
    name, length, layout = CLIENT_MESSAGES[msg]
    unknown = set(fields) - {f for f, _ in layout}
    if unknown:
        raise WireError(f"unknown fields of {name}: {sorted(unknown)}")
    out = bytes([msg]) + b"".join(
        _put(fmt, _angle_word(fields.get(f, 0)) if fmt == "<h" else fields.get(f, 0), f) for f, fmt in layout)
    assert len(out) == length
    return out


def describe_client(body: bytes) -> str:
    f = decode_client(body)
    return " ".join(f"{k}={v}" for k, v in f.items() if k != "msg")


def describe_server(body: bytes) -> str:
    f = decode_server(body)
    return json.dumps({k: v for k, v in f.items() if k != "msg"}, separators=(",", ":"))


for _id, (_name, _, _) in CLIENT_MESSAGES.items():
    game_wire.register_client_message(_id, _name, describe_client)
for _id, (_name, _) in SERVER_READERS.items():
    game_wire.register_server_message(_id, _name, describe_server)


# ---------------------------------------------------------------- JSON form

JSON_KINDS = ("npc", "npc_client")


def message_from_json(desc: dict) -> bytes:
    """{"npc": {"msg": N, ...}} or {"npc_client": {"msg": N, ...}}."""
    if not isinstance(desc, dict) or len(desc) != 1:
        raise WireError(f"not one message: {desc!r}")
    (kind_name, a), = desc.items()
    if kind_name not in JSON_KINDS or not isinstance(a, dict) or "msg" not in a:
        raise WireError(f"not a world-object message: {desc!r}")
    a = dict(a)
    msg = a.pop("msg")
    if kind_name == "npc_client":
        return encode_client(msg, **a)
    if msg not in SERVER_BUILDERS:
        raise WireError(f"message {msg} is not a world-object server message")
    cut = a.pop("cut", None)
    extra = a.pop("extra", 0)
    try:
        body = SERVER_BUILDERS[msg](**a) + bytes(extra)
    except TypeError as e:
        raise WireError(f"message {msg}: {e}")
    return body if cut is None else body[:cut]


# ---------------------------------------------------------------- command line

_ERRORS = (WireError, KeyError, TypeError, ValueError, struct.error)


def _cmd_decode(text: str) -> str:
    return json.dumps(decode_client(bytes.fromhex(text)), separators=(",", ":"))


def _cmd_decode_server(text: str) -> str:
    return json.dumps(decode_server(bytes.fromhex(text)), separators=(",", ":"))


def _cmd_encode(text: str) -> str:
    return message_from_json(json.loads(text)).hex()


COMMANDS = {"decode": _cmd_decode, "decode-server": _cmd_decode_server, "encode": _cmd_encode}


def main(argv) -> int:
    if argv == ["--selftest"]:
        return selftest()
    if not argv or argv[0] not in COMMANDS or len(argv) > 2:
        print("usage: npc_codec.py " + "|".join(COMMANDS) + " [CASE] | --selftest", file=sys.stderr)
        return 2
    run = COMMANDS[argv[0]]
    cases = [argv[1]] if len(argv) == 2 else sys.stdin.read().splitlines()
    failed = False
    for case in cases:
        try:
            print(run(case.strip()))
        except _ERRORS as e:
            print(f"bad {e}")
            failed = True
    return 1 if failed and len(argv) == 2 else 0


# ---------------------------------------------------------------- self-test
# Byte vectors worked out by hand from the layouts above, not produced by
# the builders.

def selftest() -> int:
    import unittest
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(c) for c in _selftest_cases())
    result = unittest.TextTestRunner(verbosity=1).run(suite)
    return 0 if result.wasSuccessful() else 1


def _selftest_cases():
    import subprocess
    import unittest

    def h(text: str) -> bytes:
        return bytes.fromhex(text.replace(" ", ""))

    class PackedPosition(unittest.TestCase):
        def test_bit_layout(self):
            for (x, y, third), want in [((8000, 8000, 3), "401f803e0c00"),
                                        ((X_MAX, 0, 0), "ffff01000000"),
                                        ((0, Y_MAX, 0), "0000feff0300"),
                                        ((0, 0, THIRD_MAX), "00000000fcff"),
                                        ((1, 2, 1023), "01000400fc0f")]:
                with self.subTest(x=x, y=y, third=third):
                    self.assertEqual(pack_position(x, y, third).hex(), want)
                    self.assertEqual(unpack_position(bytes.fromhex(want)), (x, y, third))

        def test_values_that_do_not_fit_are_refused(self):
            for x, y, third in [(X_MAX + 1, 0, 0), (0, Y_MAX + 1, 0), (0, 0, THIRD_MAX + 1), (-1, 0, 0)]:
                with self.subTest(x=x, y=y, third=third), self.assertRaises(WireError):
                    pack_position(x, y, third)

    class ServerMessages(unittest.TestCase):
        def test_known_vectors(self):
            cases = [
                ("own avatar",
                 {"msg": 25, "id": 1001, "template": 1, "level": 12, "life": 500, "mana": 300,
                  "life_limit": 600, "mana_limit": 400, "weapon_energy": 7, "parts": {"19": 1, "16": 2},
                  "word11": -1, "name": "Al"},
                 "19 e9030000 0100 0c f401 2c01 58020000 90010000" + " 00" * 44
                 + " 07000000 00000000 0210 ffffffff 416c00 00"),
                ("npc enters",
                 {"msg": 26, "id": 9001, "x": 8100, "y": 8200, "template": 3, "run_speed": 100, "level": 5,
                  "heading": 16384, "action": 1, "entry_effect": 1},
                 "1a 29230000 a41f10400c00 0000 64 05 0040 01" + " 00" * 16 + " ff0b"),
                ("npc enters with spawn row and model option",
                 {"msg": 26, "id": 1, "x": 0, "y": 0, "template": 0, "spawn_row": 5, "model_option": 1,
                  "params": [1, -1, 2, 3]},
                 "1a 01000000 000000000000 0000 00 01 0000 01 01000000 ffffffff 02000000 03000000 0504"),
                ("spawn object enters",
                 {"msg": 27, "id": 3, "x": 1, "y": 2, "z": 5, "model_option": 2, "high_nibble": 10},
                 "1b 03000000 01000400fc0f 0500 a2"),
                ("state", {"msg": 28, "id": 2, "flags": 0x8000, "life_percent": 50, "mana_percent": 40,
                           "ministun_percent": 3, "creature_color": 9, "name": "Wolf", "app_name": "x"},
                 "1c 02000000 0080 32 28 03 09 576f6c6600 7800"),
                ("masked: bit 6 after bit 12",
                 {"msg": 29, "id": 1, "owner": 5, "figure_block": {"parts": {"20": 3}, "entries": [[6, 2]]},
                  "display": {"values": [1, 2, 3, 4, 5, 6], "league": "L"}},
                 "1d 01000000 4110 05000000 0003 01 4600"
                 " 01000000 02000000 03000000 04000000 05000000 06000000 4c00"),
                ("masked: every simple field",
                 {"msg": 29, "id": 1, "title_color": 2, "attack_speed": -2, "team": 3, "target": 4, "act_acc": 5,
                  "figure": 6, "camp": 7, "pk_mode": 8, "layers": 9, "word11": 10,
                  "vip": {"level": 3, "show": 1}, "owner_name": "O", "names": {"league": "A", "couple": "B"}},
                 "1d 01000000 beef 02000000 feff 03000000 04000000 05 0600 0700 08 09 0a00 03 01 4f00 4100 4200"),
                ("masked: mask given, absent fields empty",
                 {"msg": 29, "id": 1, "mask": 0x1000}, "1d 01000000 0010 0000 00"),
                ("player", {"msg": 30, "id": 7, "role_id": 1002, "hair_color": 0xFF102030,
                            "titles": [1, 2, 0, 0, 0, 0, 0, 9]},
                 "1e 07000000 ea030000 03 302010ff 0102000000000009"),
                ("player without extras", {"msg": 30, "id": 7, "role_id": 1}, "1e 07000000 01000000 00"),
                ("leaves", {"msg": 31, "id": 9001, "leave_effect": 1}, "1f 29230000 01"),
                ("life", {"msg": 32, "id": 1, "life": -1, "mana": 2, "ministun_line": 3, "weapon_energy": 4},
                 "20 01000000 ffffffff 02000000 03000000 04000000"),
                ("percents", {"msg": 33, "id": 1, "life": 100, "mana": 0, "ministun": 7}, "21 01000000 64 00 07"),
                ("words", {"msg": 34, "id": 1, "words": [[4, 9001], [12, 3]]},
                 "22 01000000 04 29230000 0c 03000000"),
                ("attribute parts", {"msg": 35, "id": 1, "groups": [{"attr": 14, "parts": {"base": 10, "3": 20}}]},
                 "23 01000000 0e 09 0a000000 14000000"),
                ("attribute group as it goes out: more mask bits than values",
                 {"msg": 35, "id": 1, "groups": [{"attr": 70, "mask": 3, "values": [1]}]},
                 "23 01000000 46 03 01000000"),
                ("damage parts, mask 0x11 for kind 1",
                 {"msg": 36, "id": 1, "groups": [{"kind": 1, "low": {"base": 7}, "high": {"base": 8}}]},
                 "24 01000000 01 11 07000000 08000000"),
                ("marker", {"msg": 69, "id": 1, "x": 1, "y": -2, "z": 3}, "45 01000000 01000000 feffffff 03000000"),
                ("figure parts", {"msg": 70, "id": 1, "pairs": [[6, 2], [24, 1]]}, "46 01000000 0602 1801"),
                ("title slots", {"msg": 71, "id": 1, "pairs": [[0, 5]]}, "47 01000000 0005"),
                ("heading 73", {"msg": 73, "id": 2, "heading": 0x1234}, "49 02000000 3412"),
                ("heading 74", {"msg": 74, "id": 2, "heading": 65535}, "4a 02000000 ffff"),
                ("heading 75", {"msg": 75, "id": 2, "heading": 0x1234, "unread": 0xFFFF}, "4b 02000000 ffff 3412"),
                ("kind", {"msg": 78, "id": 2, "kind": 3}, "4e 02000000 03000000"),
                ("level", {"msg": 85, "id": 2, "level": 13, "effect": 1}, "55 02000000 0d 01"),
                ("move, short packed", {"msg": 43, "id": 2, "heading": 0x1234, "x": 1, "y": 2},
                 "2b 02000000 3412 0100040000"),
                ("move with lag test", {"msg": 44, "id": 2, "x": 8000, "y": 8000, "t": 3},
                 "2c 02000000 0000 401f803e0c00"),
                ("skill at a position: extra value and signed height share a word",
                 {"msg": 51, "id": 1, "target": 5, "a4": 6, "extra_value": 3, "z": -2, "x": 1, "y": 2, "skill": 1023},
                 "33 01000000 0500 0600 03feffff 01000400fc0f"),
                ("death", {"msg": 40, "id": 1, "killer": 2, "m1": -1, "m4": 65535, "heading": 0x8000,
                           "type_style": 0x21},
                 "28 01000000 02000000 00000000 00000000 00000000 ffff 0000 0000 ffff 0080 21"),
                ("jump correction", {"msg": 64, "id": 1, "x": 1, "y": 2, "z": 3, "j1": -1, "j3": 1, "frame": 9},
                 "40 01000000 0000 01000000 02000000 03000000 ffff 0000 0100 09"),
                ("displacement", {"msg": 76, "id": 1, "remaining": -1, "channel": 2, "vx": 1, "vy": -1, "vz": 2,
                                  "ax": -3, "ay": 4, "az": -5},
                 "4c 01000000 ffff 02 0100 ffff 0200 fd 04 fbffffff"),
                ("approach advance", {"msg": 58, "id": 1, "op": 1, "time": 7}, "3a 01000000 01 07000000"),
                ("cut", {"msg": 31, "id": 1, "cut": 3}, "1f 0100"),
                ("extra", {"msg": 85, "id": 1, "level": 1, "extra": 2}, "55 01000000 01 00 0000"),
            ]
            for name, fields, want in cases:
                with self.subTest(name):
                    self.assertEqual(message_from_json({"npc": fields}).hex(), h(want).hex())

        def test_fixed_lengths(self):
            for msg, fields, length in [(26, {"x": 0, "y": 0, "template": 1}, 36), (27, {"x": 0, "y": 0}, 14),
                                        (31, {}, 6), (32, {}, 21), (33, {}, 8), (69, {}, 17), (73, {"heading": 0}, 7),
                                        (74, {"heading": 0}, 7), (75, {"heading": 0}, 9), (78, {"kind": 0}, 9),
                                        (85, {"level": 1}, 7)]:
                with self.subTest(msg=msg):
                    self.assertEqual(len(message_from_json({"npc": dict(fields, msg=msg, id=1)})), length)

        def test_movement_lengths(self):
            lengths = {38: 36, 39: 5, 40: 32, 41: 22, 42: 21, 43: 12, 44: 13, 45: 15, 46: 13, 47: 12, 48: 13, 49: 5,
                       50: 28, 51: 19, 52: 35, 53: 9, 54: 21, 55: 41, 56: 29, 57: 27, 59: 25, 60: 11, 61: 5, 62: 17,
                       63: 26, 64: 26, 65: 20, 66: 11, 67: 8, 68: 5, 76: 20, 77: 17, 79: 25}
            self.assertEqual(set(lengths), set(MOVE_LAYOUTS))
            for msg, length in lengths.items():
                with self.subTest(msg=msg):
                    body = message_from_json({"npc": {"msg": msg, "id": 1}})
                    self.assertEqual(len(body), length)
                    self.assertEqual(decode_server(body)["id"], 1)
                    with self.assertRaises(WireError):
                        decode_server(body[:-1])
            for op, length in [(0, 34), (1, 10), (2, 6), (7, 6)]:
                with self.subTest(approach=op):
                    self.assertEqual(len(message_from_json({"npc": {"msg": 58, "id": 1, "op": op}})), length)

        def test_refused(self):
            for fields in [{"msg": 26, "id": 1, "x": 0, "y": 0, "template": 16384},
                           {"msg": 25, "id": 1, "template": 1, "level": 256},
                           {"msg": 25, "id": 1, "template": 1, "level": 1, "lfe": 3},
                           {"msg": 25, "id": 1, "template": 1, "level": 1, "parts": {"6": 1}},
                           {"msg": 28, "id": 1, "name": "a\0b"},
                           {"msg": 29, "id": 1, "figure_block": {"entries": [[32, 0]]}},
                           {"msg": 33, "id": -1},
                           {"msg": 35, "id": 1, "groups": [{"attr": 1, "parts": {"4": 1}}]},
                           {"msg": 72, "id": 1},
                           {"msg": 43, "id": 1, "x": X_MAX + 1},
                           {"msg": 51, "id": 1, "extra_value": 16},
                           {"msg": 76, "id": 1, "ax": 128},
                           {"msg": 63, "id": 1, "jump": 1},
                           {"msg": 85, "id": 1}]:
                with self.subTest(fields=fields), self.assertRaises(WireError):
                    message_from_json({"npc": fields})

        def test_readers_take_back_what_the_vectors_say(self):
            body = h("1d 01000000 4110 05000000 0003 01 4600 01000000 02000000 03000000 04000000 05000000"
                     " 06000000 4c00")
            f = decode_server(body)
            self.assertEqual(f["owner"], 5)
            self.assertEqual(f["figure_block"]["parts"]["20"], 3)
            self.assertEqual(f["figure_block"]["entries"], [[6, 2]])
            self.assertEqual(f["display"], {"values": [1, 2, 3, 4, 5, 6], "league": "L"})
            f = decode_server(h("1a 29230000 a41f10400c00 0000 64 05 0040 01" + " 00" * 16 + " ff0b"))
            self.assertEqual((f["x"], f["y"], f["template"], f["spawn_row"], f["entry_effect"]),
                             (8100, 8200, 3, 1023, 1))

        def test_readers_refuse_cut_and_unterminated_messages(self):
            whole = message_from_json({"npc": {"msg": 25, "id": 1, "template": 1, "level": 1, "name": "Al",
                                               "app_name": "B"}})
            for n in range(1, len(whole)):
                with self.subTest(cut=n), self.assertRaises(WireError):
                    decode_server(whole[:n])
            for body in [h("23 01000000 0e 09 0a000000"), h("24 01000000 01"), h("22 01000000 04 2923"),
                         h("46 01000000 06"), h("1c 02000000 0080 32 28 03 09 576f6c66"), h("55 01000000 01 00 00")]:
                with self.subTest(body=body.hex()), self.assertRaises(WireError):
                    decode_server(body)

    class ClientMessages(unittest.TestCase):
        CASES = [
            ("04 0040 00c0", {"msg": 4, "heading": 16384, "camera_heading": -16384}),
            ("05 29230000", {"msg": 5, "id": 9001}),
            ("06 ffff 0080 401f0000 08200000 ffffffff 01 00",
             {"msg": 6, "direction": -1, "heading": -32768, "x": 8000, "y": 8200, "z": -1, "flag_a": 1, "flag_b": 0}),
            ("07 0500 1000", {"msg": 7, "value": 5, "heading": 16}),
            ("0a 0200 401f0000 08200000 01", {"msg": 10, "value": 2, "x": 8000, "y": 8200, "flag": 1}),
        ]

        def test_decode_and_encode(self):
            for text, fields in self.CASES:
                with self.subTest(msg=fields["msg"]):
                    self.assertEqual(decode_client(h(text)), fields)
                    args = dict(fields)
                    self.assertEqual(encode_client(args.pop("msg"), **args), h(text))

        def test_headings_as_angles(self):
            self.assertEqual(encode_client(4, heading=49152, camera_heading=65535), h("04 00c0 ffff"))
            self.assertEqual(decode_client(h("04 00c0 ffff")), {"msg": 4, "heading": -16384, "camera_heading": -1})
            with self.assertRaises(WireError):
                encode_client(4, heading=65536)

        def test_wrong_lengths_are_refused(self):
            for text, _ in self.CASES:
                body = h(text)
                for wrong in (body[:-1], body + b"\0", body[:1]):
                    with self.subTest(msg=body[0], length=len(wrong)), self.assertRaises(WireError):
                        decode_client(wrong)
            for body in (b"", h("03 00000000"), h("0b 000000000000000000000000")):
                with self.subTest(body=body.hex()), self.assertRaises(WireError):
                    decode_client(body)

        def test_record_lines_name_the_messages(self):
            self.assertEqual(game_wire.describe_client_message(h("07 0500 1000")), "value-report value=5 heading=16")
            self.assertEqual(game_wire.describe_client_message(h("07 0500")), "value-report bad value-report of 3 bytes"
                             " (expected 5)")

    class CommandLine(unittest.TestCase):
        def run_tool(self, args, stdin=""):
            p = subprocess.run(["/usr/bin/python3", os.path.abspath(__file__)] + args, input=stdin,
                               capture_output=True, text=True, timeout=60)
            return p.returncode, p.stdout.splitlines()

        def test_arguments(self):
            self.assertEqual(self.run_tool(["decode", "0400400000"]),
                             (0, ['{"msg":4,"heading":16384,"camera_heading":0}']))
            self.assertEqual(self.run_tool(["encode", '{"npc": {"msg": 85, "id": 2, "level": 13}}']),
                             (0, ["55020000000d00"]))
            code, out = self.run_tool(["decode", "04"])
            self.assertEqual(code, 1)
            self.assertTrue(out[0].startswith("bad "))

        def test_lines(self):
            code, out = self.run_tool(["encode"], '{"npc_client": {"msg": 7, "value": 5, "heading": 16}}\n'
                                                   '{"npc": {"msg": 99}}\n')
            self.assertEqual(code, 0)
            self.assertEqual(out[0], "0705001000")
            self.assertTrue(out[1].startswith("bad "))

    class ScriptedServer(unittest.TestCase):
        def test_server_sends_the_json_form(self):
            import game_server
            bodies = game_server.message_bodies({"npc": {"msg": 31, "id": 9001, "leave_effect": 1}})
            self.assertEqual(bodies, [h("1f 29230000 01")])
            bundled = game_server.message_bodies({"bundle": {"messages": [{"npc": {"msg": 33, "id": 1}}]}})
            self.assertEqual(game_wire.decode_bundle(bundled[0]), [h("21 01000000 64 64 00")])
            with self.assertRaises(game_server.StepFailed):
                game_server.message_bodies({"npc": {"msg": 26, "id": 1}})

        def test_server_matches_client_messages_by_fields(self):
            import game_server
            report = h("06 ffff 0080 401f0000 08200000 ffffffff 01 00")
            for match, want in [({"msg": 6}, True), ({"msg": 6, "x": 8000, "flag_a": 1}, True),
                                ({"msg": 6, "x": 8001}, False), ({"msg": 10}, False)]:
                with self.subTest(match=match):
                    self.assertEqual(game_server.matches({"npc_client": match}, report), want)
            self.assertFalse(game_server.matches({"npc_client": {"msg": 6}}, report[:-1]))

    return [PackedPosition, ServerMessages, ClientMessages, CommandLine, ScriptedServer]


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
