#!/usr/bin/python3
"""Independent reference for the image conformance tests.

usage: reference.py png|jpeg|bmp OUT_DIR FILE...

Decodes every FILE with PIL and writes, per file, what the library's decoder
must report: OUT_DIR/manifest.txt holds one line per file,
    INDEX EXPECT WIDTH HEIGHT HAS_ALPHA TOLERANCE PATH
and OUT_DIR/INDEX.lo and OUT_DIR/INDEX.hi hold the lowest and highest
acceptable B, G, R, A bytes of every pixel, top row first (full size).
EXPECT is one of: decode (status 0, pixels compared), fail (status 1 at either
step), infoonly (size reported, decoding fails), untouched (status 0,
destination left as it was), either (any status, no crash).
"""
import math
import os
import struct
import sys

from PIL import Image

Image.LOAD_TRUNCATED_IMAGES = False


def png_chunks(raw):
    pos = 8
    while pos + 8 <= len(raw):
        length, kind = struct.unpack(">I4s", raw[pos:pos + 8])
        yield kind, raw[pos + 8:pos + 8 + length]
        pos += 12 + length


def gamma8(value, exponent):
    # libpng's 8-bit table: floor(255 * (v / 255) ^ exponent + 0.5)
    return int(math.floor(255 * math.pow(value / 255.0, exponent) + 0.5))


class PngModel:
    """The pixels the library must produce for a PNG: its colour table for
    palette and low-depth gray images, libpng's gamma correction for a
    2.2 screen, B, G, R, A with A 255 where the image carries none."""

    def __init__(self, raw):
        chunks = list(png_chunks(raw))
        ihdr = next(data for kind, data in chunks if kind == b"IHDR")
        self.width, self.height, self.depth, self.ctype = struct.unpack(">IIBB", ihdr[:10])
        self.palette = next((d for k, d in chunks if k == b"PLTE"), b"")
        self.trns = next((d for k, d in chunks if k == b"tRNS"), None)
        gama = next((d for k, d in chunks if k == b"gAMA"), None)
        file_gamma = struct.unpack(">I", gama)[0] if gama else 45000
        # libpng applies gamma only when file x screen gamma is 5% or more from 1.
        product = file_gamma * 220000 / 100000
        self.gamma_on = abs(product - 100000) >= 5000
        self.exponent = math.floor(1e15 / (file_gamma * 220000) + 0.5) * 1e-5
        self.has_alpha = int(self.ctype in (4, 6) or self.trns is not None)

    def corrected(self, value8):
        return gamma8(value8, self.exponent) if self.gamma_on else value8

    def corrected_range16(self, high_byte):
        """A 16-bit sample known by its high byte only: the range of outputs."""
        if not self.gamma_on:
            return high_byte, high_byte
        lo = 255 * math.pow(high_byte * 256 / 65535.0, self.exponent)
        hi = 255 * math.pow((high_byte * 256 + 255) / 65535.0, self.exponent)
        return max(0, math.floor(lo) - 1), min(255, math.ceil(hi) + 1)

    def pixels(self, im):
        if self.ctype == 3:
            return self.palette_pixels(im)
        if self.ctype == 0 and self.depth <= 8:
            return self.gray_pixels(im)
        return self.true_colour_pixels(im)

    def palette_pixels(self, im):
        entries = []
        for i in range(256):
            if 3 * i + 2 < len(self.palette):
                r, g, b = self.palette[3 * i:3 * i + 3]
                a = self.trns[i] if self.trns is not None and i < len(self.trns) else 255
                entries.append((b, g, r, a))
            else:
                entries.append((0, 0, 0, 0))
        out = [entries[i] for i in im.getdata()]
        return out, out

    def gray_pixels(self, im):
        """Without a colour key the gray levels go through a table, so gamma
        works on the stored bits; with one they are first widened to 8 bits
        and the key (compared with the stored sample) becomes alpha 0."""
        levels = (1 << self.depth) - 1
        key = struct.unpack(">H", self.trns[:2])[0] if self.trns is not None else None
        out = []
        for v8 in im.convert("L").getdata():
            if self.depth == 1 or not self.gamma_on:
                g = v8
            elif key is not None:
                g = gamma8(v8, self.exponent)
            else:
                v = gamma8(v8, self.exponent) >> (8 - self.depth)
                g = v * 255 // levels
            a = 0 if key is not None and v8 // (255 // levels) == key else 255
            out.append((g, g, g, a))
        return out, out

    def true_colour_pixels(self, im):
        lo, hi = [], []
        wide = self.depth == 16
        if im.mode in ("I", "I;16", "I;16B"):
            # 16-bit gray: full sample values are known.
            trans = struct.unpack(">H", self.trns[:2])[0] if self.trns else None
            for v in im.getdata():
                g = gamma16_exact(v, self) if self.gamma_on else v >> 8
                a = 0 if trans is not None and v == trans else 255
                lo.append((g, g, g, a))
                hi.append((g, g, g, a))
            return lo, hi
        rgba = im.convert("RGBA")
        trans = None
        if self.trns is not None and self.ctype == 2 and wide:
            trans = struct.unpack(">HHH", self.trns[:6])
        for r, g, b, a in rgba.getdata():
            if wide:
                rr, gr, br = (self.corrected_range16(c) for c in (r, g, b))
            else:
                rr, gr, br = ((self.corrected(c),) * 2 for c in (r, g, b))
            # PIL turns an 8-bit colour key into alpha 0 itself.
            keyed = self.trns is not None and not wide
            alo = ahi = a if self.ctype in (4, 6) or keyed else 255
            if trans is not None and (r, g, b) == tuple(t >> 8 for t in trans):
                alo = 0  # only the high bytes are known: the pixel may be the transparent one
            lo.append((br[0], gr[0], rr[0], alo))
            hi.append((br[1], gr[1], rr[1], ahi))
        return lo, hi


def gamma16_exact(v, model):
    # A 16-bit sample corrected and cut to 8 bits; libpng's table works on
    # the top 11 bits, so allow for its rounding with the range test's slack.
    return max(0, min(255, int(math.floor(255 * math.pow(v / 65535.0, model.exponent) + 0.5))))


def png_reference(path):
    raw = open(path, "rb").read()
    name = os.path.basename(path)
    # The damaged suite files fail, except one whose only fault is the CRC
    # of the chunk that ends the image data: the decoder has every row
    # before that CRC and reads no further.
    if name.startswith("x") and name != "xcsn0g01.png":
        return "fail", 0, 0, 0, 0, None
    model = PngModel(raw)
    im = Image.open(path)
    im.load()
    lo, hi = model.pixels(im)
    tolerance = 1 if model.depth == 16 and model.gamma_on else 0
    return "decode", im.width, im.height, model.has_alpha, tolerance, (lo, hi)


def jpeg_reference(path):
    try:
        im = Image.open(path)
        im.load()
    except (OSError, SyntaxError, ValueError):
        return "fail", 0, 0, 0, 0, None
    if im.mode not in ("L", "RGB"):
        return "infoonly", im.width, im.height, 0, 0, None
    out = [(b, g, r, 255) for r, g, b in im.convert("RGB").getdata()]
    # Another build of the IDCT and upsampling may round differently.
    return "decode", im.width, im.height, 0, 3, (out, out)


def bmp_header(raw):
    if len(raw) < 54:
        return None
    return dict(
        header=struct.unpack("<I", raw[14:18])[0],
        width=struct.unpack("<i", raw[18:22])[0],
        height=struct.unpack("<i", raw[22:26])[0],
        bits=struct.unpack("<H", raw[28:30])[0],
        compression=struct.unpack("<I", raw[30:34])[0],
        colours=struct.unpack("<I", raw[46:50])[0],
    )


def bmp_palette_entries(h):
    """The colour table holds the entries the header declares, at most
    2^bits; 0 declares 2^bits."""
    full = 1 << h["bits"]
    return h["colours"] if 0 < h["colours"] < full else full


def bmp_cut_short(raw, h, width, height):
    """Whether the palette (after the information header) or the pixel rows
    (the last one without its padding) run past the end."""
    bits = h["bits"]
    if bits <= 8 and 14 + h["header"] + 4 * bmp_palette_entries(h) > len(raw):
        return True
    offset = struct.unpack("<I", raw[10:14])[0]
    row = (width * bits + 31) // 32 * 4
    return offset + (height - 1) * row + (width * bits + 7) // 8 > len(raw)


def bmp_reference(path):
    raw = open(path, "rb").read()
    folder = os.path.basename(os.path.dirname(path))
    h = bmp_header(raw)
    refused = (
        h is None or raw[:2] != b"BM" or h["header"] < 40 or h["compression"] != 0
        or not 0 < h["width"] <= 0xFFFF or not 0 < abs(h["height"]) <= 0xFFFF
        or h["bits"] not in (1, 2, 4, 8, 16, 24, 32))
    if refused:
        return "fail", 0, 0, 0, 0, None
    width, height = h["width"], abs(h["height"])
    if h["bits"] == 2:
        return "untouched", width, height, 0, 0, None
    if bmp_cut_short(raw, h, width, height):
        return "fail", 0, 0, 0, 0, None
    try:
        im = Image.open(path)
        im.load()
    except (OSError, SyntaxError, ValueError):
        return "either", width, height, 0, 0, None
    if h["bits"] <= 8 and im.mode == "P":
        # PIL gives the indices; an index past the file's colour table is
        # black (PIL would show its own default palette there).
        at = 14 + h["header"]
        table = [tuple(raw[at + 4 * i:at + 4 * i + 3]) + (255,) for i in range(bmp_palette_entries(h))]
        out = [table[i] if i < len(table) else (0, 0, 0, 255) for i in im.getdata()]
        return "decode", width, height, 0, 0, (out, out)
    # Gray tables PIL recognises come out as levels, which is right for the
    # good files; elsewhere the levels need not be the table's.
    if folder != "g" and h["bits"] <= 8:
        return "either", width, height, 0, 0, None
    out = [(b, g, r, 255) for r, g, b in im.convert("RGB").getdata()]
    if h["bits"] == 16:
        # PIL scales 5-bit channels by 255/31; the library repeats the top bits.
        hi = [tuple(min(255, c + 1) for c in p[:3]) + (255,) for p in out]
        return "decode", width, height, 0, 0, (out, hi)
    return "decode", width, height, 0, 0, (out, out)


def main():
    kind, out_dir, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    reference = {"png": png_reference, "jpeg": jpeg_reference, "bmp": bmp_reference}[kind]
    with open(os.path.join(out_dir, "manifest.txt"), "w") as manifest:
        for index, path in enumerate(files):
            expect, width, height, alpha, tolerance, pixels = reference(path)
            if pixels is not None:
                for suffix, plane in zip(("lo", "hi"), pixels):
                    with open(os.path.join(out_dir, "%d.%s" % (index, suffix)), "wb") as f:
                        f.write(bytes(c for p in plane for c in p))
            manifest.write("%d %s %d %d %d %d %s\n" % (index, expect, width, height, alpha, tolerance, path))


if __name__ == "__main__":
    main()
