"""Desktop journey: what a user meets of the desktop the program runs on.

A Last.fm key typed in the preferences bringing an artist page's information in, a crate edit
undone and redone from the Edit menu (the store file read back each time), Find (Ctrl+F) opening
the Downloaded list's filter bar, Hide without a tray leaving the window where the desktop can
bring it back, and the of-interest check interval "Every hour" kept over a restart.
"""

import contextlib
import os
import shutil
import sqlite3
import subprocess
import time

import journey


def store_file(session):
    return os.path.join(session.application_support, "Zarvel.zarveldoc")


def crate_names(session):
    """The crates as the store file holds them, read beside the running program. The connection
    is closed at once (a failed read's traceback would keep it open), so that the program's is
    the last one when it quits."""
    with contextlib.closing(sqlite3.connect(f"file:{store_file(session)}?mode=ro",
                                            uri=True)) as db:
        return sorted(name for (name,) in db.execute("SELECT name FROM VirtualCrate"))


def choose(app, menu, item):
    """Opens a menu of the menu bar with a click and clicks its item."""
    app.click(app.find(name=menu, role="menu item"))
    app.click(app.find(name=item, role="menu item"))


def visible_main_windows(app):
    """The program's windows titled Zarvel that the X server shows (mapped), by xdotool."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid),
                            "--name", "^Zarvel$"], env=app.environment(),
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return found.stdout.split()


class Desktop(journey.JourneyCase):
    def test_a_last_fm_key_typed_in_the_preferences_brings_the_artist_information(self):
        app, store, session = self.app, self.store, self.session
        # A user's first start: no Last.fm key. The artist page comes from a store link.
        app.quit()
        defaults = session.read_defaults()
        del defaults["lastfmApiKey"]
        session.write_defaults(defaults)
        # The information section is a web page.
        app.extra_environment.update(journey.WEB_PAGES_ENVIRONMENT)
        performer = store.catalogue()["lastfm"]["withStorePicture"][0]
        app.start([f"x-com-quillfen-zarvel://artist/{performer}"])
        app.wait_until(lambda: store.requests(f"/en-US/xml/content/artist/detail/{performer}"),
                       message="the artist page asking the store")

        # The section bar's segments are buttons to assistive technology: Info is the last.
        note = "set a Last.fm API key in Preferences, General"
        app.click(app.find(name="Info", role="push button"))
        app.find(name_contains=note, role="label")
        self.assertFalse(app.exists(name_contains="Error", role="label"),
                         "no error flash in the bottom bar")
        self.assertFalse([r for r in store.requests("/lastfm/2.0")
                          if "artist.getinfo" in str(r)], "nothing asked of Last.fm")

        choose(app, "Zarvel", "Preferences...")
        preferences = app.window("General")
        app.focus_window("General")
        key = app.find(name="API key:", role="text", within=preferences)
        app.click(key)
        app.type_text(store.catalogue()["lastfm"]["apiKey"])
        app.key("Return")
        self.screenshot("preferences-general-last-fm-key", key.parent)
        app.wait_until(lambda: app.user_defaults().get("lastfmApiKey")
                       == store.catalogue()["lastfm"]["apiKey"], message="the key stored")
        app.wait_until(lambda: [r for r in store.requests("/lastfm/2.0")
                                if "artist.getinfo" in str(r)], message="Last.fm asked")
        app.wait_gone(name_contains=note, role="label")
        self.screenshot("artist-information-after-the-key")
        app.quit()

    def test_a_new_crate_undone_and_redone(self):
        app, session = self.app, self.session
        # The CRATES group opens with its arrow once the store is open.
        crates = app.find(name="CRATES", role="table cell", timeout=60)
        app.wait_until(lambda: "expandable" in crates.states(), message="the crates' rows")
        if not app.exists(name="My Crate 1", role="table cell"):
            x, y, _, height = crates.extents
            app.click_at(x - 6, y + height // 2)
        app.find(name="My Crate 1", role="table cell")
        app.wait_until(lambda: crate_names(session) == ["My Crate 1"], message="the default crate")

        app.key("ctrl+n")
        app.find(name="My Crate 2", role="table cell")
        app.wait_until(lambda: crate_names(session) == ["My Crate 1", "My Crate 2"],
                       message="the new crate in the store file")

        app.click(app.find(name="Edit", role="menu item"))
        undo = app.find(name="Undo", role="menu item")
        self.assertTrue(undo.has_state("enabled"))
        self.screenshot("edit-menu")
        app.click(undo)
        app.wait_until(lambda: crate_names(session) == ["My Crate 1"],
                       message="the crate gone from the store file")
        app.wait_gone(name="My Crate 2", role="table cell")

        choose(app, "Edit", "Redo")
        app.wait_until(lambda: crate_names(session) == ["My Crate 1", "My Crate 2"],
                       message="the crate back in the store file")
        app.find(name="My Crate 2", role="table cell")
        app.quit()
        # After a clean quit the library is one file: no log beside it, and a copy of the main
        # file alone (a user's backup) holds every crate.
        library = store_file(session)
        self.assertEqual([name for name in os.listdir(session.application_support)
                          if name.startswith("Zarvel.zarveldoc-")], [], "side files left")
        backup = os.path.join(session.folder, "backup")
        shutil.rmtree(backup, ignore_errors=True)
        os.makedirs(backup)
        shutil.copy(library, backup)
        with contextlib.closing(sqlite3.connect(os.path.join(backup, "Zarvel.zarveldoc"))) as db:
            self.assertEqual(sorted(name for (name,) in db.execute("SELECT name FROM VirtualCrate")),
                             ["My Crate 1", "My Crate 2"])
        self.assertEqual(crate_names(session), ["My Crate 1", "My Crate 2"])


    def test_ctrl_f_opens_the_downloaded_lists_filter(self):
        app, store = self.app, self.store
        # The account's lists without a log-in prompt on the way.
        store.control("POST", "/__control/account", {"requireSession": False})
        app.click(app.find(name="Downloaded", role="table cell", timeout=60))
        app.wait_until(lambda: store.requests("/en-US/xml/user/downloads/downloaded"),
                       message="the Downloaded list asked of the store")
        # The filter bar: a text field that slides in above the list and takes the focus.
        def filter_field():
            return next((w for w in app.find_all(role="text")
                         if w.extents[0] > 200 and "focused" in w.states()), None)
        self.assertIsNone(filter_field())
        app.key("ctrl+f")
        field = app.wait_until(filter_field, message="the filter bar opened by Ctrl+F")
        self.screenshot("downloaded-filter")
        # Typing filters the list: the first track's name leaves its row only.
        def track_names():
            table = app.find(role="table", where=lambda w: w.extents[0] > 200)
            header = app.find(name="Track Name", role="table column header", within=table)
            left, width = header.extents[0], header.extents[2]
            names = []
            for cell in table.children():
                try:
                    if cell.role == "table cell" and cell.name \
                            and left <= cell.extents[0] < left + width:
                        names.append(cell.name)
                except Exception:  # a row the filter took away while it was read
                    pass
            return sorted(names)
        names = track_names()
        self.assertGreater(len(names), 1)
        app.type_text(names[0])
        app.wait_until(lambda: track_names() == [names[0]], message="the list filtered")
        app.quit()


    def test_hide_leaves_the_window_for_the_desktop_to_bring_back(self):
        app = self.app
        app.wait_until(lambda: visible_main_windows(app), message="the main window shown")
        # This desktop has no tray, from which a hidden window would come back: Hide
        # minimises it instead, leaving it to the desktop (here, with no window manager to take
        # it, it stays on the screen). It must not leave the screen meanwhile.
        app.key("ctrl+h")
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            app.check_alive()
            self.assertTrue(visible_main_windows(app), "the main window vanished")
        # A second launch, as the desktop's launcher starts one, brings it forward.
        subprocess.run([journey.EXECUTABLE], env=app.environment(), check=True, timeout=120,
                       capture_output=True)
        app.main_window()
        self.assertTrue(visible_main_windows(app))
        app.quit()


    def check_interval(self):
        """The Of Interest pane's first pop-up, the check interval (named by its choice)."""
        app = self.app
        choose(app, "Zarvel", "Preferences...")
        app.window("General")
        app.focus_window("General")
        app.click(app.find(name="Of Interest", role="check box", timeout=30))
        return app.find(role="combo box", within=app.find(name="Checking", role="panel"))

    def test_every_hour_survives_a_restart(self):
        app = self.app
        app.click(self.check_interval())
        app.click(app.find(name="Every hour", role="list item"))
        app.wait_until(lambda: app.user_defaults().get("ofInterestCheckInterval") == 0,
                       message="Every hour stored")
        app.restart()
        # The start's defaults migration leaves a choice made in this version alone.
        self.assertEqual(app.user_defaults().get("ofInterestCheckInterval"), 0)
        self.assertEqual(self.check_interval().name, "Every hour")
        self.screenshot("of-interest-pane-after-restart")
        app.quit()
        self.assertEqual(app.user_defaults().get("ofInterestCheckInterval"), 0)


if __name__ == "__main__":
    journey.main()
