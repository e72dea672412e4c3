#!/usr/bin/python3
"""Audio fixtures for the artwork tests, and an independent look at tagged files.

make FOLDER COVER_JPEG COVER_PNG
    Writes the test files into FOLDER with ffmpeg (short sines; tags and attached pictures
    where ffmpeg writes them) and mutagen (what ffmpeg cannot write).
inspect FILE...
    Prints a JSON object of one entry per file: for MP3 the ID3v2 version, whether an ID3v1 tag is present, every frame's raw
    bytes in order and the pictures as mutagen reads them; for MP4 every ilst item's raw bytes
    and the covers as mutagen reads them.
probe FILE...
    Prints a JSON object of one entry per file: the duration ffprobe reports, the number of
    audio frames it decoded and its complaints (all files side by side).
"""
import base64
import json
import os
import shutil
import struct
import subprocess
import sys

from mutagen.id3 import ID3, APIC, TIT2, TLEN, ID3NoHeaderError
from mutagen.mp4 import MP4, MP4Cover

FFMPEG = ["ffmpeg", "-nostdin", "-v", "error", "-y"]
SINE = ["-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=22050"]
TAGS = ["-metadata", "title=Night Drive", "-metadata", "artist=Kay Loren",
        "-metadata", "album=Harbour Lights", "-metadata", "composer=J. Marsh",
        "-metadata", "comment=first press"]


def run_all(commands):
    # ffmpeg's start-up dominates; the encodes run side by side.
    jobs = [subprocess.Popen(c) for c in commands]
    for job, command in zip(jobs, commands):
        if job.wait() != 0:
            sys.exit("failed: " + " ".join(command))


def mp3_with_pictures(path, version, jpeg, png, tlen):
    # Two attached pictures (JPEG first), written by ffmpeg's own ID3v2 writer.
    return (FFMPEG + SINE + ["-i", jpeg, "-i", png, "-map", "0:a", "-map", "1", "-map", "2",
                             "-c:a", "libmp3lame", "-b:a", "32k", "-c:v", "copy",
                             "-id3v2_version", str(version), "-write_id3v1", "0",
                             "-metadata", "TLEN=" + tlen] + TAGS + [path])


def make(folder, jpeg, png):
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)

    run_all([
        mp3_with_pictures(p("v23.mp3"), 3, jpeg, png, "183999"),
        mp3_with_pictures(p("v24.mp3"), 4, jpeg, png, "1000"),
        FFMPEG + SINE + ["-c:a", "libmp3lame", "-b:a", "32k", "-id3v2_version", "0",
                         "-write_id3v1", "0", "-write_xing", "0", p("notags.mp3")],
        FFMPEG + SINE + ["-c:a", "aac", "-b:a", "32k", "-metadata", "genre=Deep House",
                         "-metadata", "date=2009-05-04", "-metadata", "track=3/9"] + TAGS
        + [p("covers.m4a")],
        FFMPEG + SINE + ["-c:a", "aac", "-b:a", "32k", "-f", "mp4",
                         "-metadata", "album_artist=Various", "-metadata", "track=0"] + TAGS
        + [p("covers.mp4")],
        FFMPEG + SINE + ["-c:a", "aac", "-b:a", "32k", "-metadata", "artist=Solo Act",
                         "-metadata", "title=Alone", p("artistonly.m4a")],
    ])

    # A picture frame whose bytes are no image.
    shutil.copy(p("notags.mp3"), p("corrupt.mp3"))
    tags = ID3()
    tags.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=b"this is not an image"))
    tags.save(p("corrupt.mp3"), v2_version=4)

    # TLEN texts.
    for name, text in [("tlen999", "999"), ("tlen1000", "1000"), ("tlenword", "soon")]:
        shutil.copy(p("notags.mp3"), p(name + ".mp3"))
        tags = ID3()
        tags.add(TLEN(encoding=0, text=[text]))
        tags.save(p(name + ".mp3"), v2_version=3)

    with open(p("fake.mp3"), "w") as f:
        f.write("This is a text file with an audio name.\n")

    # An ID3v2.3 tag whose first frame has size zero (readers stop there), then an album.
    def frame23(name, text):
        body = b"\x00" + text
        return name + struct.pack(">I", len(body)) + b"\x00\x00" + body
    frames = b"TIT2" + b"\x00" * 6 + frame23(b"TALB", b"Hidden Album")
    frames += b"\x00" * 64
    size = bytes((len(frames) >> s) & 0x7f for s in (21, 14, 7, 0))
    with open(p("notags.mp3"), "rb") as audio, open(p("zeroframe.mp3"), "wb") as out:
        out.write(b"ID3\x03\x00\x00" + size + frames + audio.read())

    # An ID3v2 tag and no audio frame after it.
    open(p("tagonly.mp3"), "wb").close()
    tags = ID3()
    tags.add(TIT2(encoding=3, text=["Tag Only"]))
    tags.save(p("tagonly.mp3"), v2_version=4)

    # MP4: ffmpeg writes the texts, mutagen the covers and the items ffmpeg has no name for.
    m = MP4(p("covers.m4a"))
    m.tags["covr"] = [MP4Cover(open(jpeg, "rb").read(), MP4Cover.FORMAT_JPEG),
                      MP4Cover(open(png, "rb").read(), MP4Cover.FORMAT_PNG),
                      MP4Cover(open(jpeg, "rb").read(), MP4Cover.FORMAT_JPEG)]
    m.tags["----:com.example.zarvel:Mood"] = [b"late"]
    m.tags["tmpo"] = [124]
    m.save()

    m = MP4(p("covers.mp4"))
    m.tags["covr"] = [MP4Cover(open(png, "rb").read(), MP4Cover.FORMAT_PNG),
                      MP4Cover(open(jpeg, "rb").read(), MP4Cover.FORMAT_JPEG)]
    m.tags["trkn"] = [(0, 5)]
    m.save()


def atoms(data, start, end):
    out = []
    while start + 8 <= end:
        size, name = struct.unpack(">I4s", data[start:start + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[start + 8:start + 16])[0]
            header = 16
        elif size == 0:
            size = end - start
        out.append((name, start, size, header))
        start += size
    return out


def ilst_items(data):
    start, end = 0, len(data)
    for wanted in [b"moov", b"udta", b"meta", b"ilst"]:
        for name, s, size, header in atoms(data, start, end):
            if name == wanted:
                start = s + header + (4 if name == b"meta" else 0)
                end = s + size
                break
        else:
            return []
    return [data[s:s + size] for name, s, size, header in atoms(data, start, end)]


def id3_frames(data):
    if data[:3] != b"ID3":
        return None, []
    major, flags = data[3], data[5]
    size = 0
    for b in data[6:10]:
        size = (size << 7) | b
    frames, pos, end = [], 10, 10 + size
    while pos + 10 <= end and data[pos] != 0:
        raw = data[pos + 4:pos + 8]
        if major == 4:
            fsize = 0
            for b in raw:
                fsize = (fsize << 7) | b
        else:
            fsize = struct.unpack(">I", raw)[0]
        frames.append(data[pos:pos + 10 + fsize])
        pos += 10 + fsize
    return major, frames


def inspect_file(path):
    data = open(path, "rb").read()
    b64 = lambda b: base64.b64encode(b).decode()
    if path.endswith(".mp3"):
        major, frames = id3_frames(data)
        pictures = []
        try:
            tags = ID3(path)
            version = "%d.%d" % tags.version[:2]
            pictures = [{"mime": f.mime, "type": int(f.type), "desc": f.desc, "data": b64(f.data)}
                        for f in tags.getall("APIC")]
        except ID3NoHeaderError:
            version = None
        result = {"version": version, "id3v1": data[-128:-125] == b"TAG",
                  "frames": [{"id": f[:4].decode("latin-1"), "raw": b64(f)} for f in frames],
                  "pictures": pictures}
    else:
        tags = MP4(path).tags or {}
        covers = [{"format": int(c.imageformat), "data": b64(bytes(c))}
                  for c in tags.get("covr", [])]
        result = {"items": [{"id": i[4:8].decode("latin-1"), "raw": b64(i)}
                            for i in ilst_items(data)],
                  "covers": covers}
    return result


def probe(paths):
    # ffprobe decodes every audio frame (-count_frames); its complaints go to stderr.
    jobs = {path: subprocess.Popen(
        ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "a",
         "-show_entries", "format=duration:stream=nb_read_frames", "-of", "json", path],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE) for path in paths}
    result = {}
    for path, job in jobs.items():
        out, err = job.communicate()
        entry = {"ok": job.returncode == 0, "complaints": err.decode(errors="replace").strip()}
        if job.returncode == 0:
            info = json.loads(out)
            entry["duration"] = float(info["format"]["duration"])
            entry["frames"] = int(info["streams"][0]["nb_read_frames"])
        result[path] = entry
    print(json.dumps(result))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(*sys.argv[2:5])
    elif sys.argv[1] == "inspect":
        print(json.dumps({path: inspect_file(path) for path in sys.argv[2:]}))
    elif sys.argv[1] == "probe":
        probe(sys.argv[2:])
    else:
        sys.exit("unknown command")
