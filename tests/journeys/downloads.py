"""Downloads journey: after the log-in, a track and a whole release are downloaded from the
Available list with the simple naming (label and release folders, the store's file name) and
then with an advanced naming of the user's; the files lie where the naming says and hold the
store's bytes, and the DOWNLOADS badges equal the rows after each download. After a restart the
Downloaded rows are there before the row is clicked, and every one downloaded here still knows
its file, also once the store's Downloaded list has been read again. A transfer killed with
SIGKILL leaves no ".part" behind after the next start, and the track bought again is saved under
its plain name.

Popup menus are not in the accessibility tree: the table menu's "Download", after the six
entries every item list's menu begins with, is chosen with the arrow keys. The download tables' cells draw themselves and have no names: rows
are clicked by position, and which downloads were fetched is read from the store's record."""

import os
import re
import sqlite3
import urllib.request

import journey

# The account's Available list at the start: downloads 800001-800004 are the four tracks of
# release 300001, 800005 is the first track of release 300002.
ADVANCED_FOLDER = "{release_genre}/{release_catalogid}"
ADVANCED_FILE = "{track_id} {track_name}"


class Downloads(journey.JourneyCase):
    store_options = ["--tracks", "60"]
    user_defaults = {"trackmoorUsername": "dj", "downloadLocation": "~/Store",
                     "downloadNotifications": False, "createiTunesPlaylist": False,
                     "maxConcurrentDownloads": 2}

    # --- the store's side ---

    def get(self, path):
        with urllib.request.urlopen(self.store.url + path) as answer:
            return answer.read(), answer.headers

    def release_of(self, track):
        """Facts of the track's release as the store gives them."""
        for release in self.store.catalogue()["releases"] + list(range(300006, 300012)):
            body = self.get(f"/catalog/releases/detail/id/{release}?format=xml")[0].decode()
            if f'<track id="{track}"' not in body:
                continue
            tail = body.split(f'<track id="{track}"', 1)[1]
            return {
                "release": re.search(r'<release id="\d+"[^>]*><name>([^<]*)</name>', body)[1],
                "label": re.search(r'<label id="\d+"><name>([^<]*)</name>', body)[1],
                "genre": re.search(r'<genre id="\d+"><name>([^<]*)</name>', body)[1],
                "catalog": re.search(r"<catalogNumber>([^<]*)</catalogNumber>", body)[1],
                "name": re.search(r"<name>([^<]*)</name>", tail)[1],
            }
        raise AssertionError(f"no release holds track {track}")

    def fetched(self):
        """The download identifiers whose files the program asked for since the last clear."""
        return [int(r["path"].rsplit("/", 1)[1]) for r in self.store.requests("/downloads/file/")]

    def store_file(self, download):
        """The file's bytes and the name the store suggests for it."""
        body, headers = self.get(f"/downloads/file/{download}?token=journey")
        return body, re.search(r'filename="([^"]*)"', headers["Content-Disposition"])[1]

    # --- the program's side ---

    @property
    def base(self):
        return os.path.join(self.session.home, "Store")

    def files(self, suffix=""):
        found = []
        for folder, _, names in os.walk(self.base):
            found += [os.path.join(folder, n) for n in names if n.endswith(suffix)]
        return sorted(found)

    def database(self):
        return os.path.join(self.session.application_support, "Zarvel.zarveldoc")

    def recorded_files(self):
        """The local store's Downloaded records: identifier -> the file's path."""
        with sqlite3.connect(self.database()) as db:
            return dict(db.execute("SELECT identifier, localFile FROM Downloaded"))

    LIST_PATHS = {"Available": "/en-US/xml/user/downloads/available",
                  "Downloaded": "/en-US/xml/user/downloads/downloaded"}

    def source_row(self, row):
        """The DOWNLOADS row of that name (the list's table is looked up once per run)."""
        app = self.app
        if getattr(self, "_source_list", (None, None))[1] != app.process.pid:
            self._source_list = (app.find(name="DOWNLOADS", role="table cell").parent,
                                 app.process.pid)
        return app.find(name=row, role="table cell", within=self._source_list[0],
                        where=lambda w: w.extents[0] > 12)

    def badge(self, row):
        return int(self.source_row(row).description or 0)

    def show_list(self, row, title):
        """Clicks the source-list row unless it is selected (a click reads its list from the
        store again), and answers the list's rows as its status line counts them once the row's badge shows the same."""
        app = self.app
        if "selected" not in self.source_row(row).states():
            self.store.clear_requests()
            app.click(self.source_row(row))
            app.wait_until(lambda: self.store.requests(self.LIST_PATHS[row]),
                           message=f"the {row} list read")
        # An empty list says nothing.
        rows = lambda: sum(int(w.name.split()[0]) for w in app.find_all(
            role="label", where=lambda w: re.fullmatch(rf"\d+ {title}s?", w.name)))
        app.wait_until(lambda: self.badge(row) == rows(),
                       message=f"the {row} badge equal to its rows")
        return rows()

    def assert_badges_equal_rows(self):
        for row, title in (("Available", "Available Download"),
                           ("Downloaded", "Downloaded Track")):
            self.show_list(row, title)

    def table_row(self, index):
        """The middle of the Available table's row (0 first): its cells have no names."""
        header = self.app.find(name="Track Name / Mix Name", role="table column header")
        x, y, width, height = header.extents
        return x + width // 2, y + height + 34 * index + 17

    def download_rows(self, first, last):
        """Selects the rows first...last of the Available table and chooses Download from the
        menu of the selection."""
        app = self.app
        app.click(self.table_row(first))
        if last > first:
            app.key(*["shift+Down"] * (last - first))
        # A little aside: a pointer moved to where it is already waits for a move that never
        # comes.
        x, y = self.table_row(last)
        app.right_click((x + 20, y))
        # Download follows the six entries of every item list (Add to Crate a submenu).
        app.key(*["Down"] * 7, "Return")

    def download_and_check(self, first, last, downloads, path_of):
        """Downloads those rows, waits for their files and checks the store's record, the
        paths the naming gives and the bytes."""
        self.store.clear_requests()
        before = set(self.files(".mp3"))
        self.download_rows(first, last)
        self.app.wait_until(lambda: len(set(self.files(".mp3")) - before) == len(downloads)
                            and not self.files(".part"), message="the files", timeout=60)
        self.assertEqual(sorted(self.fetched()), sorted(downloads))
        for download, track in downloads.items():
            body, suggested = self.store_file(download)
            path = os.path.join(self.base, path_of(track, self.release_of(track), suggested))
            self.assertIn(path, self.files(".mp3"))
            self.assertEqual(self.app.read_file(path), body, path)
        self.assert_badges_equal_rows()

    def log_in(self):
        app = self.app
        app.click(app.find(name="Available", role="table cell"))
        prompt = app.find(name="Log In", role="push button", timeout=30)
        app.click(app.find(role="password text"))
        app.type_text("secret")
        app.click(prompt)

    def defaults_with(self, **values):
        defaults = self.session.read_defaults()
        defaults.update(values)
        self.session.write_defaults(defaults)

    def test_naming_restart_and_kill(self):
        app = self.app
        store = self.store
        self.log_in()
        self.assertEqual(self.show_list("Available", "Available Download"), 5)

        # Simple naming: "label/release/" and the store's file name.
        simple = lambda track, facts, suggested: os.path.join(facts["label"], facts["release"],
                                                              suggested)
        self.download_and_check(4, 4, {800005: 1000005}, simple)
        self.show_list("Available", "Available Download")
        self.download_and_check(0, 3, {800001 + i: 1000001 + i for i in range(4)}, simple)
        self.screenshot("downloaded-simple")

        # Advanced naming of the user's: a track, then a release of four tracks, each bought
        # alone so that its rows are the whole list.
        tracks = [1000012, 1000008, 1000009, 1000010, 1000011]
        buy = lambda bought: store.control("POST", "/__control/purchase",
                                           {"trackIds": bought})["downloadIds"]
        ids = buy(tracks[:1])
        app.quit()
        self.defaults_with(downloadUseAdvancedNaming=True,
                           downloadAdvancedFolderPathTemplate=ADVANCED_FOLDER,
                           downloadAdvancedFileNameTemplate=ADVANCED_FILE)
        app.start()
        advanced = lambda track, facts, suggested: os.path.join(
            facts["genre"], facts["catalog"], f"{track} {facts['name']}.mp3")
        self.assertEqual(self.show_list("Available", "Available Download"), 1)
        self.download_and_check(0, 0, {ids[0]: tracks[0]}, advanced)
        ids += buy(tracks[1:])
        self.assertEqual(self.show_list("Available", "Available Download"), 4)
        self.download_and_check(0, 3, dict(zip(ids[1:], tracks[1:])), advanced)
        self.screenshot("downloaded-advanced")

        # After a restart the Downloaded rows are back before their row is clicked, and each
        # downloaded here knows its file; reading the store's list again keeps them.
        mine = set(ids) | set(range(800001, 800006))
        rows = len(self.recorded_files())
        app.restart()
        app.wait_until(lambda: self.badge("Downloaded") == rows,
                       message="the Downloaded badge at start")
        for _ in range(2):
            recorded = self.recorded_files()
            for download in mine:
                self.assertTrue(recorded.get(download), f"download {download} has no file")
                self.assertTrue(os.path.isfile(recorded[download]), recorded[download])
            self.assert_badges_equal_rows()
        self.screenshot("downloaded-after-restart")

        # A transfer killed: its ".part" goes at the next start, and the track bought again
        # gets its plain name.
        killed = store.control("POST", "/__control/purchase",
                               {"trackIds": [1000013], "fileSize": 4_000_000})["downloadIds"][0]
        store.control("POST", "/__control/switch", {"path": f"/downloads/file/{killed}",
                                                    "slowChunk": 65536, "slowPause": 0.25})
        self.assertEqual(self.show_list("Available", "Available Download"), 1)
        self.download_rows(0, 0)
        app.wait_until(lambda: any(os.path.getsize(p) for p in self.files(".part")),
                       message="a transfer under way")
        part = self.files(".part")
        app.kill()
        store.control("POST", "/__control/switches/clear")
        again = store.control("POST", "/__control/purchase",
                              {"trackIds": [1000013], "fileSize": 4_000_000})["downloadIds"][0]
        app.start()
        app.wait_until(lambda: not self.files(".part"), message=f"{part} removed")
        # Where the row is selected at start, its list is read without a click: wait for that
        # read (before it, the empty list also has a badge equal to its rows).
        if "selected" in self.source_row("Available").states():
            app.wait_until(lambda: self.badge("Available") == 1,
                           message="the Available list read at start")
        self.assertEqual(self.show_list("Available", "Available Download"), 1)
        self.download_and_check(0, 0, {again: 1000013}, advanced)
        self.assertEqual(self.files(".part"), [])
        app.quit()


if __name__ == "__main__":
    journey.main()
