"""Of-interest journey: the manager window adds an artist and a label found by typing part of
their names into its search sheets; with the program's own factory switches the robot then
fills the Releases and Charts lists of the OF INTEREST section from the store's new releases
and charts, after the password is given in the log-in prompt. A release of interest put into
the default crate stays there when the purge removes the old releases of interest."""

import os
import re
import sqlite3
import urllib.request

import journey


class OfInterest(journey.JourneyCase):
    store_options = ["--tracks", "120"]
    # The account the sample store accepts; the factory switches and sources stay as shipped.
    user_defaults = {"trackmoorUsername": "dj"}

    def release_facts(self, identifier):
        """The name of the release's first performer and of its label, as the store gives them."""
        url = f"{self.store.url}/catalog/releases/detail/id/{identifier}?format=xml"
        with urllib.request.urlopen(url) as answer:
            body = answer.read().decode()
        self.first_release_name = re.search(r'<release id="\d+"[^>]*><name>([^<]*)</name>',
                                            body).group(1)
        label = re.search(r'<label id="\d+"><name>([^<]*)</name>', body).group(1)
        artist = re.search(r'<performer id="\d+"[^>]*><name>([^<]*)</name>', body).group(1)
        return artist, label

    def open_manager(self):
        app = self.app
        app.click(app.find(name="Of Interest", role="menu item"))
        app.click(app.find(name="Manage Artists, Labels and Genres...", role="menu item"))
        return app.window("Of Interest")

    def add_by_typing(self, manager, section, part, full_name):
        """The section, "+", part of the name typed into the sheet's search field, the found row
        clicked, Add."""
        app = self.app
        app.click(app.find(name=section, role="check box", within=manager))
        app.click(app.find(name="+", role="push button", within=manager))
        field = app.find(role="text", where=lambda w: "focused" in w.states()
                         or w.name == "Search")
        app.click(field)
        app.type_text(part)
        row = app.find(name=full_name, role="table cell", timeout=30)
        # Typing searched by itself: Return is not needed, and the sheet stayed open.
        app.click(row)
        app.click(app.find(name="Add", role="push button"))
        app.wait_gone(name="Add", role="push button")
        return app.find(name=full_name, role="table cell", within=manager)

    def test_manager_adds_by_typing_and_the_robot_fills_releases_and_charts(self):
        app = self.app
        first = self.store.catalogue()["firstRelease"]
        artist, label = self.release_facts(first)

        manager = self.open_manager()
        self.add_by_typing(manager, "Artists", artist.split()[-1][:4], artist)
        app.find(name="1 Artist", role="label", within=manager)
        self.add_by_typing(manager, "Labels", label.split()[0][:4], label)
        app.find(name="1 Label", role="label", within=manager)
        self.screenshot("manager")

        # The first visit to the section runs the robot: it asks for the password first.
        app.focus_window()
        app.click(app.find(name="Releases", role="table cell"))
        prompt = app.find(name="Log In", role="push button", timeout=30)
        app.click(app.find(role="password text"))
        app.type_text("secret")
        app.click(prompt)
        app.wait_until(lambda: self.store.requests("/catalog/charts"),
                       message="the robot reading the store's charts", timeout=90)
        status = app.find(name_contains="Of Interest", role="label",
                          where=lambda w: re.fullmatch(r"\d+ Releases? Of Interest", w.name),
                          timeout=90)
        self.assertGreater(int(status.name.split()[0]), 0)
        self.screenshot("releases")
        app.click(app.find(name="Charts", role="table cell",
                           where=lambda w: w.extents[1] > app.find(
                               name="OF INTEREST", role="table cell").extents[1]))
        charts = app.find(role="label",
                          where=lambda w: re.fullmatch(r"\d+ Charts? Of Interest", w.name),
                          timeout=60)
        self.assertGreater(int(charts.name.split()[0]), 0)
        self.screenshot("charts")

        # After a restart (the manager window gone), a release of interest into the default
        # crate: its row, then Buy in its pane. Not the first release: the account has bought
        # its tracks, and Buy leaves out what is bought.
        app.restart()
        app.click(app.find(name="Releases", role="table cell"))
        # A mark's or a picture's cell is named by its tool tip or its column.
        marks = {'This item is "Of Interest"', "Played", "Playing", "Flags", "Played Status",
                 "Artwork"}
        release = app.find(role="table cell", where=lambda w: w.name
                           and w.name != self.first_release_name and w.name not in marks
                           and 240 < w.extents[0] < 460 and w.extents[1] < 360)
        name = release.name
        app.click(release)
        app.find(name=name, role="label", timeout=30)  # the pane's title
        # The Buy button draws itself and shows no node: it sits right of Listen, 17 pixels on
        # and 38 wide.
        x, y, width, height = app.find(name="Listen", role="push button").extents
        app.click_at(x + width + 17 + 19, y + height // 2)
        app.quit()
        self.assertEqual(len(self.crate_entries()), 1, "the release in the crate")
        # What the user chose is kept, with the factory switches untouched.
        defaults = app.user_defaults()
        self.assertTrue(defaults.get("hasSeenOfInterest"))
        for key in ("ofInterestMatchArtist", "ofInterestMatchLabel", "ofInterestSourceMyTrackmoor"):
            self.assertNotIn(key, defaults)

        # Two days later: the purge at start removes the releases of interest added more than a
        # day ago (the factory interval); the crate keeps its release.
        with sqlite3.connect(self.store_file()) as db:
            db.execute("UPDATE ReleaseOfInterest SET dateAdded = dateAdded - 2 * 86400")
        kept = self.crate_entries()
        app.start()
        app.click(app.find(name="Releases", role="table cell"))
        app.wait_gone(name=name, role="table cell")
        if not app.exists(name="My Crate 1", role="table cell"):
            x, y, _, height = app.find(name="CRATES", role="table cell").extents
            app.click_at(x - 6, y + height // 2)
        app.click(app.find(name="My Crate 1", role="table cell"))
        # The Tracks | Releases | Charts control: its middle segment.
        x, y, width, height = app.find(name="", role="panel", where=lambda w: (
            68 <= w.extents[1] <= 80 and w.extents[3] <= 24 and 200 <= w.extents[2] <= 320)).extents
        app.click_at(x + width // 2, y + height // 2)
        app.find(name=name, role="table cell", timeout=30)
        self.screenshot("crate-after-purge")
        app.quit()
        self.assertEqual(self.crate_entries(), kept)
        with sqlite3.connect(self.store_file()) as db:
            left = db.execute("SELECT COUNT(*) FROM ReleaseOfInterest").fetchone()[0]
        self.assertEqual(left, 0, "the old releases of interest are purged")

    def store_file(self):
        return os.path.join(self.session.application_support, "Zarvel.zarveldoc")

    def crate_entries(self):
        with sqlite3.connect(self.store_file()) as db:
            return [r[0] for r in db.execute("SELECT identifier FROM ReleaseInCrate")]


if __name__ == "__main__":
    journey.main()
