#!/usr/bin/python3
"""Reference texts for the date and time tests, from Python's datetime.

usage: date_reference.py MILLISECONDS...

Prints one line per argument: the value, then the day-month-name-year text,
the day:month:year text and the time of day, tab-separated; or the value and
"out" when the time falls outside the years 1 to 9999.
"""
import datetime
import sys

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
EPOCH = datetime.datetime(1970, 1, 1)

for arg in sys.argv[1:]:
    try:
        t = EPOCH + datetime.timedelta(milliseconds=int(arg))
    except OverflowError:
        print("%s\tout" % arg)
        continue
    print("%s\t%02d %s %04d\t%02d:%02d:%04d\t%02d:%02d:%02d" % (
        arg, t.day, MONTHS[t.month - 1], t.year, t.day, t.month, t.year,
        t.hour, t.minute, t.second))
