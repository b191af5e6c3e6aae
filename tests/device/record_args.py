#!/usr/bin/python3
"""Writes its arguments after the first, one per line, to the file the first
names. The file appears complete or not at all, so a test can wait for it."""
import os
import sys

out = sys.argv[1]
with open(out + ".part", "wb") as f:
    f.write(b"".join(os.fsencode(arg) + b"\n" for arg in sys.argv[2:]))
os.rename(out + ".part", out)
