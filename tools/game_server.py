#!/usr/bin/python3
"""Scripted game server for the client's tests.

  game_server.py --script STEPS.json --record RECORD.txt [--until-closed]

Listens on 127.0.0.1, port 0, prints the port as the first line of standard
output and writes nothing more there. Every accepted connection runs the
steps of the script on its own; everything that happens is appended to the
record file (one line each, flushed at once), so a test can read it while
the server runs:

  c0 connected
  c0 recv HEX | DESCRIPTION     a whole frame from the client; the password
                                and machine facts of a login request are
                                shown as "[hidden START-END]", never written
  c0 login ok                   a check_login step found what it expected
  c0 login mismatch: WHAT       ... or did not (then the step fails)
  c0 step 2 ok
  c0 fail REASON                a step failed; the connection is closed
  c0 done                       all steps ran
  c0 peer-closed                the client closed (EOF)
  c0 bad-frame REASON           the client sent a frame longer than allowed

After its steps a connection keeps reading and recording until the client
closes it. The server runs until it gets SIGTERM or SIGINT.

With --until-closed (a user plays on in the client's window after the
scenario) a "wait_close" step waits however long the client stays, and
meanwhile the server answers each ping with its reply, so the connection
stays alive while the user plays.

Script (JSON):
  {"timeout": 10,                 seconds an "expect"/"wait_close" may wait
   "steps": [STEP, ...]}
or, for a client that connects more than once (a new login after a kick, a
server switch), one script per connection in the order they arrive, the
last one serving every later connection:
  {"timeout": 10, "connections": [{"steps": [...]}, {"timeout": 5, "steps": [...]}]}
Steps:
  {"send": [MSG, ...], "split": "bytes", "gap_ms": 1}
        send the messages; with "split": "bytes" one byte per write, with
        gap_ms between writes (TCP_NODELAY is set)
  {"expect": MATCH, "count": 1}   wait until `count` frames matching arrived
  {"expect": MATCH, "after_ms": N}
        ... and the (last) matching frame must have arrived N ms or more
        after the frame the previous "expect" matched (after the start of
        the script when none did): a request that comes sooner fails the
        step. The record shows the time it took:
          c0 took T ms for MATCH (at least N)
  {"sleep_ms": N}
  {"close": true}                 close the connection from the server
  {"wait_close": true}            wait until the client closes
  {"note": TEXT}                  write "cN TEXT" in the record (a mark that
                                  others can wait for)
  {"answer": {"to": {"id": 13}, "mirror_item_move": true}}
        from now on every item move of the client (message 13) is answered
        with the server's move message 108 for the same two slots
  {"answer": {"to": MATCH, "send": [MSG, ...]}}
        from now on every frame from the client that matches is answered
        at once with the messages (the frame still counts for "expect")
  {"check_login": {"account": A, "password": P, "key_hex": HEX, "mode": M,
                   "switch_token": T, "start_mode": N, "versions": [4 ints],
                   "encoder": {FIELDS}}}
        checks the last login request: the account, the password recovered
        from its block (with the AES key, default the client's built-in
        one; mode "aes", "base64" or "plain", default: whichever fits), and
        those of the optional fields that are given. With "encoder" the
        whole request must equal, byte for byte, what tools/login_codec.py
        encodes from those fields (its names: versions, start_mode_byte,
        login_type, pwd_encode_mode, extra_text1, ..., switch_token; the
        check's account, password and key are used). Records "login ok" or
        "login mismatch: WHAT" (the step then fails); the password itself
        is never written anywhere.
MSG (each becomes one frame unless said otherwise):
  {"body": HEX}                   any body
  {"raw": HEX}                    bytes as they are, no frame around them
  {"length_word": N}              a bare 32-bit length word
  {"ping_reply": MS}
  {"call": {"name": NAME, "args": [VALUE, ...]}}   values in game_wire's JSON form
  {"bundle": {"compressed": BOOL, "messages": [MSG, ...]}}  (bodies of the MSGs)
  {"numbered": {"count": N, "min": A, "max": B, "seed": S, "first": K}}
        N frames of random lengths A..B (at least 4): bytes 0-3 the sequence
        number (from K), byte i >= 4 = (sequence + i) & 0xFF
  the login reply and the player messages (game_wire.server_message_from_json):
  {"login_result": {"code": C, "param": P, "short": false}}
  {"role_list": {"create": 1, "total": 2, "page": 0, "server_id": 7, "count": N,
                 "roles": [{"name": .., "prof": .., "level": .., "key": .., "sex": ..,
                            "face": .., "freeze": .., "forbid_chat": .., "rename": ..,
                            "map_id": .., "destroy_seconds": .., "figure": [..],
                            "color": .., "element": .., "state": ..}, ...]}}
  {"queue_position": {"position": N}}
  {"enter_game": {"role_id": N, "name": .., "appearance": HEX, "text32": .., "flag": 0,
                  "server_value": 0}}
  {"base_data": {"exp": .., "fatigue": .., "money": .., ..., "length": 66}}
  {"exp": {"exp": N}}  {"fatigue": {"fatigue": N}}  {"kicked": {"reason": N}}
  {"switch_server": {"host": H, "port": N or "self", "token": T, "role_selection": 0}}
  {"map_timer": {"first": A, "second": B}}  {"delayed_action": {"op": N, "value": V}}
  {"score_rank": {"rank": R, "percent": P}}  {"score_percent": {"percent": P}}
  {"attr": {"type": T, "value": V}}  {"start_game": {}}
  {"player": {"id": N, "hex": HEX}}       any player message: the id, then the bytes
  {"map_enter": {"map_id": N, "x": .., "y": .., "z": .., "line": .., "level": .., "owner": ..}}
  {"map_marker": {"op": 1, "marker": M, "style": S, "x": X, "y": Y}}
        (op 0 removes: "marker" only; another op is laid out like op 1)
  the world objects' messages (tools/npc_codec.py has the fields of each):
  {"npc": {"msg": 26, "id": N, "x": X, "y": Y, "template": T, "level": L, ...}}
        server messages 25 to 36, 69 to 71, 73 to 75, 78 and 85; "cut": N
        keeps the first N bytes, "extra": N appends N zero bytes
  {"npc_client": {"msg": 6, ...}}  a client message 4, 5, 6, 7 or 10
  the ground objects' messages (tools/ground_codec.py):
  {"ground": {"msg": 124, "id": N, "template": T, "owner": O, "x": .., "y": .., "z": ..,
              "color": C, "type": 1, "mode": 0, "name": ".."}}
  {"ground": {"msg": 125, "id": N, "reason": 4, "picker": P}}   "cut": N as above;
        a pick by the player is then awaited with {"expect": {"request": "Pick"}}
  the statuses' messages (tools/status_codec.py):
  {"status": {"msg": 99, "id": N, "statuses": [[INSTANCE, TEMPLATE], ...]}}
  {"status": {"msg": 100, "id": N, "instance": I, "template": T}}
  {"status": {"msg": 101, "instance": I, "template": T, "elapsed": E, "pile": P}}
  {"status": {"msg": 102, "id": N, "instance": I}}
  {"status": {"msg": 103, "instance": I, "field": F, "value": V}}   "cut" and "extra"
        as above; the player's removal is awaited with {"expect": {"request": "RmvStatus"}}
  the skills' messages (tools/skill_codec.py):
  {"skill": {"msg": 86, "points": P, "skills": [[ID, LEVEL, STATE, MASK, CD_MS], ...]}}
  {"skill": {"msg": 87, "id": N, "accepted": A, "code": C}}
  {"skill": {"msg": 88, "skill": S, "words": [[INDEX, VALUE], ...]}}
  {"skill": {"msg": 89, "skill": S, "op": O, "ms": MS}}
  {"skill": {"msg": 98, "points": P}}   "cut" and "extra" as above
  the missiles' messages (tools/missile_codec.py):
  {"missile": {"msg": 92, "id": M, "template": T, "skill": S, "x": .., "y": .., "z": ..,
               "dir": [DX, DY, DZ], "speed": V, "zspeed": VZ, "caster": C, "followed": F,
               "tick": K}}
  {"missile": {"msg": 95, "id": M, "op": O}}   and 90, 91, 93, 94 and 96 with the fields
        of that codec; "cut" and "extra" as above
  the head values (tools/head_codec.py):
  {"head": {"msg": 37, "id": N, "first": A, "second": B}}   "cut" and "extra" as above;
        the fight switch is awaited with {"expect": {"request": "ReqSwFight"}}
  the combat results (tools/combat_codec.py):
  {"combat": {"msg": 72, "layout": 0, "hit_index": -1, "hit_count": 0, "source": 0,
              "source_id": S, "actor": A, "state_flags": F, "entries": [{"target": T, "value": V}]}}
        layouts 1 ("entry"), 2 ("target", "hurt_type", "family", "params") and 3 likewise
  the pets' message 136 (tools/pet_codec.py):
  {"pet": {"msg": 136, "sub": 0, "id": N, "template": T, "model": M, "level": L, ..., "name": ".."}}
  {"pet": {"msg": 136, "sub": 1, "id": N, "unary": [[INDEX, VALUE], ...]}}   and sub-ids 2
        to 4 with the fields of that codec; "cut" and "extra" as above
  pet views, creature fights and mixing, message 136 sub-ids 5 to 8 (tools/pet_fight_codec.py):
  {"petfight": {"msg": 136, "sub": 6, "first": F, "second": S, "entries": [[RANK, NAME], ...]}}
        and sub-ids 5, 7 and 8 with the fields of that codec
  the mounts' messages (tools/ride_codec.py):
  {"ride": {"msg": 82, "id": N, "template": T, "name": S, "level": L, "exp": E, ...}}
  {"ride": {"msg": 80, "id": N, "values": [[INDEX, VALUE], ...]}}   and 81, 83 and 84
        with the fields of that codec; "cut" and "extra" as above
  the talents (tools/talent_codec.py):
  {"talent": {"msg": 97, "current": C, "styles": [{"main": M, "left": L, "suit": S,
              "groups": [[[TALENT, POINTS], ...], ...]}, ...]}}   "cut" and "extra" as above
  the activities' messages 137, 138 and 140 (tools/activity_codec.py):
    {"activity": {"msg": "signup" | "fortune" | "speed_match" | "stamp_state" |
                  "stamp_changes" | "quiz_state", ...}}
  the item module's messages (tools/item_codec.py):
  {"item": {"msg": 104, "gain": G, "id": N, "general": .., "detail": .., "particular": .., "level": ..,
            "place": P, "column": C, "count": K}}
  {"item": {"msg": 112, "bag": B, "store": S, "trade": T, "announce": A}}   and 105 to 110, 113
        to 119, 122 and 123 with the fields of that codec; "cut" and "extra" as above
  the treasure links and the welfare house (tools/treasure_codec.py):
  {"treasure": {"msg": 120, "text": S, "a": A, "b": B, "links": [TEXT, ...]}}
  {"treasure": {"msg": 121, "entries": [[POSITION, GAIN_TYPE, RECEIVED, ROW], ...]}}
        "count" names another record count; "cut" and "extra" as above
  the task module's message 127 (tools/task_codec.py):
  {"task": {"msg": 127, "sub": 0, "progress": P, "done": [[TASK, COUNT], ...],
            "tasks": [[TASK, [P0..P4], [T0..T4], FLAGS], ...]}}   and sub-ids 1 to 9 and
        11 to 14 with the fields of that codec; "cut" and "extra" as above
  the rankings' message 132 (tools/ranking_codec.py) and the battle race's 143 (tools/race_codec.py):
  {"ranking": {"msg": 132, "sub": 0, "list": L, "score_type": T, "rows": [{...}, ...]}}
  {"race": {"msg": 143, "sub": 0, "p1": A, "p2": B, "records": [{...}, ...]}}   and the other sub-ids
        with the fields of those codecs; "cut" and "extra" as above
  the cash shop's message 133 (tools/ib_codec.py; sub-id 0 bodies LZO1X-1 compressed):
  {"ib": {"msg": 133, "sub": 0, "a": A, "b": B, "c": C, "list_type": T, "records": [{...}, ...]}}
        and sub-ids 1 to 3 with the fields of that codec; "cut" and "extra" as above
  the sale stall's message 111 (tools/stall_codec.py):
  {"stall": {"msg": 111, "kind": 2, "id": N, "price": P, "record": {"template": T, ...pet record...}}}
        and kinds 0, 1 and 3 with the fields of that codec; "cut" and "extra" as above
  the verification picture's message 141 (tools/verify_reference.py):
  {"verify": {"msg": 141, "value": V, "pattern": P}}; "cut" and "extra" as above
  the chat's message 126 (tools/chat_codec.py):
  {"chat": {"sub": 5, "sender": NAME, "channel": C, "text": T}}   and sub-ids 0 to 10
        with the fields of that codec; "cut" and "extra" as above
  the auction house's message 131 and the game-master questions' 135 (tools/auction_codec.py):
  {"auction": {"msg": 131, "sub": 1, "a": A, "b": B, "c": C, "requests": [{...}, ...]}}
  {"gm": {"msg": 135, "a": A, "b": B, "questions": [{"id": N, "question": S, "answer": S}, ...]}}
        and sub-id 0 (offers) with the fields of that codec; "cut" and "extra" as above
  the friends' message 129 (tools/friend_codec.py):
  {"friend": {"msg": 129, "sub": 0, "feel": T, "groups": [{"name": N, "id": G}, ...],
              "friends": [{"name": N, "group": G, "level": L, ...}, ...]}}
        and sub-ids 1 to 5 with the fields of that codec; "cut" and "extra" as above
  the mailbox's message 130 (tools/mail_codec.py):
  {"mail": {"msg": 130, "sub": 0, "count": N}}   and sub-ids 1 to 5 with the
        fields of that codec; "cut" and "extra" as above
  the league's message 134 (tools/league_codec.py):
  {"league": {"msg": 134, "sub": 2, "records": [[INDEX, VALUE], ...]}}   and
        sub-ids 0 to 36 with the fields of that codec; "cut" and "extra" as above
  the team's message 128 (tools/team_codec.py):
  {"team": {"msg": 128, "sub": 7, "a": A, "b": B, "teams": [{"team": T, "desc": D, "current": N, ...}, ...]}}
        and sub-ids 0 to 11 with the fields of that codec; "cut" and "extra" as above
MATCH:
  {"request": NAME}  {"ping": true}  {"id": N}  {} (any frame)
  {"login": true}                 a login request (client message 2 sub 0)
  {"role_request": SUB}           a role request (message 2, sub 1 to 5)
  {"npc_client": {"msg": 6, "x": 8000, ...}}   a client message 4, 5, 6, 7 or
                                  10 of its exact length whose named fields
                                  (npc_codec's names) have these values
  {"skill_client": {"op": 1, "skill": 9, ...}}   a skill message (client
                                  message 16) or a skill request ({"request":
                                  "SkillLvUp", "skill": 9, ...}) whose named
                                  fields (skill_codec's names) have these values
  {"mail_client": {"sub": 6, "receiver": "Brenna", ...}}   a mailbox request
                                  (client message 19) that keeps its layout
                                  and whose named fields (mail_codec's names)
                                  have these values
"""
import argparse
import asyncio
import json
import os
import random
import signal
import socket
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
# The world objects' messages: the JSON kinds below and the names of the
# client's movement messages in the record.
import npc_codec  # noqa: E402
# The ground objects' messages 124 and 125.
import ground_codec  # noqa: E402
# The statuses' messages 99 to 103.
import status_codec  # noqa: E402
# The skills' messages 86 to 98 and client message 16.
import skill_codec  # noqa: E402
# The missiles' messages 90 and 92 to 96.
import missile_codec  # noqa: E402
# The combat results, message 72.
import combat_codec  # noqa: E402
# The pets' message 136.
import pet_codec  # noqa: E402
# Pet views, creature fights and mixing, message 136 sub-ids 5 to 8.
import pet_fight_codec  # noqa: E402
# The mounts' messages 80 to 84.
import ride_codec  # noqa: E402
# The talents, message 97.
import talent_codec  # noqa: E402
# The head values, message 37.
import head_codec  # noqa: E402
# The item module's messages 104 to 110, 112 to 119, 122 and 123.
import item_codec  # noqa: E402
# The treasure links (120) and the welfare house (121) of the item module.
import treasure_codec  # noqa: E402
# The activities' messages 137, 138 and 140.
import activity_codec  # noqa: E402
# The client's item moves, use and throw (messages 12 to 15) and the
# server's answer to a move.
import item_move_codec  # noqa: E402
# The task module's message 127, client message 18 and its requests.
import task_codec  # noqa: E402

# The rankings (message 132) and the battle race (143).
import ranking_codec  # noqa: E402
import race_codec  # noqa: E402
# The cash shop's message 133.
import ib_codec  # noqa: E402
# The power module's message 142 and client message 22.
import power_codec  # noqa: E402

# The modules' codecs whose JSON kinds are server messages.
MODULE_CODECS = (ground_codec, status_codec, missile_codec, npc_codec, skill_codec, combat_codec, pet_codec,
                 pet_fight_codec, ride_codec, talent_codec, head_codec, item_codec, task_codec, activity_codec,
                 ranking_codec, race_codec, ib_codec, power_codec, treasure_codec)
# The sale stall's message 111.
import stall_codec  # noqa: E402
MODULE_CODECS += (stall_codec,)
# The verification picture's message 141.
import verify_reference  # noqa: E402
MODULE_CODECS += (verify_reference,)
# The chat's message 126.
import chat_codec  # noqa: E402
MODULE_CODECS += (chat_codec,)
# The auction house's message 131 and the game-master questions' 135.
import auction_codec  # noqa: E402
MODULE_CODECS += (auction_codec,)
# The friends' message 129.
import friend_codec  # noqa: E402
MODULE_CODECS += (friend_codec,)
# The mailbox's message 130 and client message 19.
import mail_codec  # noqa: E402
MODULE_CODECS += (mail_codec,)
# The league's message 134.
import league_codec  # noqa: E402
MODULE_CODECS += (league_codec,)
# The team's message 128.
import team_codec  # noqa: E402
MODULE_CODECS += (team_codec,)


class StepFailed(Exception):
    pass


def numbered_frames(desc) -> list:
    rng = random.Random(desc.get("seed", 1))
    first = desc.get("first", 0)
    lo, hi = max(4, desc.get("min", 4)), desc.get("max", 64)
    out = []
    for k in range(desc["count"]):
        seq = first + k
        n = rng.randint(lo, hi)
        body = bytearray(struct.pack("<I", seq & 0xFFFFFFFF))
        body += bytes((seq + i) & 0xFF for i in range(4, n))
        out.append(bytes(body))
    return out


# The key the client encrypts the password block with unless its game
# folder sets another.
DEFAULT_LOGIN_KEY_HEX = "5a6b2e9107c43df816a24f880be57239"


def message_bodies(msg, own_port=0) -> list:
    """Bodies (to be framed) of one MSG; [] for raw pieces. `own_port` is
    what a server switch to port "self" names."""
    if len(msg) == 1 and next(iter(msg)) in game_wire.SERVER_MESSAGE_KINDS:
        if "switch_server" in msg and msg["switch_server"].get("port") == "self":
            msg = {"switch_server": dict(msg["switch_server"], port=own_port)}
        try:
            return [game_wire.server_message_from_json(msg)]
        except (game_wire.WireError, KeyError, TypeError, ValueError) as e:
            raise StepFailed(f"bad message {msg!r}: {e}")
    for codec in MODULE_CODECS:
        if len(msg) == 1 and next(iter(msg)) in codec.JSON_KINDS:
            try:
                return [codec.message_from_json(msg)]
            except (game_wire.WireError, KeyError, TypeError, ValueError, struct.error) as e:
                raise StepFailed(f"bad message {msg!r}: {e}")
    if "body" in msg:
        return [bytes.fromhex(msg["body"])]
    if "ping_reply" in msg:
        return [game_wire.ping_reply(msg["ping_reply"])]
    if "call" in msg:
        call = msg["call"]
        args = [game_wire.value_from_json(v) for v in call.get("args", [])]
        return [game_wire.server_call(call["name"], args)]
    if "bundle" in msg:
        desc = msg["bundle"]
        inner = [b for m in desc.get("messages", []) for b in message_bodies(m, own_port)]
        return [game_wire.bundle(inner, desc.get("compressed", False))]
    if "numbered" in msg:
        return numbered_frames(msg["numbered"])
    raise StepFailed(f"unknown message {msg!r}")


def message_bytes(msg, own_port=0) -> bytes:
    if "raw" in msg:
        return bytes.fromhex(msg["raw"])
    if "length_word" in msg:
        return struct.pack("<I", msg["length_word"])
    return b"".join(game_wire.frame(b) for b in message_bodies(msg, own_port))


def is_login_request(body: bytes) -> bool:
    return len(body) >= 2 and body[0] == game_wire.C2S_LOGIN and body[1] == 0


def matches(match, body: bytes) -> bool:
    if not match:
        return True
    if "request" in match:
        try:
            name, _ = game_wire.decode_request(body)
        except game_wire.WireError:
            return False
        return name == match["request"]
    if "ping" in match:
        return len(body) == 5 and body[0] == game_wire.C2S_PING
    if "id" in match:
        return len(body) > 0 and body[0] == match["id"]
    if "login" in match:
        return is_login_request(body)
    if "role_request" in match:
        return len(body) >= 2 and body[0] == game_wire.C2S_LOGIN and body[1] == match["role_request"]
    if "npc_client" in match:
        try:
            fields = npc_codec.decode_client(body)
        except game_wire.WireError:
            return False
        return all(fields.get(k) == v for k, v in match["npc_client"].items())
    if "skill_client" in match:
        try:
            fields = skill_codec.decode_client(body)
        except game_wire.WireError:
            return False
        return all(fields.get(k) == v for k, v in match["skill_client"].items())
    if "mail_client" in match:
        if not body or body[0] != mail_codec.CLIENT:
            return False
        try:
            fields = mail_codec.decode_client(body)
        except game_wire.WireError:
            return False
        return all(fields.get(k) == v for k, v in match["mail_client"].items())
    raise StepFailed(f"unknown match {match!r}")


def ping_answer(body: bytes) -> bytes:
    """The reply to a client's ping: its own stamp back."""
    try:
        return game_wire.frame(game_wire.ping_reply(game_wire.decode_ping(body)))
    except game_wire.WireError:
        return b""


def mirrored_item_move(body: bytes) -> bytes:
    """The server's move 108 for a client move 13 (nothing for a frame that
    is not one)."""
    try:
        return game_wire.frame(item_move_codec.answer_move(body))
    except game_wire.WireError:
        return b""


class Recorder:
    def __init__(self, path):
        self.file = open(path, "a", buffering=1, encoding="utf-8")

    def line(self, text):
        self.file.write(text + "\n")
        self.file.flush()


# The login request's fields by offset, to name where two requests differ
# (the bytes themselves are never shown: they may be the password).
LOGIN_FIELDS = ((0, "id"), (2, "account"), (34, "protocol"), (38, "password block"),
                (294, "versions"), (310, "fingerprint"), (343, "hardware address"),
                (349, "start mode"), (350, "login type flag"), (351, "extra text 1"),
                (384, "extra text 2"), (390, "extra value"), (394, "extra text 3"),
                (427, "extra byte"), (428, "ad value"), (432, "switch token"))


def differing_bytes(request: bytes, want: dict, key_hex: str, login_codec) -> list:
    """Compares the request with what the independent encoder makes of the
    expected values ("encoder": its fields, with the account, password and
    key of the check). The machine's fingerprint and hardware address are
    taken from the request unless the fields give the machine facts."""
    fields = dict(want["encoder"])
    fields.setdefault("account", want.get("account", ""))
    fields.setdefault("password", want.get("password", ""))
    fields.setdefault("key_hex", key_hex)
    try:
        expected = bytearray(login_codec.encode_login_request(fields))
    except Exception as e:  # a bad script, not a bad client
        return [f"encoder refused the fields ({type(e).__name__})"]
    if "facts" not in fields:
        expected[310:343] = request[310:343]
    if "mac" not in fields:
        expected[343:349] = request[343:349]
    if bytes(expected) == request:
        return []
    at = next(i for i in range(len(request)) if request[i] != expected[i])
    name = [n for start, n in LOGIN_FIELDS if start <= at][-1]
    return [f"bytes differ from {at} ({name})"]


def check_login(request: bytes, want: dict) -> list:
    """What differs between a login request and the expected values (an
    empty list when all agree). Never returns the password."""
    try:
        fields = game_wire.decode_login_request(request)
    except game_wire.WireError as e:
        return [str(e)]
    wrong = []
    if "account" in want and fields["account"] != want["account"]:
        wrong.append(f"account {json.dumps(fields['account'])}")
    key_hex = want.get("key_hex", DEFAULT_LOGIN_KEY_HEX)
    if "password" in want or "encoder" in want:
        # The independent encoder and decoder of the login request; imported
        # here so that scripts that never check a login do without them.
        import login_codec
    if "password" in want:
        try:
            password = login_codec.decode_password_block(
                fields["password_block"], fields["account"], bytes.fromhex(key_hex), want.get("mode"))
        except Exception:  # a block that does not decode is a mismatch
            password = None
        if password != want["password"]:
            wrong.append("password")
    if "encoder" in want:
        wrong += differing_bytes(request, want, key_hex, login_codec)
    if fields["protocol"] != game_wire.LOGIN_PROTOCOL_VERSION:
        wrong.append(f"protocol {fields['protocol']}")
    for name in ("switch_token", "start_mode", "versions"):
        if name in want and fields[name] != want[name]:
            wrong.append(f"{name.replace('_', '-')} {json.dumps(fields[name])}")
    return wrong


class Connection:
    def __init__(self, index, reader, writer, script, record, own_port=0, until_closed=False):
        self.tag = f"c{index}"
        self.until_closed = until_closed  # a wait_close step waits without a limit
        self.reader = reader
        self.writer = writer
        self.script = script
        self.record = record
        self.own_port = own_port
        self.frames = game_wire.FrameReader()
        self.received = []          # bodies not yet matched by an expect
        self.arrivals = []          # the loop time each of them arrived
        self.last_match_at = None   # when the frame the last expect matched arrived
        self.last_login = None      # the last login request's body
        self.arrived = asyncio.Event()
        self.eof = False
        self.answers = []           # standing "answer" steps: (MATCH, bytes)

    def log(self, text):
        self.record.line(f"{self.tag} {text}")

    async def read_loop(self):
        try:
            while True:
                data = await self.reader.read(65536)
                if not data:
                    break
                try:
                    bodies = self.frames.feed(data)
                except game_wire.WireError as e:
                    self.log(f"bad-frame {e}")
                    break
                for body in bodies:
                    self.log(f"recv {game_wire.recordable_hex(body)} | "
                             f"{game_wire.describe_client_message(body)}")
                    if is_login_request(body):
                        self.last_login = body
                    self.received.append(body)
                    self.arrivals.append(asyncio.get_running_loop().time())
                    for match, answer in self.answers:
                        if matches(match, body):
                            self.writer.write(answer(body) if callable(answer) else answer)
                self.arrived.set()
        except (ConnectionError, OSError):
            pass
        self.eof = True
        self.log("peer-closed")
        self.arrived.set()

    async def wait_for(self, predicate, what, timeout="script"):
        """Waits until predicate() holds, at most the script's timeout (no
        limit with timeout None)."""
        if timeout == "script":
            timeout = self.script.get("timeout", 10)
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout if timeout is not None else None
        while not predicate():
            if self.eof:
                raise StepFailed(f"connection closed while waiting for {what}")
            left = deadline - loop.time() if deadline is not None else None
            if left is not None and left <= 0:
                raise StepFailed(f"timed out waiting for {what}")
            self.arrived.clear()
            try:
                await asyncio.wait_for(self.arrived.wait(), left)
            except asyncio.TimeoutError:
                pass

    async def send(self, step):
        data = b"".join(message_bytes(m, self.own_port) for m in step["send"])
        gap = step.get("gap_ms", 0) / 1000.0
        if step.get("split") == "bytes":
            pieces = [data[i:i + 1] for i in range(len(data))]
        else:
            pieces = [data]
        for piece in pieces:
            self.writer.write(piece)
            await self.writer.drain()
            if gap:
                await asyncio.sleep(gap)

    async def expect(self, step):
        match, count = step["expect"], step.get("count", 1)
        seen = 0
        since = self.last_match_at if self.last_match_at is not None else self.started_at
        matched_at = None

        def enough():
            nonlocal seen, matched_at
            while self.received and seen < count:
                body, at = self.received.pop(0), self.arrivals.pop(0)
                if matches(match, body):
                    seen += 1
                    matched_at = at
            return seen >= count

        await self.wait_for(enough, f"{count} x {json.dumps(match)}")
        if matched_at is None:  # a count of 0 matched nothing: no time to judge
            return
        self.last_match_at = matched_at
        if "after_ms" in step:
            took = int((matched_at - since) * 1000)
            if took < step["after_ms"]:
                raise StepFailed(f"{json.dumps(match)} came after {took} ms, before {step['after_ms']} ms")
            self.log(f"took {took} ms for {json.dumps(match)} (at least {step['after_ms']})")

    async def run(self):
        self.log("connected")
        self.started_at = asyncio.get_running_loop().time()
        reading = asyncio.ensure_future(self.read_loop())
        try:
            for number, step in enumerate(self.script.get("steps", [])):
                if "send" in step:
                    await self.send(step)
                elif "expect" in step:
                    await self.expect(step)
                elif "sleep_ms" in step:
                    await asyncio.sleep(step["sleep_ms"] / 1000.0)
                elif "close" in step:
                    self.writer.close()
                elif "answer" in step:
                    answer = step["answer"]
                    matches(answer["to"], b"")  # an unknown MATCH fails the step here
                    if answer.get("mirror_item_move"):
                        self.answers.append((answer["to"], mirrored_item_move))
                    else:
                        data = b"".join(message_bytes(m, self.own_port) for m in answer["send"])
                        self.answers.append((answer["to"], data))
                elif "wait_close" in step:
                    if self.until_closed:
                        self.answers.append(({"ping": True}, ping_answer))
                        await self.wait_for(lambda: self.eof, "the client to close", None)
                    else:
                        await self.wait_for(lambda: self.eof, "the client to close")
                elif "note" in step:
                    self.log(str(step["note"]))
                elif "check_login" in step:
                    if self.last_login is None:
                        raise StepFailed("no login request to check")
                    wrong = check_login(self.last_login, step["check_login"])
                    if wrong:
                        self.log("login mismatch: " + ", ".join(wrong))
                        raise StepFailed("login mismatch")
                    self.log("login ok")
                else:
                    raise StepFailed(f"unknown step {step!r}")
                self.log(f"step {number} ok")
            self.log("done")
        except StepFailed as e:
            self.log(f"fail {e}")
            self.writer.close()
        except (ConnectionError, OSError) as e:
            self.log(f"fail {e}")
            self.writer.close()
        await reading
        self.writer.close()


def connection_script(script, index):
    """The script of the index-th connection: one of "connections" (the
    last one again for every later connection), or the whole script."""
    scripts = script.get("connections")
    if not scripts:
        return script
    own = scripts[min(index, len(scripts) - 1)]
    return dict(own, timeout=own.get("timeout", script.get("timeout", 10)))


async def serve(script, record, until_closed=False):
    count = 0
    tasks = set()
    port = 0

    async def accepted(reader, writer):
        nonlocal count
        sock = writer.get_extra_info("socket")
        if sock is not None:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        index = count
        count += 1
        task = asyncio.ensure_future(
            Connection(index, reader, writer, connection_script(script, index), record, port,
                       until_closed).run())
        tasks.add(task)
        task.add_done_callback(tasks.discard)

    server = await asyncio.start_server(accepted, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    print(port, flush=True)
    # Standard output is a pipe the test closes after reading the port.
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)

    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    server.close()
    for task in list(tasks):
        task.cancel()


def main() -> int:
    parser = argparse.ArgumentParser(description="Scripted game server for tests")
    parser.add_argument("--script", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--until-closed", action="store_true",
                        help="wait_close waits without a limit and answers pings meanwhile")
    args = parser.parse_args()
    with open(args.script, encoding="utf-8") as f:
        script = json.load(f)
    asyncio.run(serve(script, Recorder(args.record), args.until_closed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
