#!/usr/bin/env python3
# Writes umbra.ico: the program's own 32x32 icon (a lit box casting a hard
# shadow on a floor), 32 bits a pixel with an AND mask, in the .ico layout
# that the resource compiler embeds as icon group 101.
import struct, sys

W = H = 32
def colour(x, y):
    if x < 1 or y < 1 or x > 30 or y > 30:
        return None                      # transparent corner frame
    if 8 <= x <= 19 and 6 <= y <= 17:
        return (230, 200, 120)           # the box, lit
    if 14 <= x <= 25 and 12 <= y <= 23:
        return (40, 40, 60)              # its shadow
    if y >= 20:
        return (150, 150, 170)           # floor
    return (90, 110, 160)                # wall

xor = bytearray()
andmask = bytearray()
for y in reversed(range(H)):             # bottom-up rows
    bits = 0
    for x in range(W):
        c = colour(x, y)
        if c is None:
            xor += bytes((0, 0, 0, 0))
            bits |= 1 << (31 - x)
        else:
            r, g, b = c
            xor += bytes((b, g, r, 255))
    andmask += struct.pack(">I", bits)
header = struct.pack("<IiiHHIIiiII", 40, W, H * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
image = header + bytes(xor) + bytes(andmask)
ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 22) + image
with open(sys.argv[1] if len(sys.argv) > 1 else "umbra.ico", "wb") as f:
    f.write(ico)
