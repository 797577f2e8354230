#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_sntp_reply into fuzz/corpus/fuzz_sntp_reply/: a reply that is
believed, one from a clock that moves in 15.6 ms steps, kiss-o'-death codes, a reply of another
mode and a short datagram. Input layout: 8 bytes transmit timestamp, 8 bytes T1 (FILETIME, stored
shifted left by 2), 4 bytes T4 - T1, 1 byte clock step in 100 us units, then the datagram."""
import os
import struct

TICKS = 10_000_000
NTP_EPOCH = 9_435_484_800 * TICKS          # 1601 -> 1900 in 100 ns ticks
T1 = (13_340_000_000 * TICKS)              # a time in 2023 as FILETIME


def ntp(filetime):
    since = filetime - NTP_EPOCH
    seconds, ticks = divmod(since, TICKS)
    return ((seconds << 32) + (ticks * 2**32 + TICKS // 2) // TICKS) & (2**64 - 1)


def seed(wire, t1, round_trip, step, reply):
    return struct.pack(">QQIB", wire, t1 << 2, round_trip, step) + reply


def reply(wire, t2, t3, first=0x24, stratum=2, ref=b"\0\0\0\0", length=48):
    body = struct.pack(">BBbb", first, stratum, 6, -20) + b"\0" * 8 + ref
    body += struct.pack(">QQQQ", 0, wire, t2, t3)
    return (body + b"\xEE" * 20)[:length]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "fuzz_sntp_reply")
    os.makedirs(out, exist_ok=True)
    wire = (ntp(T1) & ~0xFFFFFFFF) | 0x5A5A1234
    shift = 2_500 * 10_000
    seeds = {
        "good": seed(wire, T1, 20 * 10_000, 0, reply(wire, ntp(T1 + 10 * 10_000 + shift), ntp(T1 + 10 * 10_000 + shift))),
        "good_with_mac": seed(wire, T1, 20 * 10_000, 0,
                              reply(wire, ntp(T1 + 10 * 10_000 + shift), ntp(T1 + 10 * 10_000 + shift), length=68)),
        # T1 and T4 read the same on a 15.6 ms clock; the server held the request 50 us.
        "step_clock": seed(wire, T1, 0, 156, reply(wire, ntp(T1 + shift), ntp(T1 + 500 + shift))),
        "kiss_deny": seed(wire, T1, 20 * 10_000, 0, reply(wire, 0, 0, first=0xE4, stratum=0, ref=b"DENY")),
        "kiss_rate": seed(wire, T1, 20 * 10_000, 0, reply(wire, 0, 0, first=0xE4, stratum=0, ref=b"RATE")),
        "mode_3": seed(wire, T1, 20 * 10_000, 0, reply(wire, ntp(T1), ntp(T1), first=0x23)),
        "short": seed(wire, T1, 20 * 10_000, 0, reply(wire, ntp(T1), ntp(T1), length=30)),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
