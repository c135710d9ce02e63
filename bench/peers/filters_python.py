#!/usr/bin/env python3
"""Peer for the output filters with Python's re: c2 (line ends become blanks,
runs of blanks one blank), l (tag names lowered), c2l (both in that order).
Usage: filters_python.py MODE INPUT OUTPUT"""
import re
import sys

mode, source, target = sys.argv[1:4]
with open(source, "rb") as f:
    data = f.read()
if "c2" in mode:
    data = re.sub(b"  +", b" ", data.translate(bytes.maketrans(b"\r\n", b"  ")))
if "l" in mode:
    data = re.sub(rb"<([A-Za-z/]*)(.|\Z)", lambda m: b"<" + m.group(1).lower() + m.group(2),
                  data, flags=re.S)
with open(target, "wb") as f:
    f.write(data)
