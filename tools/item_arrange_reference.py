#!/usr/bin/python3
"""Reference model of sorting one box of the item list by move requests,
for the tests.

A box is a row of open slots; each slot is empty (null) or an item:
  {"pool": POOL INDEX, "count": N, "limit": STACK LIMIT (0: never stacks),
   "group": G (items of the same group stack with each other),
   "sort": RESERVED VALUE (unsigned 32 bits), "general": N, "detail": N,
   "colour": N, "kind": K (any value; see "kind" below)}

Three passes, each move a pair [from slot, to slot]:
1. Stacking: each slot whose count is below its limit has a partial count.
   For each such slot in order, the later slots of the same group with a
   partial count are poured onto it while it is not full: when both
   together pass the limit, the later slot keeps the rest and this one is
   full; otherwise this one takes all and the later slot is emptied.
2. Sort: the items not emptied, ordered by reserved value, general, detail,
   colour, then pool index (ascending when "order" is not 0, else
   descending).
3. Placing: the k-th item of the order belongs in slot k. Walking the order,
   an item not yet in its slot is moved there and whatever stood there takes
   the item's old slot.

Command line:
  item_arrange_reference.py plan   each line {"order": N, "slots": [...],
                                   "kind": K or absent} -> JSON list of moves
                                   (with "kind": the stacking pass alone,
                                   over the items of that kind)
  item_arrange_reference.py --selftest
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_wire  # noqa: E402


def stacking(slots, only_kind=None):
    partial = {}
    for i, s in enumerate(slots):
        if s is None or (only_kind is not None and s.get("kind") != only_kind):
            continue
        if 0 <= s["count"] < s["limit"]:
            partial[i] = s["count"]
    moves, emptied = [], set()
    for i in range(len(slots)):
        if i not in partial:
            continue
        have, limit = partial[i], slots[i]["limit"]
        for j in range(i + 1, len(slots)):
            if have == limit:
                break
            if j not in partial or slots[j]["group"] != slots[i]["group"]:
                continue
            moves.append([j, i])
            if have + partial[j] > limit:
                partial[j] = have + partial[j] - limit
                have = limit
            else:
                have += partial.pop(j)
                emptied.add(j)
        partial[i] = have
    return moves, emptied


def placing(slots, emptied, order):
    items = [i for i, s in enumerate(slots) if s is not None and i not in emptied]

    def key(i):
        s = slots[i]
        pool = s["pool"] if order != 0 else -s["pool"]
        return (s["sort"] & 0xFFFFFFFF, s["general"], s["detail"], s["colour"], pool)

    items.sort(key=key)
    # occupant[p]: the start slot of what now stands in slot p.
    occupant = list(range(len(slots)))
    position = list(range(len(slots)))
    moves = []
    for target, start in enumerate(items):
        here = position[start]
        if here == target:
            continue
        moves.append([here, target])
        other = occupant[target]
        occupant[here], position[other] = other, here
        occupant[target], position[start] = start, target
    return moves


def plan(slots, order=1, kind=None):
    if kind is not None:
        return stacking(slots, kind)[0]
    moves, emptied = stacking(slots)
    return moves + placing(slots, emptied, order)


def selftest() -> int:
    def item(pool, count=1, limit=20, group=0, sort=0, general=1, detail=1, colour=0):
        return {"pool": pool, "count": count, "limit": limit, "group": group, "sort": sort,
                "general": general, "detail": detail, "colour": colour, "kind": group}

    # 15 + 10 of a limit of 20: the later slot keeps 5.
    assert plan([item(1, 15), item(2, 10)]) == [[1, 0]]
    # 5 + 10 and 3: the second and third are poured in, the box is then in order.
    assert plan([item(1, 5), item(2, 10), item(3, 3)]) == [[1, 0], [2, 0]]
    # Equal keys: order 0 puts the higher pool index first.
    assert plan([item(1, limit=1), item(2, limit=1)], order=0) == [[1, 0]]
    assert plan([item(1, limit=1), item(2, limit=1)], order=1) == []
    # A gap is closed; the reserved value compares unsigned.
    assert plan([None, item(1, limit=1, sort=-1), item(2, limit=1, sort=5)]) == [[2, 0]]
    assert plan([None, item(1, limit=1, sort=5), item(2, limit=1, sort=-1)]) == [[1, 0], [2, 1]]
    # A displaced item is followed to the slot it was swapped into.
    assert plan([item(3, limit=1, colour=1), item(1, limit=1, colour=2), item(2, limit=1, colour=0)]) == \
        [[2, 0], [2, 1]]
    # Only the named group is stacked.
    assert plan([item(1, 5, group=1), item(2, 5, group=2), item(3, 5, group=1)], kind=2) == []
    assert plan([item(1, 5, group=1), item(2, 5, group=2), item(3, 5, group=1)], kind=1) == [[2, 0]]
    print("ok")
    return 0


def main(argv) -> int:
    return game_wire.lines_main(
        argv, __doc__, selftest, "plan",
        lambda d: json.dumps(plan(d["slots"], d.get("order", 1), d.get("kind"))), (ValueError, KeyError, TypeError))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
