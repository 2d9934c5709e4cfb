#!/usr/bin/python3
"""Independent reference for the client's local calendar arithmetic.

Reads queries from standard input, one a line, and answers each with one
line on standard output:

  totime ZONE Y MO D H MI S
      The Unix time of the given local date and time in the IANA zone ZONE,
      read as the zone's standard time: the daylight-saving amount in force
      at that local time is not applied. Fields outside their ranges carry
      over (month 13 is January of the next year, day 0 the last day of the
      month before, minute -1 the last minute of the hour before).
  fromtime ZONE T
      The local fields of Unix time T in ZONE: "Y MO D H MI S WD", WD being
      0 for Sunday .. 6 for Saturday.

Written from the calendar rules with datetime and zoneinfo, not from the
client's code. `--selftest` checks a few values worked out by hand.
"""
import datetime
import sys
import zoneinfo

EPOCH = datetime.datetime(1970, 1, 1)


def days_from_civil(y, m, d):
    """Days from 1970-01-01 to the proleptic Gregorian date (m 1..12, any d)."""
    y -= 1 if m <= 2 else 0
    era = y // 400
    yoe = y - era * 400
    mp = m - 3 if m > 2 else m + 9
    doy = (153 * mp + 2) // 5 + d - 1
    doe = yoe * 365 + yoe // 4 - yoe // 100 + doy
    return era * 146097 + doe - 719468


def naive_seconds(y, mo, d, h, mi, s):
    y += (mo - 1) // 12
    mo = (mo - 1) % 12 + 1
    return (days_from_civil(y, mo, 1) + d - 1) * 86400 + h * 3600 + mi * 60 + s


def to_time(zone, y, mo, d, h, mi, s):
    n = naive_seconds(y, mo, d, h, mi, s)
    local = (EPOCH + datetime.timedelta(seconds=n)).replace(tzinfo=zoneinfo.ZoneInfo(zone))
    standard = local.utcoffset() - local.dst()
    return n - int(standard.total_seconds())


def from_time(zone, t):
    dt = datetime.datetime.fromtimestamp(t, zoneinfo.ZoneInfo(zone))
    # isoweekday: Monday 1 .. Sunday 7
    return (dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, dt.isoweekday() % 7)


def answer(line):
    parts = line.split()
    if not parts:
        return None
    if parts[0] == 'totime' and len(parts) == 8:
        return str(to_time(parts[1], *map(int, parts[2:])))
    if parts[0] == 'fromtime' and len(parts) == 3:
        return ' '.join(map(str, from_time(parts[1], int(parts[2]))))
    raise ValueError('bad query: ' + line)


def selftest():
    checks = [
        (to_time('UTC', 1970, 1, 1, 0, 0, 0), 0),
        (to_time('Asia/Shanghai', 2013, 5, 7, 8, 4, 9), 1367885049),
        # July in Berlin: summer time in force, read as standard time (+1).
        (to_time('Europe/Berlin', 2023, 7, 1, 12, 0, 0), 1688212800 - 3600),
        (to_time('Europe/Berlin', 2023, 13, 1, 0, 0, 0), to_time('Europe/Berlin', 2024, 1, 1, 0, 0, 0)),
        (to_time('UTC', 2024, 3, 0, 0, 0, 0), to_time('UTC', 2024, 2, 29, 0, 0, 0)),
        (to_time('UTC', 2024, -11, 1, 0, 0, 0), to_time('UTC', 2023, 1, 1, 0, 0, 0)),
        (from_time('Asia/Shanghai', 1367885049), (2013, 5, 7, 8, 4, 9, 2)),
        (from_time('UTC', 0), (1970, 1, 1, 0, 0, 0, 4)),
    ]
    bad = [(i, got, want) for i, (got, want) in enumerate(checks) if got != want]
    for i, got, want in bad:
        print('check %d: got %r, want %r' % (i, got, want), file=sys.stderr)
    return 1 if bad else 0


def main():
    if sys.argv[1:] == ['--selftest']:
        return selftest()
    for line in sys.stdin:
        out = answer(line)
        if out is not None:
            print(out)
    return 0


if __name__ == '__main__':
    sys.exit(main())
