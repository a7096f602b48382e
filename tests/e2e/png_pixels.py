"""The pixels of a PNG file (8-bit RGB or RGBA, not interlaced), with the standard library alone.

Only the top-left part that a caller needs is decoded: every filter refers to pixels left of
and above the one it restores.
"""

import struct
import zlib

from harness import Failure

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {2: 3, 6: 4}  # colour type: bytes per pixel


def _chunks(data):
    pos = len(SIGNATURE)
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def _unfilter(kind, line, prev, bpp):
    if kind == 0:
        return line
    for x in range(len(line)):
        a = line[x - bpp] if x >= bpp else 0
        if kind == 1:
            line[x] = (line[x] + a) & 255
        elif kind == 2:
            line[x] = (line[x] + prev[x]) & 255
        elif kind == 3:
            line[x] = (line[x] + (a + prev[x]) // 2) & 255
        elif kind == 4:
            c = prev[x - bpp] if x >= bpp else 0
            line[x] = (line[x] + _paeth(a, prev[x], c)) & 255
        else:
            raise Failure(f"PNG filter {kind} is unknown")
    return line


class Picture:
    """Pixels (red, green, blue) of the rectangle from the top-left corner to (right, bottom)."""

    def __init__(self, path, right, bottom):
        with open(path, "rb") as f:
            data = f.read()
        if not data.startswith(SIGNATURE):
            raise Failure(f"{path} is no PNG file")
        header, compressed = None, b""
        for kind, body in _chunks(data):
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                compressed += body
        width, height, depth, colour, _, _, interlace = header
        if depth != 8 or colour not in CHANNELS or interlace:
            raise Failure(f"{path}: PNG of depth {depth}, colour type {colour} is not read here")
        self.bpp = CHANNELS[colour]
        self.width, self.height = min(right, width), min(bottom, height)
        raw = zlib.decompress(compressed)
        stride, keep = width * self.bpp, self.width * self.bpp
        self.rows, prev = [], bytearray(keep)
        for y in range(self.height):
            start = y * (stride + 1)
            line = _unfilter(raw[start], bytearray(raw[start + 1:start + 1 + keep]), prev,
                             self.bpp)
            self.rows.append(line)
            prev = line

    def pixel(self, x, y):
        offset = x * self.bpp
        return tuple(self.rows[y][offset:offset + 3])

    def runs(self, colour, points, shortest):
        """The (first, last) indices into points of each unbroken run of at least shortest
        points of exactly that colour."""
        found, start = [], None
        for i, point in enumerate(list(points) + [None]):
            inside = point is not None and 0 <= point[0] < self.width and \
                0 <= point[1] < self.height and self.pixel(*point) == colour
            if inside and start is None:
                start = i
            elif not inside and start is not None:
                if i - start >= shortest:
                    found.append((start, i - 1))
                start = None
        return found
