#!/usr/bin/env python3
"""Wraps a PNG into a Windows .ico (one image, stored as PNG, which Windows
Vista and later read): python3 scripts/png-to-ico.py IN.png OUT.ico"""
import struct
import sys

png = open(sys.argv[1], "rb").read()
width, height = struct.unpack(">II", png[16:24])
header = struct.pack("<HHH", 0, 1, 1)
entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), 6 + 16)
open(sys.argv[2], "wb").write(header + entry + png)
