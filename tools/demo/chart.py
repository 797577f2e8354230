#!/usr/bin/env python3
"""A chart of the kind a quote terminal shows, as a 24-bit BMP: a black background with a dim grid,
candlesticks (red rising, green falling, as Chinese terminals draw them) and a yellow moving average.
The demo puts the see-through clock over it. The prices are a fixed pseudo-random walk, so the
picture is the same each time.

    chart.py OUT.bmp [WIDTH HEIGHT]
"""
import random
import struct
import sys

BACKGROUND = (0, 0, 0)
GRID = (40, 40, 56)
RISING = (255, 60, 60)
FALLING = (0, 200, 200)
AVERAGE = (240, 220, 40)


def main():
    path = sys.argv[1]
    width, height = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (640, 360)
    pixels = [[BACKGROUND] * width for _ in range(height)]

    def dot(x, y, colour):
        if 0 <= x < width and 0 <= y < height:
            pixels[y][x] = colour

    for y in range(0, height, 45):
        for x in range(0, width, 2):
            dot(x, y, GRID)
    for x in range(0, width, 80):
        for y in range(0, height, 2):
            dot(x, y, GRID)

    rng = random.Random(2410)
    step, body = 10, 6
    price, candles = 3600.0, []
    for _ in range(width // step):
        open_ = price
        price += rng.gauss(0.4, 9.0)
        high = max(open_, price) + abs(rng.gauss(0, 5))
        low = min(open_, price) - abs(rng.gauss(0, 5))
        candles.append((open_, price, high, low))
    top = max(c[2] for c in candles) + 10
    bottom = min(c[3] for c in candles) - 10
    row = lambda p: int((top - p) / (top - bottom) * (height - 1))

    for i, (open_, close, high, low) in enumerate(candles):
        x0 = i * step + 2
        colour = RISING if close >= open_ else FALLING
        for y in range(row(high), row(low) + 1):
            dot(x0 + body // 2, y, colour)
        y_top, y_bottom = sorted((row(open_), row(close)))
        for y in range(y_top, max(y_bottom, y_top + 1) + 1):
            for x in range(x0, x0 + body):
                dot(x, y, colour)

    closes = [c[1] for c in candles]
    previous = None
    for i in range(len(closes)):
        window = closes[max(0, i - 9):i + 1]
        point = (i * step + 2 + body // 2, row(sum(window) / len(window)))
        if previous:
            (xa, ya), (xb, yb) = previous, point
            for t in range(xb - xa + 1):
                dot(xa + t, ya + (yb - ya) * t // max(1, xb - xa), AVERAGE)
                dot(xa + t, ya + (yb - ya) * t // max(1, xb - xa) + 1, AVERAGE)
        previous = point

    stride = (width * 3 + 3) & ~3
    image = bytearray()
    for y in reversed(range(height)):  # a BMP stores the bottom row first
        line = bytearray()
        for r, g, b in pixels[y]:
            line += bytes((b, g, r))
        image += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(image), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + image)


if __name__ == "__main__":
    main()
