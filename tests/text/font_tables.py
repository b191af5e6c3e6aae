#!/usr/bin/python3
"""Prints the table directory of one font of a font file as fontTools reads it.

Usage: font_tables.py FILE INDEX
Output: the number of fonts in the file, then one line per table:
TAG OFFSET LENGTH, the tag as its big-endian 32-bit value in decimal.
"""
import sys

from fontTools.ttLib import TTCollection, TTFont


def main():
    path, index = sys.argv[1], int(sys.argv[2])
    with open(path, "rb") as f:
        collection = f.read(4) == b"ttcf"
    if collection:
        count = len(TTCollection(path, lazy=True).fonts)
        font = TTFont(path, fontNumber=index, lazy=True)
    else:
        count = 1
        font = TTFont(path, lazy=True)
    print(count)
    for tag, entry in font.reader.tables.items():
        value = int.from_bytes(str(tag).encode("latin-1"), "big")
        print(value, entry.offset, entry.length)


if __name__ == "__main__":
    main()
