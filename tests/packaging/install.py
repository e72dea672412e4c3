"""The installed program on a desktop: `cmake --install` into a scratch prefix, the desktop entry
and the metainfo validated as the desktop's tools read them, the entry and the crate MIME type
registered in that prefix's data folder (an XDG data home, as ~/.local/share is), and the
desktop's own opener (xdg-open, as GNOME runs it) handing a store link and a crate file to the
installed program that runs."""

import json
import os
import shutil
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "journeys"))
import journey  # noqa: E402

CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CRATE_FILES = os.path.join(journey.SOURCE_DIR, "tests", "app", "crates", "crate_files.py")
ENTRY = "com.quillfen.zarvel.desktop"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def run(arguments, **kwargs):
    result = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(arguments)} failed ({result.returncode}):\n"
                             + result.stdout.decode(errors="replace"))
    return result.stdout.decode(errors="replace")


class Install(journey.JourneyCase):
    start_app = False
    # The first run's welcome page: web pages the quit must let go of first.
    user_defaults = {"hasSeenWelcome": False}
    environment = journey.WEB_PAGES_ENVIRONMENT

    def setUp(self):
        super().setUp()
        self.prefix = os.path.join(self.session.folder, "prefix")
        shutil.rmtree(self.prefix, ignore_errors=True)
        self.share = os.path.join(self.prefix, "share")

    def installed(self, *path):
        return os.path.join(self.prefix, *path)

    def test_installed_program_takes_store_links_and_crate_files_from_the_desktop(self):
        run([CMAKE, "--install", journey.BUILD_DIR, "--prefix", self.prefix])

        # What was installed, where the desktop looks.
        program = self.installed("bin", "zarvel")
        self.assertTrue(os.path.islink(program))
        self.assertEqual(os.path.realpath(program),
                         self.installed("lib", "zarvel", "bin", "zarvel"))
        for module in ("libzvweb.so", "libzvtagfiles.so", "libzvgstmovie.so", "libzvcookies.so",
                       "libTrackmoor.so"):
            self.assertTrue(os.path.exists(self.installed("lib", "zarvel", "lib", module)), module)
        entry = self.installed("share", "applications", ENTRY)
        metainfo = self.installed("share", "metainfo", "com.quillfen.zarvel.metainfo.xml")
        self.assertTrue(os.path.exists(self.installed("share", "mime", "packages",
                                                      "com.quillfen.zarvel.xml")))
        self.assertTrue(os.path.exists(self.installed("share", "icons", "hicolor", "scalable",
                                                      "apps", "com.quillfen.zarvel.svg")))
        for size in ICON_SIZES:
            png = self.installed("share", "icons", "hicolor", f"{size}x{size}", "apps",
                                 "com.quillfen.zarvel.png")
            with open(png, "rb") as f:
                header = f.read(24)
            self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n", png)
            self.assertEqual(int.from_bytes(header[16:20], "big"), size, png)
        with open(entry) as f:
            self.assertIn(f"Exec={program} %U", f.read())

        run(["desktop-file-validate", entry])
        run(["appstreamcli", "validate", "--no-net", "--explain", metainfo])

        # Registered in the prefix's data folder, as ./scripts/install does.
        run(["update-desktop-database", os.path.join(self.share, "applications")])
        run(["update-mime-database", os.path.join(self.share, "mime")])

        journey.EXECUTABLE = program
        app = self.app
        app.start()
        store = self.store
        release = store.catalogue()["firstRelease"]
        track = store.catalogue()["releaseTracks"][0]
        store.clear_requests()

        # The desktop's opener, as a GNOME session runs it with this data home.
        opener = app.environment()
        opener.update({"XDG_DATA_HOME": self.share, "XDG_DATA_DIRS": "/usr/share",
                       "XDG_CURRENT_DESKTOP": "GNOME"})
        self.assertEqual(run(["xdg-mime", "query", "default",
                              "x-scheme-handler/x-com-quillfen-zarvel"], env=opener).strip(),
                         ENTRY)

        run(["xdg-open", f"x-com-quillfen-zarvel://release/{release}"], env=opener)
        app.wait_until(lambda: store.requests(f"/catalog/releases/detail/id/{release}"),
                       message="the running program asking the store for the release")

        crate = os.path.join(self.session.folder, "Friday Set.crate")
        contents = {"name": "Friday Set", "version": "1.0",
                "items": [{"kind": "track", "id": track, "name": "first track",
                           "format": "mp3"}]}
        subprocess.run(["/usr/bin/python3", CRATE_FILES, "write", crate],
                       input=json.dumps(contents).encode(), check=True)
        self.assertEqual(run(["xdg-mime", "query", "filetype", crate], env=opener).strip(),
                         "application/x-zarvel-crate")
        run(["xdg-open", crate], env=opener)
        store_file = os.path.join(self.session.application_support, "Zarvel.zarveldoc")

        def imported():
            with sqlite3.connect(f"file:{store_file}?mode=ro", uri=True) as db:
                return db.execute("SELECT count(*) FROM VirtualCrate WHERE name = ?",
                                  ("Friday Set",)).fetchone()[0] == 1
        app.wait_until(imported, message="the crate imported into the running program's store")
        # The crate is made first; its items are then asked for, one request each.
        app.wait_until(lambda: store.requests("/catalog/tracks"),
                       message="the import asking the store for the crate's track")
        # One program ran: the opener's launches handed over and ended.
        self.assertTrue(app.running)

        app.quit()
        self.assertNotIn("WebEnginePage still not deleted", app.log())


if __name__ == "__main__":
    journey.main()
