#!/usr/bin/python3
"""Independent reference for the treasure panel draw.

Reads lines on standard input:
    seed STATE                      the logic random state (unsigned 32-bit)
    row ID KIND WEIGHT AREA PROFS LEVELS MIDDLE SHOWN
                                    one table row in file order (row n is the
                                    n-th row line); KIND is the kind record
                                    text, "-" for an empty cell
    draw AREA LEVEL_RANGE PROF      one panel draw

and writes, for each draw, one line: the eight side slots and the middle
slot, each as "id,general,detail,particular,level,weight", then the random
state after the draw.

Model:
- A row is shown when its area limit is 1..6 and SHOWN is non-zero. It is
  entered in cell (area - 1, i, j) for every profession bit i (0..4) of
  PROFS and every level-range bit j (0..9) of LEVELS; each cell keeps its
  entries by weight ascending, equal weights in row order.
- A draw splits the cell into the entries whose row (id - 1) has MIDDLE
  non-zero (a missing row counts as non-zero) and the others (side), both
  in cell order. With c side entries and d = c // 8, slot k takes side
  entry k * d + r, r drawn in [0, d) when d > 0, else 0. The middle slot
  takes middle entry r, r drawn in [0, m) when there are m > 0 middle
  entries, else entry 0. A missing entry is all zeros.
- One draw in [0, n): state = (state * 134775813 + 1) mod 2**32, result =
  (state * n) >> 32.
- A kind record text is read like the C scanner's "%d,%d,%d,%d": numbers
  that are not read stay 0.
An area, level range or profession out of range draws nothing and prints
the line "none" with the state.
"""
import re
import sys

MASK32 = 0xFFFFFFFF
NUMBER = re.compile(r"\s*([+-]?\d+)")


def parse_kind(text):
    kind = [0, 0, 0, 0]
    pos = 0
    for i in range(4):
        if i > 0:
            if pos >= len(text) or text[pos] != ",":
                break
            pos += 1
        m = NUMBER.match(text, pos)
        if not m:
            break
        kind[i] = max(-(1 << 31), min((1 << 31) - 1, int(m.group(1))))
        pos = m.end()
    return kind


class Rand:
    def __init__(self, state):
        self.state = state & MASK32

    def draw(self, n):
        self.state = (self.state * 134775813 + 1) & MASK32
        return (self.state * n) >> 32


def build_cells(rows):
    cells = {}
    for row in rows:
        area = row["area"]
        if area < 1 or area > 6 or row["shown"] == 0:
            continue
        entry = (row["id"], *parse_kind(row["kind"]), row["weight"])
        for i in range(5):
            if not (row["profs"] >> i) & 1:
                continue
            for j in range(10):
                if not (row["levels"] >> j) & 1:
                    continue
                cells.setdefault((area - 1, i, j), []).append(entry)
    for key in cells:
        # sorted() is stable: equal weights keep their row order.
        cells[key] = sorted(cells[key], key=lambda e: e[5])
    return cells


def draw(cells, rows, rand, area, level_range, prof):
    if not (0 <= area < 6 and 0 <= level_range < 10 and 0 <= prof < 5):
        return None
    middle, side = [], []
    for e in cells.get((area, prof, level_range), []):
        r = e[0] - 1
        shows_middle = rows[r]["middle"] if 0 <= r < len(rows) else -1
        (middle if shows_middle != 0 else side).append(e)
    zero = (0, 0, 0, 0, 0, 0)
    d = len(side) // 8
    out = []
    for k in range(8):
        r = rand.draw(d) if d > 0 else 0
        i = k * d + r
        out.append(side[i] if i < len(side) else zero)
    m = len(middle)
    r = rand.draw(m) if m > 0 else 0
    out.append(middle[r] if r < m else zero)
    return out


def main():
    rand = Rand(0)
    rows = []
    cells = None
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "seed":
            rand = Rand(int(parts[1]))
        elif parts[0] == "row":
            rows.append({"id": int(parts[1]), "kind": "" if parts[2] == "-" else parts[2],
                         "weight": int(parts[3]), "area": int(parts[4]), "profs": int(parts[5]),
                         "levels": int(parts[6]), "middle": int(parts[7]), "shown": int(parts[8])})
            cells = None
        elif parts[0] == "draw":
            if cells is None:
                cells = build_cells(rows)
            out = draw(cells, rows, rand, int(parts[1]), int(parts[2]), int(parts[3]))
            if out is None:
                print("none", rand.state)
            else:
                print(" ".join(",".join(str(v) for v in e) for e in out), rand.state)
        else:
            sys.exit("unknown line: " + line.strip())


if __name__ == "__main__":
    main()
