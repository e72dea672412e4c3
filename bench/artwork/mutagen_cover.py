#!/usr/bin/python3
"""Writes one PNG cover into each MP3 file the way the application does: every APIC frame
replaced by one, the ID3v2 version kept, no ID3v1 tag added.

usage: mutagen_cover.py COVER.png FILE...
"""
import sys

from mutagen.id3 import ID3, APIC

cover = open(sys.argv[1], "rb").read()
for path in sys.argv[2:]:
    tags = ID3(path)
    tags.delall("APIC")
    tags.add(APIC(encoding=0, mime="image/png", type=0, desc="", data=cover))
    tags.save(path, v1=1, v2_version=tags.version[1])
