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

def handset(im, x0, y, x1, r):
    """A handset seen from above: two round ends joined by the handle."""
    im.disc(x0, y, r, K)
    im.disc(x1, y, r, K)
    im.rect(int(x0), int(y - r * 0.55), int(x1), int(y + r * 0.45), K)
    im.rect(int(x0) + 1, int(y - r * 0.55) + 1, int(x1) - 1, int(y - r * 0.55) + 1, GRAY)


def modem_at_rest(n):
    """The program's own icon: a modem with its handset in the coupler."""
    im = Icon(n)
    if n == 32:
        im.polygon([(2, 14), (8, 8), (31, 8), (25, 14)], SILVER)    # top
        im.polygon([(25, 14), (31, 8), (31, 21), (25, 27)], GRAY)   # side
        im.rect(2, 14, 25, 27, SILVER)                              # front
        im.line(3, 14, 25, 14, WHITE)
        for a, b in (((2, 14), (8, 8)), ((8, 8), (31, 8)), ((25, 14), (31, 8)),
                     ((31, 8), (31, 21)), ((31, 21), (25, 27))):
            im.line(*a, *b, K)
        im.frame(2, 14, 25, 27, K)
        for cx in (11.5, 24.5):                         # the cups
            im.disc(cx, 11.5, 3.9, GRAY)
        handset(im, 11.5, 8.5, 24.5, 3.8)
        im.rect(4, 20, 15, 22, K)                       # the lamps
        for x, c in ((5, LIME), (8, GREEN), (11, GREEN), (13, LIME)):
            im.rect(x, 21, x + 1, 21, c)
        for y in (19, 21, 23):                          # the grille
            im.rect(17, y, 23, y, GRAY)
            im.rect(17, y + 1, 23, y + 1, WHITE)
        im.rect(3, 28, 6, 29, K)                        # the feet
        im.rect(21, 28, 24, 29, K)
    else:
        im.polygon([(0, 7), (3, 4), (16, 4), (13, 7)], SILVER)
        im.line(0, 7, 3, 4, K)
        im.line(3, 4, 15, 4, K)
        im.polygon([(13, 7), (16, 4), (16, 11), (13, 14)], GRAY)
        im.line(15, 4, 15, 11, K)
        im.line(15, 11, 13, 13, K)
        im.rect(0, 7, 13, 14, SILVER)
        im.frame(0, 7, 13, 14, K)
        im.line(1, 8, 12, 8, WHITE)
        handset(im, 5, 3.5, 12, 2.4)
        im.rect(2, 10, 8, 11, K)
        im.put(3, 10, LIME)
        im.put(7, 10, LIME)
        im.rect(9, 10, 11, 10, GRAY)
        im.rect(9, 12, 11, 12, GRAY)
    return im


# The envelope of the alert; the light runs along its edge, from (1, 4) to (14, 12).
EDGE_X0, EDGE_Y0, EDGE_X1, EDGE_Y1 = 1, 4, 14, 12


def envelope16(im):
    im.rect(EDGE_X0, EDGE_Y0, EDGE_X1, EDGE_Y1, WHITE)
    im.frame(EDGE_X0, EDGE_Y0, EDGE_X1, EDGE_Y1, K)
    im.line(2, 5, 7, 9, GRAY)
    im.line(13, 5, 8, 9, GRAY)
    im.rect(11, 6, 12, 7, RED)                          # the stamp


def edge_point(t):
    """The pixel at fraction t (0..1, wrapping) of the way clockwise round
    the envelope's edge, starting at its top left corner."""
    w, h = EDGE_X1 - EDGE_X0, EDGE_Y1 - EDGE_Y0
    d = (t % 1.0) * 2 * (w + h)
    if d < w:
        return EDGE_X0 + d, EDGE_Y0
    d -= w
    if d < h:
        return EDGE_X1, EDGE_Y0 + d
    d -= h
    if d < w:
        return EDGE_X1 - d, EDGE_Y1
    return EDGE_X0, EDGE_Y1 - (d - w)


def blink_frame(k):
    """Frame k (0..9) of the inbox alert: a light runs round the envelope's
    edge, its tail fading behind it."""
    im = Icon(16)
    envelope16(im)
    for back, c in ((0.12, MAROON), (0.08, RED), (0.04, RED)):
        x, y = edge_point(k / 10 - back)
        im.rect(round(x), round(y), round(x), round(y), c)
    x, y = (round(v) for v in edge_point(k / 10))
    im.rect(x - 2, y - 2, x + 2, y + 2, K)
    im.rect(x - 1, y - 1, x + 1, y + 1, YELLOW)
    im.put(x, y, WHITE)
    return im


def monitor(im, x0, y0):
    im.bevel(x0, y0, x0 + 12, y0 + 10, SILVER)
    im.rect(x0 + 2, y0 + 2, x0 + 10, y0 + 7, NAVY)
    im.rect(x0 + 3, y0 + 3, x0 + 6, y0 + 3, AQUA)
    im.rect(x0 + 3, y0 + 5, x0 + 8, y0 + 5, TEAL)
    im.rect(x0 + 5, y0 + 11, x0 + 7, y0 + 11, GRAY)
    im.bevel(x0 + 1, y0 + 12, x0 + 11, y0 + 14, SILVER, WHITE, GRAY)


def stations_linked():
    """Two stations and a letter on the line between them."""
    im = Icon(32)
    monitor(im, 0, 16)
    monitor(im, 19, 16)
    for i in range(25):                                 # the line, an arc
        a = math.pi * i / 24
        x = 15.5 - 10 * math.cos(a)
        y = 15 - 9 * math.sin(a)
        if i % 3 != 2:
            im.put(int(x), int(y), RED)
    im.rect(10, 2, 21, 9, WHITE)                        # the letter
    im.frame(10, 2, 21, 9, K)
    im.line(11, 3, 15, 6, GRAY)
    im.line(20, 3, 16, 6, GRAY)
    im.rect(18, 4, 19, 5, RED)
    return im


def key():
    im = Icon(32)
    im.disc(9, 16, 7.6, K)                              # the bow
    im.disc(9, 16, 6.6, YELLOW)
    im.ring(9, 16, 4.6, 6.6, YELLOW)
    im.ring(9.8, 16.8, 5.2, 6.6, OLIVE)
    im.disc(9, 16, 3.6, K)
    im.disc(9, 16, 2.6, CLEAR)
    im.put(6, 11, WHITE)
    im.put(5, 12, WHITE)
    im.rect(15, 14, 30, 18, K)                          # the shaft
    im.rect(16, 15, 29, 16, YELLOW)
    im.rect(16, 17, 29, 17, OLIVE)
    im.rect(16, 15, 28, 15, WHITE)
    for x in (21, 26):                                  # the teeth
        im.rect(x, 18, x + 3, 23, K)
        im.rect(x + 1, 18, x + 2, 22, YELLOW)
        im.rect(x + 2, 19, x + 2, 22, OLIVE)
    im.rect(15, 15, 16, 17, YELLOW)
    return im


def modem_box():
    """A modem on its serial cable (the modem settings)."""
    im = Icon(32)
    im.polygon([(3, 11), (9, 5), (31, 5), (25, 11)], WHITE)     # top
    im.polygon([(25, 11), (31, 5), (31, 17), (25, 23)], GRAY)   # side
    im.rect(3, 11, 25, 23, SILVER)                              # front
    im.line(3, 11, 25, 11, K)
    im.line(9, 5, 31, 5, K)
    im.line(3, 11, 9, 5, K)
    im.line(25, 11, 31, 5, K)
    im.line(31, 5, 31, 17, K)
    im.line(31, 17, 25, 23, K)
    im.frame(3, 11, 25, 23, K)
    im.line(12, 8, 26, 8, SILVER)
    im.rect(5, 17, 17, 19, K)
    for x, c in ((6, LIME), (9, LIME), (12, YELLOW), (15, RED)):
        im.rect(x, 18, x + 1, 18, c)
    im.rect(19, 17, 23, 17, GRAY)
    im.rect(19, 19, 23, 19, GRAY)
    im.rect(1, 16, 2, 27, K)                            # the cable
    im.rect(1, 26, 9, 27, K)
    im.polygon([(9, 24), (21, 24), (19, 30), (11, 30)], SILVER)   # DB-9 plug
    im.line(9, 24, 21, 24, K)
    im.line(9, 24, 11, 30, K)
    im.line(21, 24, 19, 30, K)
    im.line(11, 30, 19, 30, K)
    for x in (12, 14, 16, 18):
        im.put(x, 26, K)
    for x in (13, 15, 17):
        im.put(x, 28, K)
    return im


def desk_phone():
    """A dial telephone (the dialing settings)."""
    im = Icon(32)
    im.polygon([(7, 12), (25, 12), (30.5, 29), (1.5, 29)], K)
    im.polygon([(8, 13), (24, 13), (29, 28), (3, 28)], RED)
    im.rect(3, 26, 28, 28, MAROON)
    im.line(8, 13, 23, 13, WHITE)
    im.disc(16, 20, 6.8, K)
    im.disc(16, 20, 5.9, WHITE)
    for i in range(8):                                  # finger holes
        a = math.radians(-75 + i * 33)
        im.disc(16 + 3.8 * math.cos(a), 20 + 3.8 * math.sin(a), 1.0, GRAY)
    im.disc(16, 20, 1.5, RED)
    handset(im, 6.5, 7.5, 25.5, 4.4)                    # on its cradle
    im.rect(4, 11, 8, 12, K)
    im.rect(24, 11, 28, 12, K)
    return im


def gear(im, cx, cy, teeth, r_out, r_in, hole, face, shade):
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4) + math.pi / (teeth * 4)
        r = r_out if (i // 2) % 2 == 0 else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    im.polygon(pts, face)
    im.ring(cx + 0.7, cy + 0.7, hole + 1.5, hole + 2.5, shade)
    im.disc(cx, cy, hole, CLEAR)


def two_gears():
    """Two gears in mesh (the service switches)."""
    im = Icon(32)
    gear(im, 12, 12, 8, 11.5, 8.5, 3.2, SILVER, GRAY)
    im.outline(K)
    small = Icon(32)
    gear(small, 23, 23, 6, 8.0, 5.8, 2.2, YELLOW, OLIVE)
    small.outline(K)
    for y in range(32):                                 # the small one in front
        for x in range(32):
            if small.px[y][x] is not CLEAR:
                im.px[y][x] = small.px[y][x]
    im.put(8, 5, WHITE)
    im.put(7, 6, WHITE)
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


def intersect(a, b):
    def d(x, y):
        return max(a(x, y), b(x, y))
    d.bounds = tuple(max(a.bounds[i], b.bounds[i]) if i < 2 else min(a.bounds[i], b.bounds[i])
                     for i in range(4))
    return d


def translate(a, dx, dy):
    def d(x, y):
        return a(x - dx, y - dy)
    x0, y0, x1, y1 = a.bounds
    d.bounds = (x0 + dx, y0 + dy, x1 + dx, y1 + dy)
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
        # Everything starts in the outline colour, not the cut-away one, so
        # smoothed edges at the silhouette fade into the outline instead of
        # leaving a fringe of the background colour around the window.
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


# A 5 x 7 font, only the letters the face spells.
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


def lettering(x0, y0, text, pitch, rounding=0.1):
    """Solid letters of the small font, one rounded cell per lit dot, as a
    single shape so neighbouring cells join without seams."""
    cells = []
    for ch in text:
        for j, row in enumerate(FONT.get(ch, [])):
            for i, bit in enumerate(row):
                if bit == '#':
                    x, y = x0 + i * pitch, y0 + j * pitch
                    # a little over one pitch, so that neighbours overlap
                    cells.append(box(x - 0.5, y - 0.5, x + pitch + 0.5, y + pitch + 0.5,
                                     pitch * rounding))
        x0 += 6 * pitch
    return union(*cells)


def face():
    """The skin: a desk modem with an acoustic coupler, a display, an inbox
    tray and a row of indicator lamps."""
    ink = hexc('3b3833')
    cv = Canvas(ink)

    # the body, with a raised housing on the right for the coupler
    shell = union(box(4, 12, 420, 241, 20), box(302, 2, 420, 80, 18))
    cups = [(326, 38), (394, 38)]
    handset = union(circle(326, 38, 16), circle(394, 38, 16), box(324, 28, 396, 46, 8))
    cv.body(shell)
    top, bottom = hexc('e8e4da'), hexc('c4beb1')
    cv.fill(grow(shell, -1.5), lambda x, y: mix(top, bottom, clamp((y - 2) / 239)))
    cv.fill(minus(grow(shell, -3), translate(shell, 0, 3)), hexc('fbf9f4'))
    plinth = intersect(grow(shell, -1.5), box(0, 226, 430, 270))
    cv.fill(plinth, lambda x, y: mix(hexc('a9a396'), hexc('8c867a'), clamp((y - 226) / 14)))
    cv.fill(intersect(grow(shell, -1.5), box(0, 226, 430, 227)), hexc('f2efe7'))

    # display: the status panel sits at (55, 25) 235 x 100, the contact line
    # is painted from (110, 125) yellow on black
    bezel = union(box(44, 17, 300, 152, 8), box(44, 118, 414, 152, 8))
    cv.fill(grow(bezel, 2.5), hexc('fffdf8'))
    cv.fill(grow(bezel, 1), hexc('8c867a'))
    cv.fill(bezel, lambda x, y: mix(hexc('34363a'), hexc('17181b'), clamp((y - 17) / 135)))
    cv.fill(box(50, 122, 410, 148, 3), (0, 0, 0))
    cv.fill(box(300, 121, 409, 122), hexc('3a3c40'))

    # acoustic coupler: two rubber cups and the handset pressed into them
    for cx, cy in cups:
        cv.fill(circle(cx, cy, 23.5), hexc('fffdf8'))
        cv.fill(circle(cx, cy, 22.5), hexc('7d776c'))
        cv.fill(circle(cx, cy, 21), lambda x, y: mix(hexc('3a3631'), hexc('6e685e'), clamp((y - 17) / 42)))
    cv.fill(grow(handset, 2), hexc('0e0e10'))
    cv.fill(handset, lambda x, y: mix(hexc('686b72'), hexc('202125'), clamp((y - 22) / 34)))
    cv.fill(segment(334, 31, 386, 31, 2.5), hexc('a3a6ae'))
    for cx, cy in cups:
        cv.fill(minus(circle(cx, cy, 13), circle(cx + 1.5, cy + 1.5, 13)), hexc('8a8d94'))
        for dx, dy in ((0, 0), (-4, -3), (4, -3), (-4, 3), (4, 3)):   # the holes
            cv.fill(circle(cx + dx, cy + dy, 1.3), hexc('0b0b0c'))

    # inbox tray under the coupler, letters waiting in it
    cv.fill(box(306, 66, 414, 114, 6), hexc('fffdf8'))
    cv.fill(box(306, 65, 413, 113, 6), hexc('7d776c'))
    cv.fill(box(308, 67, 412, 111, 5), hexc('1f1f21'))
    for x0, y0, tilt in ((318, 76, -2.0), (332, 72, 1.5)):
        env = poly([(x0, y0 + tilt), (x0 + 70, y0 - tilt), (x0 + 70, y0 + 34 - tilt), (x0, y0 + 34 + tilt)])
        cv.fill(grow(env, 1), hexc('6f6a60'))
        cv.fill(env, hexc('f7f5ee'))
        cv.fill(minus(grow(env, -1), grow(env, -4)),
                lambda x, y: (206, 40, 40) if int((x + y) / 5) % 2 else (40, 70, 170))
        cv.fill(poly([(x0 + 2, y0 + 2 + tilt), (x0 + 35, y0 + 18), (x0 + 68, y0 + 2 - tilt)]), hexc('dedbd1'))
        cv.fill(box(x0 + 54, y0 + 5 - tilt, x0 + 63, y0 + 14 - tilt, 1), hexc('d0a030'))
    lip = box(304, 96, 416, 116, 5)
    cv.fill(grow(lip, 1), hexc('6f6a60'))
    cv.fill(lip, lambda x, y: mix(hexc('dcd7cb'), hexc('aaa497'), clamp((y - 96) / 20)))
    cv.fill(lettering(353, 102, 'IN', 1.2), hexc('fbf9f4'))
    cv.fill(lettering(352, 101, 'IN', 1.2), hexc('5c574e'))

    # name plate
    cv.fill(lettering(25, 165, 'BRENKO', 3.0), hexc('fbf9f4'))
    cv.fill(lettering(24, 164, 'BRENKO', 3.0), hexc('3b3833'))
    cv.fill(lettering(25, 190, 'TERMINAL', 1.4), hexc('7d776c'))
    cv.fill(box(24, 200.5, 124, 201.5), hexc('b0aa9d'))

    # speaker grille
    for n in range(5):
        slot = box(236, 160 + n * 6, 406, 163 + n * 6, 1.5)
        cv.fill(grow(slot, 0.8), hexc('fbf9f4'))
        cv.fill(slot, hexc('4a463f'))

    # indicator lamps: auto answer, carrier, off hook, receive, send, ready.
    # A picture cannot follow the line, so only the two that hold while the
    # program runs are lit: ready, and auto answer.
    lamps = (('AA', True), ('CD', False), ('OH', False), ('RD', False), ('SD', False),
             ('TR', True))
    for n, (label, lit) in enumerate(lamps):
        cx = 30 + n * 30
        lens = (70, 220, 90) if lit else (58, 84, 62)
        cv.fill(circle(cx, 211, 6.5), hexc('fbf9f4'))
        cv.fill(circle(cx, 210.5, 6), hexc('4a463f'))
        cv.fill(circle(cx, 210.5, 4.2), mix(lens, (0, 0, 0), 0.25))
        cv.fill(circle(cx - 0.6, 209.9, 3.2), lens)
        cv.fill(circle(cx - 1.5, 208.8, 1.4), mix(lens, (255, 255, 255), 0.75 if lit else 0.35))
        cv.fill(lettering(cx - 5.5, 230, label, 1.0), hexc('e6e2d8'))

    # the buttons' bay: (220, 200) to (400, 220)
    bay = box(213, 194, 407, 226, 6)
    cv.fill(grow(bay, 1), hexc('fbf9f4'))
    cv.fill(bay, hexc('8c867a'))
    cv.fill(grow(bay, -1), hexc('bdb7aa'))
    return cv.pixels_rgb()


def icons():
    """File name and images of every icon."""
    out = [
        ('main.ico', [modem_at_rest(32), modem_at_rest(16)]),
        ('about.ico', [stations_linked()]),
        ('key.ico', [key()]),
        ('modem.ico', [modem_box()]),
        ('dial.ico', [desk_phone()]),
        ('service.ico', [two_gears()]),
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
