"""Cover images (PNG, drawn here) and audio: the preview MP3, made once with ffmpeg and kept in
the cache folder, and the purchased files: an ID3 tag of their own followed by MP3 frames made
here (so that listing purchases, which names file sizes, never waits for ffmpeg)."""

import functools
import os
import re
import shutil
import struct
import subprocess
import tempfile
import threading
import zlib

import forms
from http_types import Answer

PREVIEW_SECONDS = 5
SHORT_PREVIEW_SECONDS = 0.5
PURCHASED_SECONDS = 8
_IMAGE_NAME = re.compile(r"^(\d+)(_s)?\.png$")


# Images
def _png(width, height, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


@functools.lru_cache(maxsize=256)
def cover_png(number, size):
    """A size x size cover: a symmetric 10 x 10 pattern of two colours taken from the number."""
    seed = (number * 2654435761) & 0xFFFFFFFF
    hue = [(seed >> s) & 0xFF for s in (0, 8, 16)]
    front = bytes(64 + c // 2 for c in hue)
    back = bytes(255 - c // 3 for c in reversed(hue))
    tile = max(1, size // 10)
    rows = []
    for ty in range(10):
        cells = []
        for tx in range(10):
            bit = (ty * 5 + min(tx, 9 - tx)) % 24
            cells.append((front if (seed >> bit) & 1 else back) * tile)
        row = b"".join(cells)
        row += row[-3:] * (size - 10 * tile)
        rows.extend([row] * tile)
    rows.extend([rows[-1]] * (size - len(rows)))
    return _png(size, size, rows)


def image(request, state):
    """GET /items/imageCatalog/F1/.../F6/NNNNNNN.png (or NNNNNNN_s.png): the cover, when the six
    folders are the ones the file name gives."""
    parts = request.path.split("/")[3:]
    if len(parts) != 7:
        return Answer(404, b"not found", "text/plain")
    match = _IMAGE_NAME.match(parts[6])
    if not match or parts[:6] != forms.media_folders(parts[6]):
        return Answer(404, b"not found", "text/plain")
    size = forms.SMALL_HEIGHT if match.group(2) else forms.LARGE_HEIGHT
    return Answer(200, cover_png(int(match.group(1)), size), "image/png",
                  [("Cache-Control", "max-age=86400")])


# Audio
def _silent_mp3(seconds):
    """MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz, mono, with empty side information."""
    frame = b"\xff\xfb\x90\xc0" + bytes(417 - 4)
    return frame * int(seconds * 44100 / 1152)


class Audio:
    def __init__(self, cache_dir):
        self.cache_dir = cache_dir
        self._lock = threading.Lock()
        self._previews = {}

    def preview(self, short=False):
        """The preview MP3: a few seconds of a falling three-tone phrase (half a second of it
        when short)."""
        seconds = SHORT_PREVIEW_SECONDS if short else PREVIEW_SECONDS
        with self._lock:
            if seconds not in self._previews:
                name = "preview-short-v1.mp3" if short else "preview-v1.mp3"
                self._previews[seconds] = self._load_or_make(name, seconds)
            return self._previews[seconds]

    def _load_or_make(self, name, seconds):
        path = os.path.join(self.cache_dir, name)
        try:
            with open(path, "rb") as f:
                return f.read()
        except OSError:
            pass
        data = self._ffmpeg(seconds)
        if data is None:
            return _silent_mp3(seconds)
        try:
            os.makedirs(self.cache_dir, exist_ok=True)
            fd, temporary = tempfile.mkstemp(dir=self.cache_dir, suffix=".part")
            with os.fdopen(fd, "wb") as f:
                f.write(data)
            os.replace(temporary, path)
        except OSError:
            pass
        return data

    def _ffmpeg(self, seconds):
        program = shutil.which("ffmpeg")
        if program is None:
            return None
        expression = "0.4*sin(2*PI*t*(440+220*floor(mod(t*2,3))))*(1-mod(t*2,1)/2)"
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "preview.mp3")
            try:
                subprocess.run([program, "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi",
                                "-i", "aevalsrc='%s':s=44100:d=%g" % (expression, seconds),
                                "-ac", "1", "-b:a", "64k", "-id3v2_version", "0", "-f", "mp3",
                                out],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=60, check=True)
                with open(out, "rb") as f:
                    return f.read()
            except (OSError, subprocess.SubprocessError):
                return None

    @staticmethod
    def purchased_audio():
        return _PURCHASED_AUDIO

    def purchased_file(self, track):
        """The bought file of a track: an ID3v2.4 tag, then the audio."""
        return id3_tag(track) + _PURCHASED_AUDIO


_PURCHASED_AUDIO = _silent_mp3(PURCHASED_SECONDS)


_silence = b""


def padded_to(body, size):
    """body followed by silent frames, cut to exactly size bytes. The silence is made once
    and copied once per answer, so a large file costs the store little time (benchmarks
    measure the client, not the store)."""
    global _silence
    need = size - len(body)
    if need <= 0:
        return body[:size]
    silence = _silence
    if len(silence) < need:
        frames = _silent_mp3(1)
        silence = frames * (need // len(frames) + 1)
        _silence = silence
    return b"".join((body, memoryview(silence)[:need]))


def _syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3_tag(track):
    artists = ", ".join(p.name for p, role in track.performers if role == "Artist")
    texts = [("TIT2", "%s (%s)" % (track.title, track.mix)), ("TPE1", artists),
             ("TALB", track.release.name), ("TRCK", str(track.number)),
             ("TCON", track.release.genre.name), ("TPUB", track.release.label.name),
             ("TDRC", track.release.date[:4])]
    frames = b""
    for name, value in texts:
        data = b"\x03" + value.encode("utf-8")
        frames += name.encode("ascii") + _syncsafe(len(data)) + b"\x00\x00" + data
    return b"ID3\x04\x00\x00" + _syncsafe(len(frames)) + frames


def file_name(track):
    artists = ", ".join(p.name for p, role in track.performers if role == "Artist")
    return "%s - %s (%s).mp3" % (artists, track.title, track.mix)


def preview(request, state):
    """GET /previews/{id}.mp3"""
    name = request.path.rsplit("/", 1)[-1]
    if not name.endswith(".mp3") or not name[:-4].isdigit():
        return Answer(404, b"not found", "text/plain")
    if state.catalogue.tracks_by_id.get(int(name[:-4])) is None:
        return Answer(404, b"not found", "text/plain")
    return Answer(200, state.audio.preview(short=bool(request.rule.get("shortPreview"))),
                  "audio/mpeg", ranges=True)


ROUTES = [
    ("GET", "/items/imageCatalog/*", image),
    ("GET", "/previews/*", preview),
]
