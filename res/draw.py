#!/usr/bin/env python3
"""Draws the program's icons (res/icons/*.ico) and its skin (res/face.bmp).

Standard library only; the output is the same on every run, so the generated
files are committed and the build never needs Python. Run: python3 res/draw.py
"""

import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# File formats

# The standard 16-colour palette: icons drawn with it look the same on every
# display depth.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
K, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)
CLEAR = None  # transparent: AND mask bit set


def row_bytes(width, bits):
    """Bytes in one bitmap row, padded to a 4-byte boundary."""
    return (width * bits + 31) // 32 * 4


def icon_image(pixels):
    """One 4-bit icon image: header, palette, colour bits, AND mask."""
    h = len(pixels)
    w = len(pixels[0])
    colour = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bitmaps are stored bottom-up
        line = bytearray(row_bytes(w, 4))
        bits = bytearray(row_bytes(w, 1))
        for x, p in enumerate(row):
            if p is CLEAR:
                bits[x // 8] |= 0x80 >> (x % 8)
                p = 0
            line[x // 2] |= p << (4 if x % 2 == 0 else 0)
        colour += line
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 4, 0,
                         len(colour) + len(mask), 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bytes(colour) + bytes(mask)


def ico_file(images):
    """An .ico file holding the given images (lists of palette-index rows)."""
    blobs = [icon_image(p) for p in images]
    out = bytearray(struct.pack('<HHH', 0, 1, len(blobs)))
    offset = 6 + 16 * len(blobs)
    for pixels, blob in zip(images, blobs):
        w, h = len(pixels[0]), len(pixels)
        out += struct.pack('<BBBBHHII', w % 256, h % 256, 16, 0, 1, 4,
                           len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    return bytes(out)


def bmp_file(width, height, rgb):
    """A 24-bit .bmp file; rgb is a flat list of (r, g, b) rows top-down."""
    stride = row_bytes(width, 24)
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray(stride)
        for x in range(width):
            r, g, b = rgb[y * width + x]
            line[3 * x:3 * x + 3] = bytes((b, g, r))
        data += line
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0,
                       len(data), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(data), 0, 0,
                       14 + len(info))
    return head + info + bytes(data)


# ---------------------------------------------------------------------------
# Icon drawing: whole pixels in palette colours, no blending.

class Icon:
    def __init__(self, size):
        self.size = size
        self.px = [[CLEAR] * size for _ in range(size)]

    def put(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        """Filled rectangle, both corners included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0, c)
        self.rect(x0, y1, x1, y1, c)
        self.rect(x0, y0, x0, y1, c)
        self.rect(x1, y0, x1, y1, c)

    def bevel(self, x0, y0, x1, y1, face, light=WHITE, dark=GRAY, edge=K):
        """A raised box: outline, light top-left, shaded bottom-right."""
        self.rect(x0, y0, x1, y1, face)
        self.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 1, light)
        self.rect(x0 + 1, y0 + 1, x0 + 1, y1 - 1, light)
        self.rect(x0 + 1, y1 - 1, x1 - 1, y1 - 1, dark)
        self.rect(x1 - 1, y0 + 1, x1 - 1, y1 - 1, dark)
        self.frame(x0, y0, x1, y1, edge)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x1 > x0 else -1), (1 if y1 > y0 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c):
        """Pixels whose centres lie within r of (cx, cy)."""
        for y in range(self.size):
            for x in range(self.size):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def ring(self, cx, cy, r0, r1, c):
        for y in range(self.size):
            for x in range(self.size):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if r0 * r0 <= d <= r1 * r1:
                    self.put(x, y, c)

    def polygon(self, points, c):
        """Even-odd fill of the pixels whose centres lie inside."""
        for y in range(self.size):
            for x in range(self.size):
                if inside(points, x + 0.5, y + 0.5):
                    self.put(x, y, c)

    def art(self, x0, y0, rows, colours):
        """Hand-placed pixels: one character per pixel, '.' left alone."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch != '.':
                    self.put(x0 + dx, y0 + dy, colours[ch])

    def outline(self, c=K):
        """Edges every clear pixel that touches a drawn one (4 neighbours)."""
        drawn = [[p is not CLEAR for p in row] for row in self.px]
        n = self.size
        for y in range(n):
            for x in range(n):
                if drawn[y][x]:
                    continue
                for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                    if 0 <= nx < n and 0 <= ny < n and drawn[ny][nx]:
                        self.px[y][x] = c
                        break


def inside(points, x, y):
    """Even-odd test of a point against a closed polygon."""
    result = False
    n = len(points)
    for i in range(n):
        (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
        if (y0 > y) != (y1 > y):
            if x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                result = not result
    return result


# ---------------------------------------------------------------------------
# The icons

def modem_at_rest(n):
    """The program's own icon: a modem with its handset in the cradle."""
    im = Icon(n)
    if n == 32:
        im.bevel(1, 15, 30, 27, SILVER)
        im.rect(3, 22, 28, 25, GRAY)          # front panel
        im.rect(3, 22, 28, 22, K)
        for x, c in ((5, LIME), (8, LIME), (11, RED), (14, YELLOW)):
            im.rect(x, 23, x + 1, 24, c)
        im.rect(20, 23, 27, 23, SILVER)       # vents
        im.rect(20, 25, 27, 25, SILVER)
        im.rect(2, 28, 5, 29, K)              # feet
        im.rect(26, 28, 29, 29, K)
        # the cups and the handset lying in them
        for cx in (8, 24):
            im.rect(cx - 5, 12, cx + 4, 14, GRAY)
            im.rect(cx - 5, 12, cx + 4, 12, K)
        im.disc(8, 9, 5.2, K)
        im.disc(24, 9, 5.2, K)
        im.rect(7, 3, 25, 7, K)
        im.rect(9, 4, 23, 4, GRAY)            # highlight along the handle
        im.rect(4, 7, 7, 7, GRAY)
        im.rect(21, 7, 24, 7, GRAY)
        im.outline(K)
    else:
        im.bevel(0, 8, 15, 14, SILVER)
        im.rect(2, 11, 13, 12, GRAY)
        im.put(3, 11, LIME)
        im.put(5, 11, LIME)
        im.put(7, 11, RED)
        im.disc(4, 5, 3.0, K)
        im.disc(12, 5, 3.0, K)
        im.rect(3, 1, 13, 3, K)
        im.rect(5, 2, 11, 2, GRAY)
        im.rect(1, 7, 6, 7, GRAY)
        im.rect(9, 7, 14, 7, GRAY)
    return im


def envelope16(im):
    im.rect(2, 4, 13, 11, WHITE)
    im.frame(2, 4, 13, 11, K)
    im.line(3, 5, 7, 8, GRAY)
    im.line(12, 5, 8, 8, GRAY)
    im.line(3, 10, 6, 8, SILVER)
    im.line(12, 10, 9, 8, SILVER)
    im.rect(10, 6, 11, 7, RED)                # stamp


def pulse_point(step, steps=10):
    """A point on the rounded track around the envelope, clockwise from the
    top centre, at step of steps."""
    cx, cy, hx, hy = 7.5, 7.5, 6.6, 6.0
    a = 2 * math.pi * step / steps - math.pi / 2
    # superellipse: close to the envelope's rectangle, still smooth
    c, s = math.cos(a), math.sin(a)
    ex = 0.5
    x = cx + hx * math.copysign(abs(c) ** ex, c)
    y = cy + hy * math.copysign(abs(s) ** ex, s)
    return x, y


def blink_frame(k):
    """Frame k (0..9) of the inbox alert: a light runs round the envelope."""
    im = Icon(16)
    envelope16(im)
    for back, (r, c) in enumerate(((1.6, YELLOW), (1.2, RED), (0.9, MAROON))):
        x, y = pulse_point(k - back)
        im.disc(x, y, r, c)
    return im


def stations_linked():
    """Two stations and the line between them (About, the stations frame)."""
    im = Icon(32)
    for x0, y0 in ((1, 2), (16, 13)):
        im.bevel(x0, y0, x0 + 14, y0 + 11, SILVER)
        im.rect(x0 + 2, y0 + 2, x0 + 12, y0 + 8, NAVY)
        im.rect(x0 + 3, y0 + 3, x0 + 7, y0 + 3, AQUA)
        im.rect(x0 + 3, y0 + 5, x0 + 9, y0 + 5, TEAL)
        im.rect(x0 + 5, y0 + 12, x0 + 9, y0 + 13, GRAY)
        im.rect(x0 + 3, y0 + 14, x0 + 11, y0 + 15, SILVER)
        im.frame(x0 + 3, y0 + 14, x0 + 11, y0 + 15, K)
    bolt = [(4, 24), (12, 20), (10, 23), (15, 21), (6, 29), (8, 26)]
    im.polygon(bolt, YELLOW)
    for x, y in bolt:
        pass
    im.line(17, 2, 27, 2, GRAY)               # the phone line overhead
    im.line(27, 2, 29, 4, GRAY)
    im.line(29, 4, 29, 11, GRAY)
    im.outline(K)
    return im


def key():
    im = Icon(32)
    im.disc(10, 10, 7.5, YELLOW)
    im.disc(10, 10, 3.0, CLEAR)
    im.ring(10, 10, 5.0, 7.5, YELLOW)
    for i in range(15):                       # the shaft, down to the right
        im.rect(14 + i, 14 + i, 15 + i, 15 + i, YELLOW)
        im.put(15 + i, 14 + i, OLIVE)
    im.polygon([(21, 24), (24, 21), (27, 24), (24, 27)], YELLOW)
    im.polygon([(25, 28), (28, 25), (30, 27), (27, 30)], YELLOW)
    im.ring(10, 10, 5.0, 6.2, OLIVE)
    im.disc(7, 6, 1.5, WHITE)
    im.outline(K)
    return im


def modem_box():
    """A modem on its cable (the modem settings)."""
    im = Icon(32)
    im.polygon([(4, 12), (10, 7), (31, 7), (26, 12)], WHITE)      # top
    im.polygon([(26, 12), (31, 7), (31, 19), (26, 24)], GRAY)     # side
    im.rect(4, 12, 25, 24, SILVER)                               # front
    im.rect(6, 19, 23, 21, K)
    for x, c in ((8, LIME), (11, LIME), (14, RED), (17, YELLOW)):
        im.put(x, 20, c)
        im.put(x + 1, 20, c)
    im.line(12, 9, 26, 9, SILVER)
    im.line(4, 12, 25, 12, K)
    im.line(26, 12, 31, 7, K)
    im.line(26, 12, 26, 24, K)
    # the cable to the serial plug
    im.line(4, 16, 1, 16, K)
    im.rect(0, 16, 1, 28, K)
    im.rect(0, 27, 8, 28, K)
    im.bevel(8, 25, 15, 30, SILVER)
    im.rect(10, 27, 13, 28, K)
    im.outline(K)
    return im


def desk_phone():
    """A dial telephone (the dialing settings)."""
    im = Icon(32)
    im.polygon([(7, 11), (25, 11), (30, 28), (2, 28)], RED)
    im.polygon([(7, 11), (25, 11), (27, 17), (5, 17)], RED)
    im.rect(2, 27, 29, 28, MAROON)
    im.line(8, 12, 23, 12, WHITE)
    im.disc(16, 20.5, 6.5, WHITE)
    for i in range(8):                        # finger holes of the dial
        a = math.radians(-60 + i * 33)
        im.disc(16 + 4.3 * math.cos(a), 20.5 + 4.3 * math.sin(a), 1.1, GRAY)
    im.disc(16, 20.5, 1.6, RED)
    # the handset across the top
    im.disc(5.5, 7, 3.6, K)
    im.disc(26.5, 7, 3.6, K)
    im.rect(5, 2, 27, 5, K)
    im.rect(7, 3, 25, 3, GRAY)
    im.outline(K)
    return im


def gear_and_wrench():
    """A gear and a wrench (the service switches)."""
    im = Icon(32)
    cx, cy = 13, 13
    pts = []
    for i in range(32):
        a = 2 * math.pi * i / 32
        r = 11.5 if (i // 2) % 2 == 0 else 8.5
        pts.append((cx + r * math.cos(a + math.pi / 16),
                    cy + r * math.sin(a + math.pi / 16)))
    im.polygon(pts, SILVER)
    im.ring(cx, cy, 5.5, 7.0, GRAY)
    im.disc(cx, cy, 3.2, CLEAR)
    im.disc(cx - 3, cy - 5, 1.2, WHITE)
    # wrench from bottom right
    for i in range(11):
        im.rect(17 + i, 27 - i, 19 + i, 29 - i, NAVY)
    im.disc(28.5, 16.5, 3.6, NAVY)
    im.polygon([(28, 12), (32, 12), (32, 16), (28.5, 16.5)], CLEAR)
    im.disc(18, 28, 2.4, NAVY)
    im.line(18, 26, 27, 17, BLUE)
    im.outline(K)
    return im



# ---------------------------------------------------------------------------
# The skin: a true-colour picture. Shapes are given by signed distance
# functions (negative inside) so their edges can be smoothed.

KEY = (255, 0, 255)  # the background colour cut out of the window
FACE_W, FACE_H = 430, 270
# The client area begins 3 pixels right of and 22 below the window's corner;
# the picture is laid out in client coordinates and shifted by this much.
OX, OY = 3, 22


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def hexc(s):
    return tuple(int(s[i:i + 2], 16) for i in (0, 2, 4))


def box(x0, y0, x1, y1, r=0.0):
    """Rounded rectangle from (x0, y0) to (x1, y1), corner radius r."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        out = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return out + min(max(qx, qy), 0.0) - r
    d.bounds = (x0, y0, x1, y1)
    return d


def circle(cx, cy, r):
    def d(x, y):
        return math.hypot(x - cx, y - cy) - r
    d.bounds = (cx - r, cy - r, cx + r, cy + r)
    return d


def segment(x0, y0, x1, y1, w):
    """A stroke of width w with round ends."""
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy or 1.0

    def d(x, y):
        t = clamp(((x - x0) * dx + (y - y0) * dy) / ll)
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) - w / 2
    d.bounds = (min(x0, x1) - w, min(y0, y1) - w, max(x0, x1) + w,
                max(y0, y1) + w)
    return d


def poly(points):
    def d(x, y):
        best = float('inf')
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            t = clamp(((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey))
            best = min(best, math.hypot(x - ax - t * ex, y - ay - t * ey))
        return -best if inside(points, x, y) else best
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    d.bounds = (min(xs), min(ys), max(xs), max(ys))
    return d


def union(*shapes):
    def d(x, y):
        return min(s(x, y) for s in shapes)
    d.bounds = (min(s.bounds[0] for s in shapes), min(s.bounds[1] for s in shapes),
                max(s.bounds[2] for s in shapes), max(s.bounds[3] for s in shapes))
    return d


def minus(a, b):
    def d(x, y):
        return max(a(x, y), -b(x, y))
    d.bounds = a.bounds
    return d


def grow(a, by):
    def d(x, y):
        return a(x, y) - by
    x0, y0, x1, y1 = a.bounds
    d.bounds = (x0 - by, y0 - by, x1 + by, y1 + by)
    return d


class Canvas:
    """Client-coordinate drawing on the skin, plus the window's silhouette."""

    def __init__(self, edge):
        self.w, self.h = FACE_W, FACE_H
        self.rgb = [edge] * (self.w * self.h)
        self.solid = [False] * (self.w * self.h)

    def pixels(self, shape, pad=2):
        x0, y0, x1, y1 = shape.bounds
        for y in range(max(0, int(y0 + OY) - pad), min(self.h, int(y1 + OY) + pad + 1)):
            for x in range(max(0, int(x0 + OX) - pad), min(self.w, int(x1 + OX) + pad + 1)):
                yield x, y, shape(x - OX + 0.5, y - OY + 0.5)

    def fill(self, shape, colour, alpha=1.0):
        """Smooth-edged fill; colour is a triple or a function of (x, y)."""
        for x, y, d in self.pixels(shape):
            cover = clamp(0.5 - d) * alpha
            if cover <= 0:
                continue
            c = colour(x - OX, y - OY) if callable(colour) else colour
            i = y * self.w + x
            self.rgb[i] = mix(self.rgb[i], c, cover)

    def body(self, shape):
        """Adds a shape to the window's silhouette (hard edge)."""
        for x, y, d in self.pixels(shape):
            if d <= 0:
                self.solid[y * self.w + x] = True

    def dots(self, x0, y0, text, pitch, r, colour):
        """Dot-matrix lettering: one round dot per lit cell of the font."""
        for ch in text:
            rows = FONT.get(ch)
            if rows:
                for j, row in enumerate(rows):
                    for i, bit in enumerate(row):
                        if bit == '#':
                            self.fill(circle(x0 + i * pitch, y0 + j * pitch, r), colour)
            x0 += 6 * pitch

    def pixels_rgb(self):
        out = []
        for i, c in enumerate(self.rgb):
            if not self.solid[i]:
                out.append(KEY)
            else:
                r, g, b = (int(round(clamp(v, 0, 255))) for v in c)
                if (r, g, b) == KEY:  # never punch a hole by accident
                    g = 1
                out.append((r, g, b))
        return out


FONT = {
    'A': [' ### ', '#   #', '#   #', '#####', '#   #', '#   #', '#   #'],
    'B': ['#### ', '#   #', '#   #', '#### ', '#   #', '#   #', '#### '],
    'C': [' ### ', '#   #', '#    ', '#    ', '#    ', '#   #', ' ### '],
    'D': ['#### ', '#   #', '#   #', '#   #', '#   #', '#   #', '#### '],
    'E': ['#####', '#    ', '#    ', '#### ', '#    ', '#    ', '#####'],
    'H': ['#   #', '#   #', '#   #', '#####', '#   #', '#   #', '#   #'],
    'I': [' ### ', '  #  ', '  #  ', '  #  ', '  #  ', '  #  ', ' ### '],
    'K': ['#   #', '#  # ', '# #  ', '##   ', '# #  ', '#  # ', '#   #'],
    'L': ['#    ', '#    ', '#    ', '#    ', '#    ', '#    ', '#####'],
    'M': ['#   #', '## ##', '# # #', '# # #', '#   #', '#   #', '#   #'],
    'N': ['#   #', '##  #', '# # #', '#  ##', '#   #', '#   #', '#   #'],
    'O': [' ### ', '#   #', '#   #', '#   #', '#   #', '#   #', ' ### '],
    'R': ['#### ', '#   #', '#   #', '#### ', '# #  ', '#  # ', '#   #'],
    'S': [' ####', '#    ', '#    ', ' ### ', '    #', '    #', '#### '],
    'T': ['#####', '  #  ', '  #  ', '  #  ', '  #  ', '  #  ', '  #  '],
}


def face():
    """The skin: a desk modem with an acoustic coupler, a display, an inbox
    tray and a row of indicator lamps."""
    edge = hexc('3b3833')
    cv = Canvas(edge)
    shell = box(4, 8, 420, 241, 22)
    cv.body(shell)
    top, bottom = hexc('e4e0d6'), hexc('bdb7aa')
    cv.fill(grow(shell, -1.5), lambda x, y: mix(top, bottom, clamp((y - 8) / 233)))
    cv.fill(minus(grow(shell, -3), box(4, 11, 420, 260, 22)), hexc('f6f3ec'))

    # display: the status panel sits at (55, 25) 235 x 100, the contact line
    # is painted from (110, 125) yellow on black
    bezel = union(box(44, 15, 300, 152, 8), box(44, 118, 414, 152, 8))
    cv.fill(grow(bezel, 2), hexc('fbf9f4'))
    cv.fill(bezel, hexc('5c5850'))
    cv.fill(grow(bezel, -2), hexc('1d1f22'))
    cv.fill(box(50, 122, 410, 148, 3), (0, 0, 0))

    # acoustic coupler: two rubber cups and the handset pressed into them
    for cx in (326, 394):
        cv.fill(circle(cx, 44, 21), hexc('8f8a7f'))
        cv.fill(circle(cx, 44, 19), hexc('2b2b2e'))
        cv.fill(circle(cx, 44, 13), hexc('141416'))
    handset = union(segment(318, 24, 402, 24, 14), circle(326, 40, 16),
                    circle(394, 40, 16))
    cv.fill(grow(handset, 1.5), hexc('0e0e10'))
    cv.fill(handset, lambda x, y: mix(hexc('55575d'), hexc('232428'), clamp((y - 10) / 40)))
    cv.fill(segment(324, 21, 396, 21, 2.5), hexc('8a8d94'))

    # inbox tray under the coupler
    cv.fill(box(306, 78, 414, 112, 5), hexc('6d685e'))
    cv.fill(box(308, 80, 412, 110, 4), hexc('2d2c2a'))
    cv.fill(poly([(318, 92), (402, 92), (398, 106), (322, 106)]), hexc('f4f1e8'))
    cv.fill(poly([(318, 92), (360, 100), (402, 92)]), hexc('d8d3c6'))
    cv.fill(box(306, 100, 414, 112, 4), hexc('8f8a7f'))
    cv.dots(343, 103, 'IN', 1.0, 0.45, hexc('f6f3ec'))

    # brand plate and the lamps
    cv.dots(24, 166, 'BRENKO', 2.4, 1.0, hexc('3b3833'))
    cv.dots(26, 188, 'TERMINAL', 1.2, 0.5, hexc('6d685e'))
    lamps = (('AA', (70, 230, 90)), ('CD', (70, 230, 90)), ('OH', (255, 190, 40)),
             ('RD', (255, 80, 60)), ('SD', (255, 80, 60)), ('TR', (70, 230, 90)))
    for n, (label, colour) in enumerate(lamps):
        cx = 30 + n * 30
        cv.fill(circle(cx, 208, 5.5), hexc('4a463f'))
        cv.fill(circle(cx, 208, 4), colour)
        cv.fill(circle(cx - 1.2, 206.8, 1.5), mix(colour, (255, 255, 255), 0.7))
        cv.dots(cx - 5, 220, label, 1.0, 0.45, hexc('4a463f'))

    # the buttons' bay: (220, 200) to (400, 220)
    cv.fill(box(214, 194, 406, 226, 6), hexc('a7a193'))
    cv.fill(box(215, 195, 405, 225, 5), hexc('cfcabe'))
    return cv.pixels_rgb()


def icons():
    """File name and images of every icon."""
    out = [
        ('main.ico', [modem_at_rest(32), modem_at_rest(16)]),
        ('about.ico', [stations_linked()]),
        ('key.ico', [key()]),
        ('modem.ico', [modem_box()]),
        ('dial.ico', [desk_phone()]),
        ('service.ico', [gear_and_wrench()]),
    ]
    for k in range(10):
        out.append(('blink%02d.ico' % (k + 2), [blink_frame(k)]))
    return out


def main():
    os.makedirs(os.path.join(HERE, 'icons'), exist_ok=True)
    for name, images in icons():
        with open(os.path.join(HERE, 'icons', name), 'wb') as f:
            f.write(ico_file([im.px for im in images]))
    with open(os.path.join(HERE, 'face.bmp'), 'wb') as f:
        f.write(bmp_file(FACE_W, FACE_H, face()))
    return 0


if __name__ == '__main__':
    sys.exit(main())
