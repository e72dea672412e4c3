"""Failures journey: what goes wrong is told. Store errors while browsing show in the bottom
line; a link, a folder or a mail that nothing on this desktop opens (no browser, file manager
or mail program here: xdg-open and xdg-email find "no method available") is told with the link
or the file's path to copy; a drag of tracks that a crate would refuse shows the refusal while
it goes on (no drop highlight) and adds nothing.

Popup menus are not in the accessibility tree: their entries are chosen with the arrow keys."""

import os
import re
import sqlite3
import subprocess
import time

import crates
import journey
from browse import BrowserPage, open_link


def pixels(session, area):
    """The RGB bytes of an area (x, y, width, height) of the screen, row by row."""
    x, y, width, height = area
    grab = subprocess.run(
        ["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-video_size",
         f"{session.desktop.width}x{session.desktop.height}", "-i",
         session.desktop.display + ".0+0,0", "-frames:v", "1", "-vf",
         f"crop={width}:{height}:{x}:{y}", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
        env=session.environment(), capture_output=True, check=True, timeout=30)
    return grab.stdout


def brightened(before, after):
    """How many pixels are clearly lighter in after than in before: the drop highlight's
    outline over the row."""
    return sum(1 for i in range(0, min(len(before), len(after)) - 2, 3)
               if sum(after[i:i + 3]) - sum(before[i:i + 3]) > 90)


class Failures(journey.JourneyCase):
    store_options = ["--tracks", "200"]
    user_defaults = {"trackmoorUsername": "dj"}

    def bottom_line(self):
        return BrowserPage(self.app).bottom_bar_text()

    def wait_for_error(self, what):
        """The error the bottom line shows, which stays for a while (3 s)."""
        text = self.app.wait_until(lambda: re.fullmatch(r"Error: .+", self.bottom_line()),
                                   message=f"{what} told in the bottom line "
                                           f"({self.bottom_line()!r})").group(0)
        time.sleep(1.5)
        self.assertEqual(self.bottom_line(), text, f"{what}: the error stays a while")
        return text

    def test_store_errors_while_browsing_are_told(self):
        app, store = self.app, self.store
        catalogue = store.catalogue()
        # The catalogue pages.
        store.switch(path="/catalog/featured/*", status=503)
        app.click(app.find(name="Featured", role="table cell"))
        self.assertIn("Service Unavailable", self.wait_for_error("Featured's 503"))
        self.screenshot("featured-503")

        store.switch(path="/catalog/releases", cutAfter=200)
        app.click(app.find(name="New Releases", role="table cell"))
        self.wait_for_error("new releases cut short")

        store.switch(path="/catalog/charts", noResult=True)
        app.click(app.find(name="Charts", role="table cell"))
        self.assertIn("No Result Found", self.wait_for_error("charts without a result"))

        # The page's own status comes back after the error.
        store.clear_switches()
        app.click(app.find(name="Top Downloads", role="table cell"))
        app.wait_until(lambda: re.fullmatch(r"Top \d+ Downloads.*", self.bottom_line()),
                       message=f"the top downloads' status ({self.bottom_line()!r})")

        # The pages in browser tabs: a release, an artist, a search, an Echofind list.
        browser = BrowserPage(app)
        table = browser.content_table()
        track = app.wait_until(lambda: app.column(table, "Track Name"), message="the tracks")[0]
        store.switch(path="/catalog/releases/detail/*", status=503, count=1)
        app.click(app.point_in_row(track, "Track Name"))
        self.wait_for_error("the release's 503")
        store.switch(path="/en-US/xml/content/artist/detail/*", status=500)
        store.switch(path="/en-US/xml/content/release/catalog*", status=500)
        open_link(app, f"x-com-quillfen-zarvel://artist/{catalogue['performers'][1]}")
        self.wait_for_error("the artist page's 500")
        store.switch(path="/catalog/search/*", noMsg=True)
        app.click(app.find(role="text", within=app.main_window().children()[0]))
        app.type_text("lumen")
        app.key("Return")
        app.click(app.find(name="lumen", role="page tab"))
        self.wait_for_error("the search without a message")
        store.switch(path="/catalog/tracks/similar", status=503)
        app.click(app.find(name="Top Downloads", role="table cell"))
        table = browser.content_table()
        first = app.wait_until(lambda: app.column(table, "#"), message="the tracks")[0]
        # Its row menu: Play ... Add to Crate, Echofind This Track.
        app.right_click(first)
        app.key(*["Down"] * 7, "Return")
        self.wait_for_error("Echofind's 503")
        app.quit()

    def alert_with(self, message, copyable):
        app = self.app
        app.find(name=message, role="label", timeout=30)
        field = app.find(role="text", name=copyable)
        self.assertEqual(field.text, copyable)
        return field

    def test_what_nothing_here_opens_is_told(self):
        app = self.app
        # Help > Visit Trackmoor: no browser here.
        app.click(app.find(name="Help", role="menu item"))
        app.click(app.find(name="Visit Trackmoor", role="menu item"))
        self.alert_with("The link could not be opened", self.store.url)
        self.screenshot("no-browser")
        app.click(app.find(name="OK", role="push button"))

        # A crate exported: the alert's Show in File Manager... and Email Crate...
        crates.Crates.open_crates(self)
        app.focus_window()
        for button, message, file in (
                ("Show in File Manager...", "The crate file could not be shown", "friday"),
                ("Email Crate...", "No mail program could be opened", "saturday")):
            exported = os.path.join(self.session.home, file + ".crate")
            # The default crate's row menu: Set as Default Crate (disabled), Sync, Export...
            app.right_click(app.find(name="My Crate 1", role="table cell"))
            app.key("Down", "Down", "Return")
            app.find(role="text", states=("focused",))
            app.type_text(exported)
            app.key("Return")
            app.click(app.find(name=button, role="push button"))
            self.alert_with(message, exported)
            self.screenshot("no-" + ("file-manager" if "Show" in button else "mail"))
            app.click(app.find(name="OK", role="push button"))
            app.wait_gone(name=message, role="label")
            app.focus_window()
        app.quit()

    def crate_tracks(self):
        path = os.path.join(self.session.application_support, "Zarvel.zarveldoc")
        with sqlite3.connect(path) as db:
            return db.execute("SELECT COUNT(*) FROM TrackInCrate").fetchone()[0]

    def test_a_drag_the_crate_refuses_shows_it_while_dragging(self):
        app = self.app
        crates.Crates.open_crates(self)
        crate = app.find(name="My Crate 1", role="table cell")
        app.click(app.find(name="Top Downloads", role="table cell"))
        table = BrowserPage(app).content_table()
        numbers = app.wait_until(lambda: app.column(table, "#"), message="the top downloads")
        x0, y0, width, height = crate.extents
        row_area = (0, y0, x0 + width, height)

        def drag_over_crate(source, name):
            """Presses on source, moves onto the crate row, answers how many of the row's
            pixels lit up while the drag was over it, and drops."""
            idle = pixels(self.session, row_area)
            app.press(source)
            sx, sy = app._point(source)
            cx, cy = crate.center
            for step in range(1, 13):
                app.move_to((sx + (cx - sx) * step // 12, sy + (cy - sy) * step // 12))
            app.move_to((cx + 2, cy))
            lit = brightened(idle, pixels(self.session, row_area))
            # The pointer too: the drag's cursor.
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
                            f"{self.session.desktop.width}x{self.session.desktop.height}", "-i",
                            self.session.desktop.display + ".0+0,0", "-frames:v", "1",
                            os.path.join(self.session.screenshot_folder, name + ".png")],
                           env=self.session.environment(), check=True, timeout=30)
            app.release((cx + 2, cy))
            return lit

        # One track, taken: the highlight shows while dragging, and the drop adds it.
        self.assertGreater(drag_over_crate(numbers[0], "drag-taken"), 20, "the drop highlight")
        app.wait_until(lambda: self.crate_tracks() == 1, message="the dragged track in the crate")

        # The whole page, whose first track is in the crate now: refused while dragging, and
        # nothing is added.
        app.click(numbers[1])
        app.key("ctrl+a")
        self.assertLess(drag_over_crate(numbers[2], "drag-refused"), 20, "no drop highlight")
        self.assertEqual(self.crate_tracks(), 1)
        app.quit()


if __name__ == "__main__":
    journey.main()
