#!/usr/bin/env python3
"""Writes a PNG of an X window dump (the screen file Xvfb keeps with -fbdir), optionally scaled
down by a whole factor: xwd2png.py SCREEN_FILE OUT.png [FACTOR]. 24/32-bit true colour only."""
import struct
import sys
import zlib


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: xwd2png.py SCREEN_FILE OUT.png [FACTOR]")
    data = open(sys.argv[1], "rb").read()
    factor = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    head = struct.unpack(">25I", data[:100])
    header_size, version = head[0], head[1]
    width, height = head[4], head[5]
    byte_order, bpp, line = head[7], head[11], head[12]
    ncolors = head[19]
    if version != 7 or bpp not in (24, 32):
        sys.exit(f"xwd2png: {sys.argv[1]}: not a 24/32-bit X window dump (version {version}, {bpp} bits)")
    start = header_size + ncolors * 12
    step = bpp // 8
    rows = []
    for y in range(0, height - factor + 1, factor):
        row = data[start + y * line:start + y * line + width * step]
        px = bytearray()
        for x in range(0, width - factor + 1, factor):
            p = row[x * step:x * step + step]
            if byte_order == 0:  # least significant byte first: B, G, R
                px += bytes((p[2], p[1], p[0]))
            else:
                px += bytes((p[-3], p[-2], p[-1]))
        rows.append(b"\0" + bytes(px))
    w, h = len(range(0, width - factor + 1, factor)), len(rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
    open(sys.argv[2], "wb").write(png)


if __name__ == "__main__":
    main()
