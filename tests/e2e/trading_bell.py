#!/usr/bin/env python3
"""Picks a bell for the trading line's end-to-end test: a moment at which the line of a product
changes phase, near enough to now that the network-time stand-in can move the clock there (the clock
believes a time server only within a day of the PC's own clock), with the texts the screen must show
just before and just after it.

  trading_bell.py LEAD_S [NOW_UNIX]

A bell that ends a session (a break, lunch, the close) is taken before one that opens the market.
Prints shell assignments: BELL (Unix seconds), SHIFT_S (the stand-in's shift that puts the clock
LEAD_S seconds before the bell at NOW), CODE (the contract), BEFORE (the line's text before the bell,
up to the countdown's seconds), AFTER (the start of the line's text after it); or, when no bell lies
within reach (a weekend's small hours in Beijing, the middle of a long holiday), BELL= and CLOSED, the
start of the line the clock shows now.

The trading days are weekdays that are neither in the clock's holiday table nor among the exchange
closures (read from their sources); past the table's last year, 1 January, 1 May and 1-3 October are
taken as holidays, as the clock does.
"""
import datetime as dt
import pathlib
import re
import sys

SOURCE = pathlib.Path(__file__).resolve().parents[2] / "src/core/sessions"
BEIJING = dt.timezone(dt.timedelta(hours=8))
REACH_S = 23 * 3600  # within the network time's day, with room to spare
WEEKDAYS = "一二三四五六日"


def closed_days():
    table = (SOURCE / "holiday_table.cpp").read_text(encoding="utf-8")
    closures = (SOURCE / "exchange_closures.cpp").read_text(encoding="utf-8")
    first, last = map(int, re.search(r"PublicHolidayTable table\{(\d{4}), (\d{4}),", table).groups())
    days = {dt.date(int(d[:4]), int(d[4:6]), int(d[6:])) for d in re.findall(r"\b(20\d{6}),", table + closures)}
    return days, last


DAYS, LAST_YEAR = closed_days()


def trading(day):
    if day.weekday() >= 5 or day in DAYS:
        return False
    return day.year <= LAST_YEAR or (day.month, day.day) not in {(1, 1), (5, 1), (10, 1), (10, 2), (10, 3)}


def next_trading(day):
    day += dt.timedelta(days=1)
    while not trading(day):
        day += dt.timedelta(days=1)
    return day


def at(day, hour, minute):
    return int(dt.datetime(day.year, day.month, day.day, hour, minute, tzinfo=BEIJING).timestamp())


def only_weekend_between(a, b):
    return all((a + dt.timedelta(days=i)).weekday() >= 5 for i in range(1, (b - a).days))


def next_open_text(day, nxt):
    """How the line names the next open: the weekday after a weekend, the date after a holiday."""
    when = f"周{WEEKDAYS[nxt.weekday()]}" if only_weekend_between(day, nxt) else f"{nxt.month}月{nxt.day}日"
    return f"{when} 08:55"


def bells(today):
    """(bell, code, before, after) for the trading days around today."""
    for offset in range(-3, 4):
        d = today + dt.timedelta(days=offset)
        if not trading(d):
            continue
        n = next_trading(d)
        night = only_weekend_between(d, n)  # tonight's session is held
        yield at(d, 8, 55), "rb2605", "休市 距开盘 00:00:", "集合竞价 距撮合 00:04:00"
        yield at(d, 10, 15), "rb2605", "交易中 距休息 00:00:", "小节休息 距开盘 00:15:00"
        yield at(d, 11, 30), "rb2605", "交易中 距午休 00:00:", "午间休市 距开盘 02:00:00"
        yield at(d, 15, 0), "rb2605", "交易中 距收盘 00:00:", "休市 距开盘 05:55:00" if night else "今晚无夜盘 下次开盘 "
        if night:
            after = "休市 距开盘 09:55:00" if n == d + dt.timedelta(days=1) else "休市 下次开盘 " + next_open_text(d, n)
            yield at(d, 23, 0), "rb2605", "夜盘中 距收盘 00:00:", after
            after = "休市 距开盘 06:25:00" if n == d + dt.timedelta(days=1) else "休市 下次开盘 " + next_open_text(d, n)
            yield at(d + dt.timedelta(days=1), 2, 30), "au2606", "夜盘中 距收盘 00:00:", after


def main():
    lead = float(sys.argv[1])
    now = float(sys.argv[2]) if len(sys.argv) > 2 else dt.datetime.now().timestamp()
    today = dt.datetime.fromtimestamp(now, BEIJING).date()
    reachable = [b for b in bells(today) if abs(b[0] - lead - now) < REACH_S]
    if reachable:
        # A bell that ends a session first (the line counts a session down), else the nearest.
        bell, code, before, after = min(reachable, key=lambda b: (b[2].startswith("休市"), abs(b[0] - lead - now)))
        print(f"BELL={bell}\nSHIFT_S={bell - lead - now:.3f}\nCODE={code}\nBEFORE='{before}'\nAFTER='{after}'")
        return
    # No bell within a day: the market stays closed until the next open, which the line names (or
    # counts down to, within a day of it).
    nxt = next_trading(today)
    last = today - dt.timedelta(days=1)
    while not trading(last):
        last -= dt.timedelta(days=1)
    closed = "休市 距开盘 " if at(nxt, 8, 55) - now <= 24 * 3600 else "休市 下次开盘 " + next_open_text(last, nxt)
    print(f"BELL=\nSHIFT_S=0\nCODE=rb2605\nCLOSED='{closed}'")

if __name__ == "__main__":
    main()
