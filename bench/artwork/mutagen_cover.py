#!/usr/bin/python3
"""Writes one PNG cover into each MP3 or MP4 file the way the application does: every cover
replaced by one; for MP3 the ID3v2 version kept and no ID3v1 tag added.

usage: mutagen_cover.py COVER.png FILE...
"""
import sys

from mutagen.id3 import ID3, APIC
from mutagen.mp4 import MP4, MP4Cover

cover = open(sys.argv[1], "rb").read()
for path in sys.argv[2:]:
    if path.endswith(".m4a"):
        tags = MP4(path)
        tags["covr"] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_PNG)]
        tags.save()
        continue
    tags = ID3(path)
    tags.delall("APIC")
    tags.add(APIC(encoding=0, mime="image/png", type=0, desc="", data=cover))
    tags.save(path, v1=1, v2_version=tags.version[1])
