"""Tagger journey: MP3 files opened with the program land in the artwork tagger; a click on a
candidate in the results grid writes its cover into the file, or into every loaded file of the
album; the audio (ffmpeg's checksum of the audio stream) and the other tags (mutagen) never
change; Undo gives each file back byte for byte; a read-only file is left as it is; quitting
while an album is being written finishes the writes first."""

import os
import re
import shutil
import stat
import subprocess
import urllib.request

import journey
from mutagen.id3 import ID3, TRCK


def audio_checksum(path):
    """ffmpeg's MD5 of the audio stream as it stands in the file (no decoding)."""
    out = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-map", "0:a", "-c", "copy",
                          "-f", "md5", "-"], check=True, capture_output=True, text=True).stdout
    return out.strip()


def other_tags(path):
    """Every ID3 frame but the pictures, as mutagen reads them."""
    return sorted((key, str(frame)) for key, frame in ID3(path).items()
                  if not key.startswith("APIC"))


def pictures(path):
    return [frame.data for key, frame in ID3(path).items() if key.startswith("APIC")]


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def make_mp3(path, title, artist, album, seconds=2, track=None):
    arguments = ["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                 f"sine=frequency=440:duration={seconds}", "-c:a", "libmp3lame", "-b:a", "192k",
                 "-metadata", f"title={title}", "-metadata", f"artist={artist}",
                 "-metadata", f"album_artist={artist}", "-metadata", f"album={album}",
                 "-metadata", "comment=kept as it is", "-id3v2_version", "3", path]
    if track is not None:
        arguments[-1:-1] = ["-metadata", f"track={track}"]
    subprocess.run(arguments, check=True)
    return path


class Tagger(journey.JourneyCase):
    store_options = ["--tracks", "60"]
    start_app = False

    def setUp(self):
        super().setUp()
        artwork = self.store.catalogue()["artwork"]
        # An album the artwork services know, so that each finds candidates.
        self.album, self.artist = artwork["release"], artwork["releaseArtist"]
        # Another release, for a file of an album of its own.
        second = self.store.catalogue()["releases"][1]
        with urllib.request.urlopen(
                f"{self.store.url}/catalog/releases/detail/id/{second}?format=xml") as answer:
            self.other_album = re.search(r"<name>([^<]*)</name>", answer.read().decode()).group(1)
        self.folder = os.path.join(self.session.folder, "music")
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)

    # --- the screen ---

    def start_with(self, paths):
        """Opens the files with the program: its tagger shows them, the first one selected."""
        app = self.app
        app.start([*paths])
        app.find(name="Settings", role="push button")
        return app

    def candidates(self):
        """The results grid's items once the candidates' covers have been fetched."""
        app = self.app
        items = app.wait_until(lambda: app.find_all(role="list item"),
                               message="candidates in the results grid")
        app.wait_until(lambda: len(self.store.requests("/artwork/covers/"))
                       + len(self.store.requests("/items/imageCatalog/")) >= len(items),
                       message="the candidates' covers fetched")
        return app.find_all(role="list item")

    def choose(self, index=0):
        """Clicks a candidate in the grid, inside its image frame (the item's middle)."""
        self.app.click(self.candidates()[index])

    def toolbar_control(self, min_width, max_width):
        """One of the two segmented controls in the tagger's bar (a row 20 pixels high under the
        menu bar): a panel whose segments are its buttons."""
        return self.app.find(name="", role="panel", where=lambda w: (
            60 <= w.extents[1] <= 100 and w.extents[3] <= 24
            and min_width <= w.extents[2] <= max_width)).extents

    def content_control(self, segment):
        """The Add Files | Clear | Undo control: a click at the middle of a segment, found from
        the control's extents and the segments' shares of its width."""
        x, y, width, height = self.toolbar_control(150, 200)
        shares = (69, 47, 48)  # "Add Files", "Clear", "Undo"
        left = x + width * sum(shares[:segment]) / sum(shares)
        self.app.click_at(int(left + width * shares[segment] / sum(shares) / 2), y + height // 2)

    def forward(self):
        """The navigation control's forward half: the next file."""
        x, y, width, height = self.toolbar_control(40, 60)
        self.app.click_at(x + width * 3 // 4, y + height // 2)

    def wait_for_cover(self, paths, present=True):
        self.app.wait_until(lambda: all(bool(pictures(p)) == present for p in paths),
                            message="the covers " + ("written" if present else "removed"))

    # --- the journeys ---

    def test_cover_into_a_file_and_into_an_album_and_undo_gives_the_bytes_back(self):
        single = make_mp3(os.path.join(self.folder, "single.mp3"), "Lone Tune", self.artist,
                          self.other_album)
        album = [make_mp3(os.path.join(self.folder, f"album{n}.mp3"), f"Part {n}", self.artist,
                          self.album, track=n) for n in (1, 2, 3)]
        before = {p: (file_bytes(p), audio_checksum(p), other_tags(p)) for p in [single, *album]}
        app = self.start_with([single, *album])
        app.find(name="Track: Lone Tune", role="label")

        self.choose()
        self.wait_for_cover([single])
        self.assertEqual(audio_checksum(single), before[single][1])
        self.assertEqual(other_tags(single), before[single][2])
        for path in album:
            self.assertEqual(file_bytes(path), before[path][0], "another album is not written")
        self.screenshot("single-written")

        # The next file is of the album: its cover goes into all three.
        self.forward()
        app.find(name="Track: Part 1", role="label")
        self.choose()
        self.wait_for_cover(album)
        self.assertEqual(len({pictures(p)[0] for p in album}), 1, "the same cover in each")
        for path in album:
            self.assertEqual(audio_checksum(path), before[path][1], os.path.basename(path))
            self.assertEqual(other_tags(path), before[path][2], os.path.basename(path))
        self.screenshot("album-written")

        # Undo: the album's three files at once, then the single; each as it was.
        self.content_control(2)
        app.wait_until(lambda: all(file_bytes(p) == before[p][0] for p in album),
                       message="the album's files given back byte for byte")
        self.assertTrue(pictures(single))
        self.content_control(2)
        app.wait_until(lambda: file_bytes(single) == before[single][0],
                       message="the single given back byte for byte")
        app.quit()

    def test_a_read_only_file_is_left_untouched(self):
        path = make_mp3(os.path.join(self.folder, "kept.mp3"), "Kept", self.artist, self.album)
        os.chmod(path, 0o444)
        before = os.stat(path)
        content = file_bytes(path)
        app = self.start_with([path])
        self.choose()
        # The write's end: its error in the bottom bar, or (wrongly) a file written anew.
        app.wait_until(lambda: app.exists(name_contains="kept.mp3", role="label")
                       or os.stat(path).st_ino != before.st_ino
                       or file_bytes(path) != content, message="the write tried")
        after = os.stat(path)
        self.assertEqual((after.st_ino, after.st_mtime_ns, stat.S_IMODE(after.st_mode)),
                         (before.st_ino, before.st_mtime_ns, 0o444))
        self.assertEqual(file_bytes(path), content)
        self.assertEqual(os.listdir(self.folder), ["kept.mp3"], "nothing left beside it")
        self.assertTrue(app.exists(name_contains="kept.mp3", role="label"), "the error is shown")
        app.quit()

    def test_quitting_during_an_album_write_finishes_it(self):
        # Twelve long files, so that the writes are still under way when the user quits.
        first = make_mp3(os.path.join(self.folder, "side01.mp3"), "Side", self.artist,
                         self.album, seconds=150, track=1)
        album = [first]
        for n in range(2, 13):
            path = os.path.join(self.folder, f"side{n:02}.mp3")
            shutil.copyfile(first, path)
            tags = ID3(path)
            tags.add(TRCK(encoding=3, text=str(n)))
            tags.save(path, v2_version=3)
            album.append(path)
        checksums = {p: audio_checksum(p) for p in album}
        app = self.start_with(album)
        self.choose()
        app.quit()
        for path in album:
            self.assertTrue(pictures(path), os.path.basename(path) + " has the new cover")
            self.assertEqual(audio_checksum(path), checksums[path], os.path.basename(path))
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(os.path.basename(p)
                                                                 for p in album))


if __name__ == "__main__":
    journey.main()
