#!/usr/bin/python3
"""Writes a small TrueType font whose glyphs are boxes of distinct widths.

Usage: make_font.py OUT.ttf CODEPOINT...
Code points are hexadecimal (e.g. 20B9F). The font has 1000 units per em;
the glyph of the n-th code point (n from 0) is a box 300 + 40 n units wide
that advances 400 + 40 n units, so every character has its own advance.
The character map is a format 12 table (with a format 4 table for the
characters below U+10000), as fonts with characters beyond 16 bits carry.
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def box(width, height):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, height))
    pen.lineTo((50 + width, height))
    pen.lineTo((50 + width, 0))
    pen.closePath()
    return pen.glyph()


def main():
    out, codes = sys.argv[1], [int(c, 16) for c in sys.argv[2:]]
    names = [".notdef"] + ["char%X" % c for c in codes]
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({c: "char%X" % c for c in codes})
    glyphs = {".notdef": box(500, 700)}
    metrics = {".notdef": (600, 50)}
    for n, c in enumerate(codes):
        glyphs["char%X" % c] = box(300 + 40 * n, 650)
        metrics["char%X" % c] = (400 + 40 * n, 50)
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Boxes", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    builder.setupPost()
    builder.save(out)


if __name__ == "__main__":
    main()
