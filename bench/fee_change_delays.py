#!/usr/bin/env python3
"""The delays from each contract change in the quote terminal to the fee request for it.

    fee_change_delays.py TERMINAL_OUT FEE_OUT [--after UNIX_SECONDS]

TERMINAL_OUT is the quote terminal stand-in's output ("contract_set=CODE at=T" each time it set the
contract field), FEE_OUT the fee service stand-in's ("request NNNN GET TARGET -> ... at=T" each request
it read). For each change after --after, the delay is the time to the first request for its code
before the next change; a change without one counts as unanswered. Prints key=value lines:
changes, answered, median_ms, p90_ms, max_ms (the figures "-" when nothing was answered).
"""
import argparse
import math
import re
import statistics

SERVICE_PATH = "/data/getshouxufei/instrumentid/"


def changes(path, after):
    out = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"contract_set=(\S*) at=([0-9.]+)", line.strip())
            if m and float(m.group(2)) > after:
                out.append((float(m.group(2)), m.group(1)))
    return out


def requests(path):
    out = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"request \d+ GET (\S+) .* at=([0-9.]+)", line.strip())
            if m and m.group(1).startswith(SERVICE_PATH):
                code = m.group(1)[len(SERVICE_PATH):].split("?")[0]
                out.append((float(m.group(2)), code))
    return out


def percentile(sorted_values, fraction):
    return sorted_values[max(0, math.ceil(fraction * len(sorted_values)) - 1)]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("terminal_out")
    p.add_argument("fee_out")
    p.add_argument("--after", type=float, default=0.0)
    args = p.parse_args()
    made = changes(args.terminal_out, args.after)
    asked = requests(args.fee_out)
    delays = []
    for i, (at, code) in enumerate(made):
        until = made[i + 1][0] if i + 1 < len(made) else math.inf
        first = next((t for t, c in asked if c == code and at <= t < until), None)
        if first is not None:
            delays.append((first - at) * 1000)
    delays.sort()
    print("changes=%d" % len(made))
    print("answered=%d" % len(delays))
    if delays:
        print("median_ms=%.0f" % statistics.median(delays))
        print("p90_ms=%.0f" % percentile(delays, 0.9))
        print("max_ms=%.0f" % delays[-1])
    else:
        print("median_ms=-\np90_ms=-\nmax_ms=-")


if __name__ == "__main__":
    main()
