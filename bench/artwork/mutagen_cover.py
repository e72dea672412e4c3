#!/usr/bin/python3
"""Writes one PNG cover into each MP3 or MP4 file the way the application does: every cover
replaced by one; for MP3 the ID3v2 version kept and no ID3v1 tag added.

With --fsync each file is synced to disk after its save (mutagen itself does not sync).

usage: mutagen_cover.py [--fsync] COVER.png FILE...
"""
import os
import sys

from mutagen.id3 import ID3, APIC
from mutagen.mp4 import MP4, MP4Cover

arguments = sys.argv[1:]
sync = arguments[:1] == ["--fsync"]
if sync:
    arguments = arguments[1:]


def synced(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


cover = open(arguments[0], "rb").read()
for path in arguments[1:]:
    if path.endswith(".m4a"):
        tags = MP4(path)
        tags["covr"] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_PNG)]
        tags.save()
    else:
        tags = ID3(path)
        tags.delall("APIC")
        tags.add(APIC(encoding=0, mime="image/png", type=0, desc="", data=cover))
        tags.save(path, v1=1, v2_version=tags.version[1])
    if sync:
        synced(path)
