#!/usr/bin/python3
"""Reference answers for the client's compound money and upgrade rules.

Reads one question per line on standard input and prints one answer per
line, so a test can compare the client against a second, independent
reading of the rules:

  payer COSTRULE BOUND                  -> who pays: 0 nobody, 1 bound money
                                           with money, 2 money only
  covers PAYER COST TIMES MONEY BIND    -> 1 when the payer covers cost x times
  upgrade CAP ITEM ...                  -> CODE EQUIP STONES for the eight
                                           places laid; ITEM is "-" for an
                                           empty place or
                                           ID:GENERAL:PARTICULAR:GRADE:COUNT

Python integers do not overflow, so sums that leave 32 bits come out as
plain numbers here.
"""
import sys


def payer(cost_rule, bound):
    if cost_rule == 0:
        return 2
    if cost_rule == 1:
        return 1
    if cost_rule == 2:
        return 1 if bound else 2
    return 0


def covers(who, cost, times, money, bind):
    need = cost * times
    money = max(money, 0)
    bind = max(bind, 0)
    if who == 2:
        return int(money >= need)
    if who == 1:
        return int(money + bind >= need)
    return 0


def upgrade(cap, items):
    """Equipment is general 0, an upgrade stone general 2 particular 4."""
    equips = [it for it in items if it is not None and it[1] == 0]
    stones = [it for it in items if it is not None and it[1] == 2 and it[2] == 4]
    if len(equips) > 1:
        return (23, 0, 0)
    if not equips:
        return (1, 0, 0)
    if len({s[3] for s in stones}) > 1:
        return (24, 0, 0)
    if not stones:
        return (1, 0, 0)
    total = sum(max(s[4], 0) for s in stones)
    return (0, equips[0][0], min(total, max(cap, 0)))


def parse_item(text):
    if text == "-":
        return None
    return tuple(int(x) for x in text.split(":"))


def answer(words):
    op, args = words[0], words[1:]
    if op == "payer":
        return str(payer(int(args[0]), int(args[1]) != 0))
    if op == "covers":
        return str(covers(*(int(a) for a in args)))
    if op == "upgrade":
        return " ".join(str(v) for v in upgrade(int(args[0]), [parse_item(a) for a in args[1:]]))
    raise ValueError("unknown question " + op)


def main():
    for line in sys.stdin:
        words = line.split()
        if words:
            print(answer(words))
    return 0


if __name__ == "__main__":
    sys.exit(main())
