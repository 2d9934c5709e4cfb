#!/usr/bin/python3
"""The league's named requests ("Lg*"), written from their argument layouts,
for the test peers. A request is byte 0 = 0, the name NUL-padded in bytes 1
to 32, then the tagged arguments ('i' int32, 'u' uint32, 's' u16 length,
the bytes, a NUL). The server messages of the league (134) are built by
tools/league_codec.py.

JSON form of a request: {"request": NAME, FIELD: VALUE, ...} with the
fields of REQUESTS in their order.

Command line:
  league_request_codec.py encode      each line a request in the JSON form -> its hex
  league_request_codec.py decode      each line a named request in hex -> its JSON
  league_request_codec.py --selftest  the codec's own checks
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402
from game_wire import WireError  # noqa: E402

REQUESTS = {
    # founding, joining, leaving
    "LgCrt": (("name", "s"), ("declaration", "s")),
    "LgApply": (("league", "s"), ("reason", "s")),
    "LgRespond": (("name", "s"),),
    "LgCancelResp": (),
    "LgInviteRsp": (("name", "s"),),
    "LgQuit": (("reason", "s"),),
    # invitations and applications
    "LgInvite": (("name", "s"), ("text", "s")),
    "LgReplyInvite": (("reply", "u"), ("text1", "s"), ("text2", "s")),
    "LgReplyApplyIn": (("reply", "u"), ("id", "i"), ("name", "s")),
    "LgReplyApplyLand": (("reply", "u"), ("id", "i"), ("name", "s")),
    "LgCleAppIn": (),
    "LgCleAppLand": (),
    "LgKick": (("name", "s"), ("value", "i")),
    # texts and names
    "LgModBulletin": (("text", "s"),),
    "LgModDeclara": (("text", "s"),),
    "LgChgLgN": (("name", "s"),),
    "LgChgPosN": (("name0", "s"), ("name1", "s"), ("name2", "s"), ("name3", "s"), ("name4", "s")),
    # positions, powers, the leader
    "LgPromotMem": (("name", "s"), ("value", "i")),
    "LgDemotMem": (("name", "s"), ("value", "i")),
    "LgResign": (("value", "i"),),
    "LgTrfLeader": (("name", "s"), ("value", "i")),
    "LgModPower": (("position", "i"), ("power", "u")),
    "LgApplyLeader": (),
    "LgCelApplyLeader": (),
    # searches
    "LgSrhLgLs": (("a", "i"), ("x", "s"), ("y", "s"), ("b", "i"), ("c", "i"), ("d", "i"), ("e", "i"),
                  ("f", "i")),
    "LgSrhMem": (("a", "i"), ("b", "u"), ("c", "i"), ("d", "i")),
    "LgSrhCoreMem": (("league", "s"),),
    "LgSrhQuitMem": (("a", "i"), ("b", "i"), ("c", "i")),
    "LgSrhAppIn": (("a", "i"), ("b", "i"), ("c", "i")),
    "LgSrhAppLand": (("a", "i"), ("b", "i"), ("c", "i")),
    "LgSrhAppLeader": (("n", "i"),),
    "LgSrhLandAppPly": (("n", "i"),),
    "LgSrhStatis": (("a", "i"), ("b", "i"), ("c", "i"), ("d", "i")),
    "LgSrhCourse": (("n", "i"),),
    "LgSrhWarSign": (("n", "i"),),
    "LgSrhWarRank": (("n", "i"),),
    "LgSrhWarAgainst": (("a", "i"), ("b", "i")),
    # treasury and taxes
    "LgStoreGold": (("amount", "i"),),
    "LgStoreIB": (("amount", "i"),),
    "LgStoreSilver": (("n", "i"),),
    "LgFetchSilver": (("n", "i"),),
    "LgSetTax": (("a", "i"), ("b", "i"), ("c", "i")),
    # buildings, lands, the league map
    "LgBuild": (("building", "i"),),
    "LgCalBuild": (),
    "LgApplyLand": (("a", "u"), ("b", "i")),
    "LgRecHouse": (("name", "s"), ("n", "i")),
    "LgToLgMap": (("text", "s"),),
    # league skills
    "LgDisSkill": (("skill", "u"),),
    "LgCalDisSkill": (),
    # item exchange
    "LgExchg": (),
    "LgRecExgItem": (),
    # tasks and activity
    "LgChgTaskPos": (("a", "i"), ("b", "i")),
    "LgPubTask": (("n", "i"),),
    "LgStAct": (),
    # league war
    "LgSignWar": (("amount", "i"), ("continued", "u")),
    "LgWarLimit": (("position", "i"), ("contribute", "i"), ("level", "i")),
}


def league_request(request, **args) -> bytes:
    return game_wire.encode_layout_request(request, REQUESTS, args, "a league")


def decode_league_request(body: bytes) -> dict:
    return game_wire.decode_layout_request(body, REQUESTS, "a league")


def _no_message(desc) -> bytes:
    raise WireError("only league requests are built here (server messages: league_codec.py)")


def _selftest() -> int:
    m = league_request("LgModPower", position=1, power=0xFFFFFFFF)
    assert m[0] == 0 and m[1:11] == b"LgModPower" and m[33:] == b"i\x01\0\0\0u\xff\xff\xff\xff"
    assert decode_league_request(m) == {"request": "LgModPower", "position": 1, "power": 0xFFFFFFFF}
    m = league_request("LgReplyApplyIn", reply=1, id=-2, name="Bo")
    assert decode_league_request(m) == {"request": "LgReplyApplyIn", "reply": 1, "id": -2, "name": "Bo"}
    assert decode_league_request(league_request("LgStAct")) == {"request": "LgStAct"}
    for name, layout in REQUESTS.items():
        assert name.startswith("Lg") and len(name) < game_wire.REQUEST_NAME_BYTES
        fields = {f: ("t" if tag == "s" else 7) for f, tag in layout}
        assert decode_league_request(league_request(name, **fields)) == {"request": name, **fields}
    game_wire.assert_rejected(decode_league_request, [
        game_wire.encode_request("LgQuit", []),                       # an argument missing
        game_wire.encode_request("LgQuit", [("i", 1)]),               # of another tag
        game_wire.encode_request("LgResign", [("i", 1), ("i", 2)]),   # one too many
        game_wire.encode_request("LgNope", []),                       # not a league request
    ])
    return 0


def main(argv) -> int:
    return game_wire.codec_main(argv, __doc__, _selftest, _no_message, league_request, decode_league_request)


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
