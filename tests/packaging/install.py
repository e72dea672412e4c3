"""The installed program on a desktop: `cmake --install` into a scratch prefix, the desktop entry
and the metainfo validated as the desktop's tools read them, the entry and the crate MIME type
registered in that prefix's data folder (an XDG data home, as ~/.local/share is), and the
desktop's own opener (xdg-open, as GNOME runs it) handing a store link and a crate file to the
installed program that runs. Beside it, the system's own programs for MP3, MPEG-4 audio and mail
files: they stay the defaults for those files while Zarvel is installed, Zarvel opens such a file
once the user chooses it, and ./scripts/uninstall takes away every file the install put there
and leaves the defaults as they were."""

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
SCRIPTS = os.path.join(journey.SOURCE_DIR, "scripts")
SCHEME = "x-scheme-handler/x-com-quillfen-zarvel"
CRATE_TYPE = "application/x-zarvel-crate"
# The user's own programs' types, each with the system program that opens it.
OTHERS_TYPES = {"audio/mpeg": "player", "audio/mp4": "player", "message/rfc822": "mail"}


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
        # The system's data folder, with a music player and a mail reader of the desktop's own.
        self.system = os.path.join(self.session.folder, "system")
        shutil.rmtree(self.system, ignore_errors=True)
        applications = os.path.join(self.system, "applications")
        os.makedirs(applications)
        for name, types in (("player", ("audio/mpeg", "audio/mp4")), ("mail", ("message/rfc822",))):
            with open(os.path.join(applications, f"org.example.{name}.desktop"), "w") as f:
                f.write(f"[Desktop Entry]\nType=Application\nName={name}\nExec=/bin/true %U\n"
                        f"MimeType={';'.join(types)};\n")
        run(["update-desktop-database", applications])
        # The desktop's choices are read from a configuration folder of their own, which no step
        # of the test writes: what the install does to them is all that changes them.
        self.desktop_config = os.path.join(self.session.folder, "desktop-config")
        shutil.rmtree(self.desktop_config, ignore_errors=True)
        os.makedirs(self.desktop_config)

    def installed(self, *path):
        return os.path.join(self.prefix, *path)

    def desktop(self, base=None):
        """The environment of the desktop's opener, as a GNOME session runs it with the prefix's
        data folder as its data home."""
        env = dict(base or os.environ)
        env.update({"XDG_DATA_HOME": self.share,
                    "XDG_DATA_DIRS": self.system + os.pathsep + "/usr/share",
                    "XDG_CURRENT_DESKTOP": "GNOME"})
        return env

    def defaults(self):
        """What opens each type, as xdg-mime and as GIO (xdg-open's own look-up) answer."""
        env = self.desktop()
        env.update({"XDG_CONFIG_HOME": self.desktop_config, "XDG_CONFIG_DIRS": self.desktop_config})
        found = {}
        for kind in [SCHEME, CRATE_TYPE, *OTHERS_TYPES]:
            by_xdg = run(["xdg-mime", "query", "default", kind], env=env).strip()
            first = run(["gio", "mime", kind], env=env).splitlines()[0]
            by_gio = first.split(": ", 1)[1] if first.startswith("Default application") else ""
            found[kind] = (by_xdg, by_gio)
        return found

    def test_installed_program_takes_store_links_and_crate_files_from_the_desktop(self):
        before = self.defaults()
        for kind, program in OTHERS_TYPES.items():
            self.assertEqual(before[kind], (f"org.example.{program}.desktop",) * 2, kind)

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
        # The install's own list names every file it put into the prefix.
        with open(self.installed("lib", "zarvel", "install-manifest.txt")) as f:
            listed = set(f.read().split())
        self.assertEqual(listed, self.files_in_prefix())

        run(["desktop-file-validate", entry])
        # Clean as Debian 12's AppStream tools read it: not even a pedantic remark.
        report = run(["appstreamcli", "validate", "--pedantic", "--no-net", "--explain", metainfo])
        self.assertEqual(report.strip().splitlines(), ["✔ Validation was successful."])

        # Registered in the prefix's data folder, as ./scripts/install does.
        run([os.path.join(SCRIPTS, "desktop-caches"), self.prefix])

        # Zarvel opens its own links and files; the desktop's programs keep theirs.
        after = self.defaults()
        self.assertEqual(after[SCHEME], (ENTRY, ENTRY))
        self.assertEqual(after[CRATE_TYPE], (ENTRY, ENTRY))
        for kind in OTHERS_TYPES:
            self.assertEqual(after[kind], before[kind], kind)

        journey.EXECUTABLE = program
        app = self.app
        app.start()
        store = self.store
        release = store.catalogue()["firstRelease"]
        track = store.catalogue()["releaseTracks"][0]
        store.clear_requests()

        # The desktop's opener, as a GNOME session runs it with this data home.
        opener = self.desktop(app.environment())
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
                         CRATE_TYPE)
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

        # A user who chooses Zarvel for MP3 files (Open With, "use as default") has them opened
        # by the running program: the artwork tagger shows with the file.
        song = os.path.join(self.session.folder, "Chosen Tune.mp3")
        run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=1", "-c:a", "libmp3lame", "-metadata",
             "title=Chosen Tune", song])
        run(["gio", "mime", "audio/mpeg", ENTRY], env=opener)
        run(["xdg-open", song], env=opener)
        app.wait_until(lambda: app.exists(name="Track: Chosen Tune", role="label"),
                       message="the artwork tagger showing the opened file")
        # One program ran: the opener's launches handed over and ended.
        self.assertTrue(app.running)

        app.quit()
        self.assertNotIn("WebEnginePage still not deleted", app.log())

        # Uninstalled: nothing of it left in the prefix, and the desktop's choices as they were.
        run([os.path.join(SCRIPTS, "uninstall"), self.prefix])
        self.assertEqual(self.files_in_prefix(), set())
        self.assertEqual(os.listdir(self.prefix), [])
        gone = self.defaults()
        self.assertEqual(gone[SCHEME], ("", ""))
        for kind in OTHERS_TYPES:
            self.assertEqual(gone[kind], before[kind], kind)

    def files_in_prefix(self):
        """Every file and link below the prefix, relative to it."""
        found = set()
        for folder, _, files in os.walk(self.prefix):
            found.update(os.path.relpath(os.path.join(folder, f), self.prefix) for f in files)
        return found


if __name__ == "__main__":
    journey.main()
