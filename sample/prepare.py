#!/usr/bin/python3
"""Lays out the sample game folder for the main job.

  prepare.py RUN_FOLDER PROGRAM

RUN_FOLDER is emptied and filled from sample/data: the INI files and the pack
list get CR LF line ends, scripts/ and settings/ go into paks/sample.spk
(written by tools/spk_writer.py), the resource bundles of BUNDLES go into
misc/ (written by tools/bundle_writer.py), and PROGRAM is copied in beside
them.
scenario.json holds the scripted game server's steps.
"""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DATA = os.path.join(HERE, "data")
PACKED = ("scripts", "settings")
TEXT_WITH_CRLF = (".ini", ".txt")

# The resource bundles of "./misc/", written with tools/bundle_writer.py:
# each holds the files of the data tree below the listed folders. The pack
# list does not ask for loose files, so the client loads the start-up
# bundles with its tables and serves the UI scripts from the UI bundle.
BUNDLES = {
    "motion": ["settings/npc/motion/"], "quest": ["scripts/task/"], "npcres": ["settings/npc/res/"],
    "revive": ["settings/map/revive/"], "spawn": ["settings/map/spawn/"], "trap": ["settings/map/trap/"],
    "movie": ["scripts/movie/"], "dlg": ["scripts/dialogue/"], "item": ["settings/item/"],
    "scui": ["scripts/ui/"],
}

# What the scripted game server does with each connection: it takes the
# sample account's login (the password checked against the block the client
# sends, with the key both sides use by default), offers two roles, asks the
# UI script to pick the first (a server call: the role screen takes a choice
# only after the list has arrived, where a player would click) and brings
# that role into the game with its avatar, in the sample valley with a
# marker on its large map. Its task list arrives, and a task is taken up
# and completed. Around the avatar two monsters and a function
# NPC come into view; the avatar targets the first monster, its own life
# and mana change, the monster's life falls, the second monster gains a
# level and the first one turns; then the second monster leaves the view.
# Two things fall to the ground and one is taken away; a status comes on the
# avatar, is brought up to date and ends; a bolt of the avatar flies and ends;
# the role's two pets arrive and the first one gains a level; the
# creature-fight board arrives with a won fight; the role's items arrive and
# its money rises; then the opening movie plays. An item move the client
# asks for is answered with the server's move. In the player's round a click
# on the ground runs the avatar south (its move request carries the run's
# heading) and the avatar walks to the merchant, talking to it once in its
# reach: the walks take the time the sample data's speeds give (about 2,000
# units a second running), which the server checks. At the end of the
# player's round the avatar jumps, a mail goes to a friend and the mount is
# called.
# The connection stays open until the client closes it.
SAMPLE_ROLES = [
    {"name": "Aldric", "prof": 1, "level": 12, "face": 2, "sex": 0, "map_id": 101, "key": 20},
    {"name": "Brenna", "prof": 3, "level": 7, "face": 1, "sex": 1, "map_id": 101, "key": 10},
]
# The world objects of the scenario: server ids well above the serials the
# client gives its own objects (1 to 4999). Templates 1-2 are player
# avatars, 3-4 monsters and 5 a function NPC in the sample NPC tables.
AVATAR_ID = 100001
WOLF_ID, BOAR_ID, KEEPER_ID = 200001, 200002, 200003
# Ground objects (template 1 of the sample object table: they live 60 s).
COIN_ID, HERB_ID = 300001, 300002
# A status of the sample status table ("Iron Skin"), as the server numbers it.
IRON_SKIN_ID = 400001
# A missile of the sample missile table ("fire bolt"), as the server numbers it.
BOLT_ID = 500001
# The role's pets (templates 1 and 3 of the sample pet table), as the server
# numbers them.
SHADOW_ID, CINDER_ID = 600001, 600002
# The avatar's mount ("Bay Horse" of the sample mount table), as the server
# numbers it.
HORSE_ID = 700001
# The ride skill, which calls the active mount.
SUMMON_SKILL = 12
AVATAR = {"npc": {"msg": 25, "id": AVATAR_ID, "template": 1, "level": 12, "life": 480, "mana": 220,
                  "life_limit": 500, "mana_limit": 250, "ministun_line": 30, "phy_damage_low": 40,
                  "phy_damage_high": 60, "mag_damage_low": 20, "mag_damage_high": 30, "explode": 5,
                  "explode_resist": 5, "ministun": 10, "ministun_resist": 10, "phy_defense": 25,
                  "mag_defense": 15, "weapon_energy": 50, "weapon_energy_rec": 5,
                  "parts": {"19": 1, "20": 2, "16": 1}, "word11": 0, "name": "Aldric",
                  "app_name": "of the Vale"}}


def npc_enters(npc_id, template, level, x, y, heading):
    return {"npc": {"msg": 26, "id": npc_id, "x": x, "y": y, "z": 0, "template": template, "level": level,
                    "run_speed": 100, "heading": heading, "action": 1}}


# A pet offered at another player's sale stall (template 1 of the sample pet
# table), as the server numbers it.
STALL_PET_ID = 610001
# The role's items (server item ids).
ITEM_CHARM_ID, ITEM_POTION_ID, ITEM_MANA_ID = 700001, 700002, 700003
# The potion the player buys from the merchant, and the pelt the wolf drops.
ITEM_BOUGHT_ID = 700004
PELT_ID = 300003

SCENARIO = {"timeout": 20, "steps": [
    {"expect": {"login": True}},
    {"check_login": {"account": "tester", "password": "sample-password",
                     "key_hex": "5a6b2e9107c43df816a24f880be57239"}},
    {"send": [{"login_result": {"code": 1}}]},
    {"send": [{"role_list": {"create": 1, "total": 2, "page": 0, "server_id": 7,
                             "roles": SAMPLE_ROLES}},
              {"call": {"name": "AutoSelectRole"}}]},
    {"expect": {"role_request": 3}},
    {"send": [{"enter_game": {"role_id": 1001, "name": "Aldric", "text32": "sample realm",
                              "flag": 0, "server_value": 0}},
              {"base_data": {"exp": 1500, "fatigue": 40, "money": 12345, "store_money": 500,
                             "bind_money": 77}},
              {"exp": {"exp": 1750}},
              {"start_game": {}},
              AVATAR,
              # The role's look: its hair colour, which the character
              # views' model of the avatar takes too.
              {"npc": {"msg": 30, "id": AVATAR_ID, "role_id": 1001, "hair_color": 0xff8a5a2b}}]},
    # Every item move the client asks for is carried out as asked: the
    # server answers it with its move of the same two slots.
    {"answer": {"to": {"id": 13}, "mirror_item_move": True}},
    # The role enters the sample valley; once the client reports the map
    # loaded, a marker goes onto its large map.
    {"send": [{"map_enter": {"map_id": 1, "x": 8000, "y": 8000, "z": 0, "line": 1, "level": 0,
                             "owner": "Sample League"}}]},
    {"expect": {"request": "MapLReady"}},
    {"send": [{"map_marker": {"op": 1, "marker": 1, "style": 1, "x": 9600, "y": 6400}}]},
    # The role's tasks: the full list with one running task (the first of
    # the sample task table), its first objective one step along.
    {"send": [{"task": {"msg": 127, "sub": 0, "progress": 1, "done": [[2, 1]],
                        "tasks": [[1, [1, 0, 0, 0, 0], [-3, -3, -3, -3, -3], 0]]}}]},
    # ---- A task comes and goes. The role takes up two branch tasks of the
    # sample task table: "Herbs for the healer" (2) shows when it runs
    # ("direactive" 0), so the task scripts hear of its start and of its
    # completion (TaskEnv:OnAdd and OnRmv); "The quiet scout" (3) runs
    # unseen ("direactive" 1). Both are then completed (reason 1).
    {"sleep_ms": 200},
    {"send": [{"task": {"msg": 127, "sub": 7, "task": 2}},
              {"task": {"msg": 127, "sub": 7, "task": 3}}]},
    {"sleep_ms": 200},
    {"send": [{"task": {"msg": 127, "sub": 9, "task": 2, "reason": 1, "done": 1}},
              {"task": {"msg": 127, "sub": 9, "task": 3, "reason": 1, "done": 1}}]},
    # ---- (end of the task that comes and goes)
    # The world objects around the avatar.
    {"send": [npc_enters(WOLF_ID, 3, 10, 8400, 8200, 49152),
              npc_enters(BOAR_ID, 4, 14, 7600, 8300, 16384),
              npc_enters(KEEPER_ID, 5, 30, 8100, 7700, 0),
              {"npc": {"msg": 34, "id": AVATAR_ID, "words": [[4, WOLF_ID]]}},
              {"npc": {"msg": 32, "id": AVATAR_ID, "life": 450, "mana": 230, "ministun_line": 30,
                       "weapon_energy": 55}},
              {"npc": {"msg": 33, "id": WOLF_ID, "life": 75, "mana": 100, "ministun": 0}},
              {"npc": {"msg": 85, "id": BOAR_ID, "level": 15, "effect": 1}},
              {"npc": {"msg": 73, "id": WOLF_ID, "heading": 32768}}]},
    {"sleep_ms": 300},
    {"send": [{"npc": {"msg": 31, "id": BOAR_ID, "leave_effect": 0}}]},
    # Two things fall to the ground beside the avatar; the second one is
    # taken away again.
    {"send": [{"ground": {"msg": 124, "id": COIN_ID, "template": 1, "x": 8150, "y": 8050, "z": 0,
                          "color": 0, "type": 1, "mode": 0, "name": "Copper coins"}},
              {"ground": {"msg": 124, "id": HERB_ID, "template": 1, "x": 7900, "y": 8100, "z": 0,
                          "color": 0, "type": 2, "mode": 0, "name": "Valley herb"}}]},
    {"sleep_ms": 200},
    {"send": [{"ground": {"msg": 125, "id": HERB_ID, "reason": 0, "picker": 0}}]},
    # A status comes on the avatar, is brought up to date and ends again.
    {"sleep_ms": 200},
    {"send": [{"status": {"msg": 100, "id": AVATAR_ID, "instance": IRON_SKIN_ID, "template": 1}}]},
    {"sleep_ms": 200},
    {"send": [{"status": {"msg": 101, "instance": IRON_SKIN_ID, "template": 1, "elapsed": 5000, "pile": 2}}]},
    {"sleep_ms": 200},
    {"send": [{"status": {"msg": 102, "id": AVATAR_ID, "instance": IRON_SKIN_ID}}]},
    # The wolf's bite reaches the avatar as a combat result: no cast of the
    # wolf waits for it, so it shows at once as a damage text and a number.
    {"sleep_ms": 200},
    {"send": [{"combat": {"msg": 72, "layout": 0, "hit_index": -1, "hit_count": 0, "source": 0,
                          "source_id": 1, "actor": WOLF_ID, "entries": [{"target": AVATAR_ID, "value": -35}]}}]},
    # The wolf strikes at the avatar with its skill 1 (Slash); then the
    # avatar, which learns Fire Bolt, casts it ahead of itself: its cast bar
    # reaches the script as OnDlyAction New and, at its end, Cancel.
    {"sleep_ms": 200},
    {"send": [{"npc": {"msg": 50, "id": WOLF_ID, "extra_value": 0, "mode": -1, "target": AVATAR_ID, "a4": 0,
                       "z": 0, "x": 8400, "y": 8200, "skill": 1}}]},
    {"sleep_ms": 200},
    {"send": [{"skill": {"msg": 86, "points": 0, "skills": [[2, 1, 2, 0, 0]]}},
              {"npc": {"msg": 50, "id": AVATAR_ID, "extra_value": 0, "mode": -2, "target": 0, "a4": 0,
                       "z": 0, "x": 8000, "y": 8000, "skill": 2}}]},
    # The avatar's fire bolt flies out beside it and ends in the open.
    {"sleep_ms": 200},
    {"send": [{"missile": {"msg": 92, "id": BOLT_ID, "template": 1, "skill": 1, "x": 8100, "y": 8000, "z": 100,
                           "dir": [65536, 0, 0], "speed": 100, "zspeed": 0, "caster": AVATAR_ID, "followed": 0,
                           "tick": 0}}]},
    {"sleep_ms": 300},
    {"send": [{"missile": {"msg": 95, "id": BOLT_ID, "op": 0}}]},
    # The avatar's skill list: points, Slash learnt and Sweep known; Sweep
    # becomes usable, Slash is set back and gains an extra level, and the
    # points change. A cast of Sweep the client sends is refused as too far
    # away.
    {"answer": {"to": {"skill_client": {"op": 1, "skill": 3}},
                "send": [{"skill": {"msg": 87, "id": AVATAR_ID, "accepted": 0, "code": 10}}]}},
    {"sleep_ms": 200},
    {"send": [{"skill": {"msg": 86, "points": 3, "skills": [[1, 2, 2, 0, 0], [3, 1, 1, 0, 0], [12, 1, 2, 0, 0]]}}]},
    {"sleep_ms": 200},
    {"send": [{"skill": {"msg": 88, "skill": 3, "words": [[0, 2]]}},
              {"skill": {"msg": 88, "skill": 1, "words": [[0, 1], [47, 1]]}},
              {"skill": {"msg": 98, "points": 2}}]},
    # The role's pets arrive (the second under its own name), then the first
    # one gains a level.
    {"sleep_ms": 200},
    {"send": [{"pet": {"msg": 136, "sub": 0, "id": SHADOW_ID, "template": 1, "model": 3, "level": 4,
                       "loyal": 60, "lifetime": 100, "rand": [50, 50, 50, 50, 50, 50], "name": "Grey Wolf"}},
              {"pet": {"msg": 136, "sub": 0, "id": CINDER_ID, "template": 3, "model": 3, "level": 2,
                       "loyal": 60, "lifetime": 100, "rand": [70, 70, 70, 70, 70, 70], "name": "Cinder"}}]},
    {"sleep_ms": 200},
    {"send": [{"pet": {"msg": 136, "sub": 1, "id": SHADOW_ID, "unary": [[1, 5]]}}]},
    # The creature-fight board: the rank list, a player the role can
    # challenge and the result of a fight the role won.
    {"sleep_ms": 200},
    {"send": [{"petfight": {"msg": 136, "sub": 6, "first": 1, "second": 2,
                            "entries": [[1, "Brenna"], [2, "Aldric"]]}},
              {"petfight": {"msg": 136, "sub": 7, "replace": 0,
                            "entries": [{"rank": 1, "template": 3, "name": "Brenna", "prof": 3,
                                         "fight_val": 420}]}},
              {"petfight": {"msg": 136, "sub": 8, "fight_uuid": "fight-0001", "target_name": "Brenna",
                            "target_prof": 3, "self_name": "Grey Wolf", "self_template": 1,
                            "target_pet_name": "Ember", "target_template": 3, "result_type": 1,
                            "rank_chg": 1, "challenge": 1, "gold": 50, "silver": 20, "rank": 1}}]},
    # With the ride skill (12) learnt the avatar may keep mounts: one comes
    # and is brought up to date.
    {"sleep_ms": 200},
    {"send": [{"ride": {"msg": 82, "id": HORSE_ID, "template": 1, "name": "Bay Horse", "level": 1, "exp": 40,
                        "strength": 100, "color": 1, "finals": [100, 150]}}]},
    {"sleep_ms": 200},
    {"send": [{"ride": {"msg": 80, "id": HORSE_ID, "values": [[1, 90]]}}]},
    # The player's talents: one style of the Blademaster group with a point
    # in Keen Edge, current.
    {"sleep_ms": 200},
    {"send": [{"talent": {"msg": 97, "current": 0,
                          "styles": [{"main": 1, "left": 2, "suit": -1, "groups": [[[1, 1]]]}]}}]},
    # The role's items: a charm on equipment part 16 and two stacks of
    # potions in the bag, then the bag's money rises and is announced.
    {"sleep_ms": 200},
    {"send": [{"item": {"msg": 104, "gain": 0, "id": ITEM_CHARM_ID, "general": 0, "detail": 16, "particular": 1,
                        "level": 1, "place": 0, "column": 16, "count": 1}},
              {"item": {"msg": 104, "gain": 0, "id": ITEM_POTION_ID, "general": 1, "detail": 1, "particular": 0,
                        "level": 1, "place": 1, "column": 0, "count": 5}},
              {"item": {"msg": 104, "gain": 0, "id": ITEM_MANA_ID, "general": 1, "detail": 3, "particular": 0,
                        "level": 1, "place": 1, "column": 1, "count": 2}},
              {"item": {"msg": 112, "bag": 12500, "store": 500, "trade": 0, "announce": 1}},
              # What the last treasure draws brought, and a turned card of
              # the welfare house board.
              {"treasure": {"msg": 120, "text": "Aldric", "a": 1, "b": 2, "links": ["Aldric found a charm"]}},
              {"treasure": {"msg": 121, "entries": [[3, 0, 0, 1]]}}]},
    # The role looks at another player's stall: a pet on offer arrives.
    {"sleep_ms": 200},
    {"send": [{"stall": {"msg": 111, "kind": 2, "id": STALL_PET_ID, "price": 1500,
                         "record": {"template": 1, "level": 3, "name": "Pup"}}}]},
    # The activities: this month's sign-ups (two days so far) and a quiz
    # question with its ranking.
    {"sleep_ms": 200},
    {"send": [{"activity": {"msg": "signup", "month": 11, "sets_count": 1,
                            "times": [1699920000, 1700006400]}},
              {"activity": {"msg": "quiz_state", "id": 1, "index": 0, "elapsed": 4, "order": [2, 0, 3, 1],
                            "ranks": [["Aldric", 20], ["Brenna", 15]]}}]},
    # A page of the first ranking list (two rows) and the battle race's
    # qualifying ranking (the role's own entry and one other).
    {"sleep_ms": 200},
    {"send": [{"ranking": {"msg": 132, "sub": 0, "stamp": 1, "layout": 0, "list": 1, "score_type": 1,
                           "label": -1, "rows": [{"rank": 1, "name1": "Brenna", "score": 900},
                                                 {"rank": 2, "name1": "Aldric", "score": 850}]}},
              {"race": {"msg": 143, "sub": 0, "p1": 3, "p2": 1,
                        "records": [{"rank": 2, "name": "Aldric"}, {"rank": 1, "name": "Brenna"}]}}]},
    # A cash shop search result: two goods, the first of them free.
    {"sleep_ms": 200},
    {"send": [{"ib": {"msg": 133, "sub": 0, "a": 1, "b": 1, "list_type": 1,
                      "records": [{"id": 501, "name": "Silk Hat", "tag": 3},
                                  {"id": 502, "name": "Cloak", "price": 300, "cut": 90}]}}]},
    # The role's powers: a full state (one power in the store room, one
    # template waiting in the ex-store), then a second template arrives in
    # the ex-store.
    {"sleep_ms": 200},
    {"send": [{"power": {"sub": 6, "level": 1, "rooms": [5, 2, 0, 0], "ex_store": [3],
                         "powers": [{"room": 0, "pos": 0, "id": 501, "template": 1, "level": 2, "exp": 30}]}},
              {"power": {"sub": 8, "template": 2}}]},
    # A verification picture for the role to answer.
    {"sleep_ms": 200},
    {"send": [{"verify": {"msg": 141, "value": 7, "pattern": 0}}]},
    # A line in the global chat channel.
    {"sleep_ms": 200},
    {"send": [{"chat": {"sub": 5, "sender": "Brenna", "channel": 2, "text": "Well met"}}]},
    # A page of buy requests at the auction house (one request) and the
    # player's question to the game masters with its answer.
    {"sleep_ms": 200},
    {"send": [{"auction": {"msg": 131, "sub": 1, "a": 1, "b": 1, "c": 0,
                           "requests": [{"id": 71, "name": "Brenna", "kind": "1,1,0,1", "price": 40, "cnt": 3,
                                         "seconds": 7200}]}},
              {"gm": {"msg": 135, "a": 1, "b": 1,
                      "questions": [{"id": 5, "type": 0, "question": "Where is the smith?",
                                     "answer": "By the well."}]}}]},
    # The role's friend list: the default group with one friend.
    {"sleep_ms": 200},
    {"send": [{"friend": {"msg": 129, "sub": 0, "feel": "ready", "groups": [{"name": "Friends", "id": 1}],
                          "friends": [{"name": "Brenna", "group": 1, "online": 1, "level": 40}]}}]},
    # The mailbox: two new mails are waiting.
    {"sleep_ms": 200},
    {"send": [{"mail": {"msg": 130, "sub": 0, "count": 2}}]},
    # The league: the role's application to found one went through.
    {"sleep_ms": 200},
    {"send": [{"league": {"msg": 134, "sub": 14, "type": 5}}]},
    # Who holds a hidden item: one record of message 122, which the scripts
    # read through the record's bindings.
    {"sleep_ms": 200},
    {"send": [{"item": {"msg": 122, "records": [{"name": "Brenna", "prof": 2, "count": 3, "kind": [1, 2, 0, 4]}]}}]},
    # The server plays the opening movie (one second); the client asks to
    # stop it as it ends.
    {"sleep_ms": 200},
    {"send": [{"call": {"name": "PlayMovie", "args": [{"i": 1}]}}]},
    {"expect": {"request": "ReqStopMovie"}},
    # The facts of a recent contact, answering the client's "Rp": the
    # scripts hand them to the society utility (SocietyUtility).
    {"send": [{"call": {"name": "RpAnswer", "args": ["Brenna", "at the forge", {"i": 31}, {"i": 2}, {"i": 1}]}}]},
    # The role's league: four free lands now wait in area b.
    {"sleep_ms": 200},
    {"send": [{"league": {"msg": 134, "sub": 2, "records": [[19, 4]]}}]},
    # A team search result: one team bound for an instance, two of five.
    {"sleep_ms": 200},
    {"send": [{"team": {"msg": 128, "sub": 7, "a": 1, "b": 0,
                        "teams": [{"type": 0, "id": 12, "level": 20, "desc": "Crypt run", "low": 15, "high": 30,
                                   "total": 5, "team": 4001, "current": 2}]}}]},
    # ---- The role drinks a potion: the server asks the UI to use what lies
    # in the bag's first place (S2CGate.UseBagItem, as a click there would),
    # the client sends the item use (message 12), and the server answers as
    # it does for a potion: the stack shrinks by one and the avatar's life
    # rises.
    {"sleep_ms": 200},
    {"send": [{"call": {"name": "UseBagItem", "args": [{"i": 1}, {"i": 0}]}}]},
    {"expect": {"id": 12}},
    {"send": [{"item": {"msg": 105, "id": ITEM_POTION_ID, "index": 4, "value": 4}},
              {"npc": {"msg": 32, "id": AVATAR_ID, "life": 490, "mana": 230, "ministun_line": 30,
                       "weapon_energy": 55}}]},
    # ---- end of the potion
    # ---- The player's own round. A click on the open ground 1,000 units
    # south of the avatar: the avatar turns south and runs there, at the
    # pace of its data, and asks the server for the move (message 10) with
    # the heading of the run (south, three quarters of a turn: -16384 in its
    # signed 16-bit field) and the run flag.
    {"sleep_ms": 200},
    {"send": [{"call": {"name": "ClickGround", "args": [{"i": 8000}, {"i": 7000}]}}]},
    {"expect": {"npc_client": {"msg": 10, "value": -16384, "x": 8000, "flag": 1}}},
    # The avatar walks to the merchant on the automatic path and talks to it
    # once it has come within the merchant's reach; the merchant's shop
    # opens and the player buys a potion, which the server puts in the bag
    # and the player drinks. Prices, their base and the level factors are in
    # hundredths of a percent.
    {"sleep_ms": 1000},
    {"send": [{"call": {"name": "GoToMerchant", "args": [{"i": 5}]}}]},
    {"expect": {"npc_client": {"msg": 10}}},
    # From about (8000, 7000) the merchant at (8100, 7700) is some 700 units
    # away, 550 beyond its reach of 150: the avatar runs there at full pace
    # (2,000 units a second, about a quarter of a second; the request above
    # with the run flag), and once the merchant is within its reach it stops
    # where it stands and talks to it in the same frame: the stop is a move
    # request to its own place without the run flag, and the talk follows
    # at once (the record says how long it took: 0 ms or so; no floor, a
    # busy machine reads the two requests late).
    {"expect": {"npc_client": {"msg": 10, "flag": 0}}},
    {"expect": {"request": "Dialg"}, "after_ms": 0},
    {"send": [{"item": {"msg": 117, "shop": 1, "base": 10000, "factors": [10000] * 8,
                        "rows": [[1, 1, 10000], [2, 1, 10000]]}}]},
    {"expect": {"request": "Buy"}},
    {"send": [{"item": {"msg": 104, "gain": 1, "id": ITEM_BOUGHT_ID, "general": 1, "detail": 1, "particular": 0,
                        "level": 1, "place": 1, "column": 2, "count": 1}},
              {"item": {"msg": 112, "bag": 12490, "store": 500, "trade": 0, "announce": 0}},
              {"call": {"name": "UseBagItem", "args": [{"i": 1}, {"i": 2}]}}]},
    {"expect": {"id": 12}},
    {"send": [{"item": {"msg": 106, "id": ITEM_BOUGHT_ID, "reason": 0}},
              {"npc": {"msg": 32, "id": AVATAR_ID, "life": 500, "mana": 230, "ministun_line": 30,
                       "weapon_energy": 55}}]},
    # The skill key casts Fire Bolt at the wolf; the server starts the cast
    # where the avatar stands after its walk (the end of its approach, some
    # 110 units short of the merchant) and answers with its result while the
    # cast plays: the result shows at the cast's hit.
    {"sleep_ms": 300},
    {"send": [{"call": {"name": "CastAtTarget", "args": [{"i": 2}]}}]},
    {"expect": {"skill_client": {"op": 1, "skill": 2}}},
    {"send": [{"npc": {"msg": 50, "id": AVATAR_ID, "extra_value": 0, "mode": -2, "target": 0, "a4": 0,
                       "z": 0, "x": 8084, "y": 7588, "skill": 2}},
              {"combat": {"msg": 72, "layout": 0, "hit_index": 0, "hit_count": 1, "source": 0,
                          "source_id": 2, "actor": AVATAR_ID, "entries": [{"target": WOLF_ID, "value": -60}]}}]},
    # The client's own cast of Flame Dart at the wolf: the client foresees
    # its hits, and its dart flies at the hit of the cast animation (nothing
    # goes to the server).
    {"sleep_ms": 3500},
    {"send": [{"call": {"name": "ClientCastAt", "args": [{"u": WOLF_ID}, {"i": 13}, {"i": 40}]}}]},
    # The wolf drops a pelt beside the avatar, which the player picks up.
    {"sleep_ms": 1500},
    {"send": [{"ground": {"msg": 124, "id": PELT_ID, "template": 1, "x": 8104, "y": 7648, "z": 0,
                          "color": 0, "type": 2, "mode": 0, "name": "Wolf pelt"}}]},
    {"sleep_ms": 300},
    {"send": [{"call": {"name": "PickUp", "args": [{"u": PELT_ID}]}}]},
    {"expect": {"request": "Pick"}},
    {"send": [{"ground": {"msg": 125, "id": PELT_ID, "reason": 4, "picker": AVATAR_ID}}]},
    # A line in the global chat channel; the server sends it back to the
    # channel.
    {"send": [{"call": {"name": "Say", "args": [{"i": 2}, "Fine wares, Oda!"]}}]},
    {"expect": {"id": 17}},
    {"send": [{"chat": {"sub": 5, "sender": "Aldric", "channel": 2, "text": "Fine wares, Oda!"}}]},
    # The role's titles arrive (the novice title, never expiring); the
    # player wears it and the server switches it on.
    {"send": [{"player": {"id": 18, "hex": "0100ffffffff"}},
              {"call": {"name": "WearTitle", "args": [{"i": 1}, {"i": 1}]}}]},
    {"expect": {"request": "ReqSwtTitle"}},
    {"send": [{"call": {"name": "SwitchTitle", "args": [{"i": 1}, {"i": 1}]}}]},
    # The role leads a team of two; as its captain the player chooses the
    # first instance of the sample group.
    {"send": [{"team": {"msg": 128, "sub": 1, "team": 4001, "kind": 2,
                        "members": [{"id": 1001, "prof": 1, "kind": 2, "name": "Aldric"},
                                    {"id": 1002, "prof": 3, "kind": 1, "name": "Brenna"}]}},
              {"call": {"name": "ChooseInstance", "args": [{"i": 1}]}}]},
    {"expect": {"request": "ReqSelIsMap"}},
    # The jump key: the avatar leaves the ground where it stands, and the
    # client reports the move (message 6, its own heading, not sideways).
    {"sleep_ms": 300},
    {"send": [{"call": {"name": "Jump"}}]},
    {"expect": {"npc_client": {"msg": 6, "flag_a": 0}}},
    # A mail to a friend, without money or items: the fixed postage is
    # charged from the bag.
    {"send": [{"call": {"name": "WriteMail", "args": ["Brenna", "Pelts", "A wolf pelt for your cloak."]}}]},
    {"expect": {"mail_client": {"sub": 6, "receiver": "Brenna", "title": "Pelts", "money": 0, "cost": 0, "ids": [],
                                "text": "A wolf pelt for your cloak."}}},
    # Back on the ground, the player calls the mount: the ride skill (12) is
    # cast at the avatar itself (named by its server id), with the player
    # control's flag.
    {"sleep_ms": 1500},
    {"send": [{"call": {"name": "SummonMount"}}]},
    {"expect": {"skill_client": {"op": 1, "skill": SUMMON_SKILL, "kind": -1, "value": AVATAR_ID, "flag": 1}}},
    # ---- end of the player's round
    # Every step has been played: scripts/run.sh closes the client on this.
    {"note": "scenario played"},
    {"wait_close": True},
]}


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    run, program = os.path.abspath(argv[0]), os.path.abspath(argv[1])
    if os.path.isdir(run):
        shutil.rmtree(run)
    os.makedirs(run)

    members = []
    for folder, _dirs, files in os.walk(DATA):
        for name in sorted(files):
            src = os.path.join(folder, name)
            rel = os.path.relpath(src, DATA).replace(os.sep, "/")
            if rel.split("/", 1)[0] in PACKED:
                members.append({"name": "./" + rel, "file": src, "compressed": True})
                continue
            dst = os.path.join(run, rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            if rel.endswith(TEXT_WITH_CRLF):
                with open(src, "r", encoding="utf-8") as f:
                    text = f.read()
                with open(dst, "w", encoding="utf-8", newline="") as f:
                    f.write(crlf(text))
            else:
                shutil.copyfile(src, dst)

    os.makedirs(os.path.join(run, "paks"), exist_ok=True)
    subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tools", "spk_writer.py"), "build",
                    os.path.join(run, "paks", "sample.spk")],
                   input=json.dumps({"members": members}).encode(), check=True,
                   stdout=subprocess.DEVNULL)

    for name, folders in sorted(BUNDLES.items()):
        args = ["/usr/bin/python3", os.path.join(ROOT, "tools", "bundle_writer.py"), "write",
                os.path.join(run, "misc", name + ".cfg")]
        for member in members:
            rel = member["name"][2:]
            if any(rel.startswith(folder) for folder in folders):
                args += ["--file", member["name"], member["file"]]
        os.makedirs(os.path.join(run, "misc"), exist_ok=True)
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL)

    shutil.copy2(program, os.path.join(run, os.path.basename(program)))
    with open(os.path.join(run, "scenario.json"), "w", encoding="utf-8") as f:
        json.dump(SCENARIO, f, indent=1)
    print("sample data: %d packed files, folder %s" % (len(members), run))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
