"""Row menus journey: a track row's menu makes its artist, label and genre of interest (its
"Of Interest" entries open for the row the menu was opened on), and the rows that the update
robot then collects in OF INTEREST > Releases and Charts have the row menu of every list of
store items, whose Delete takes the row away.

Popup menus are not in the accessibility tree: their entries are chosen with the arrow keys,
as a person may. The keyboard skips disabled entries, so an entry reached and chosen was
enabled."""

import os
import re
import sqlite3

import journey


class RowMenus(journey.JourneyCase):
    store_options = ["--tracks", "120"]
    user_defaults = {"trackmoorUsername": "dj"}

    def store_file(self):
        return os.path.join(self.session.application_support, "Zarvel.zarveldoc")

    def count(self, entity):
        with sqlite3.connect(self.store_file()) as db:
            return db.execute(f"SELECT COUNT(*) FROM {entity}").fetchone()[0]

    def counts(self):
        return {entity: self.count(entity)
                for entity in ("PerformerOfInterest", "LabelOfInterest", "GenreOfInterest")}

    def row_menu(self, table, row, column, *keys):
        """Right-clicks the table's row (0 the first showing) in the column and presses keys."""
        app = self.app
        cell = app.wait_until(lambda: app.column(table, column), message="the rows")[row]
        app.right_click(cell)
        app.key(*keys)

    def test_of_interest_entries_and_the_of_interest_row_menus(self):
        app = self.app
        app.click(app.find(name="Top Downloads", role="table cell"))
        table = app.find(name="Track Name", role="table column header").parent
        app.wait_until(lambda: app.column(table, "Track Name"), message="the top downloads")

        # The first row's menu: Play, Add to Playlist, Show Info, Copy, Copy Link, Add to
        # Crate, Echofind This Track, Of Interest; in it Add Artist, Add Label, Add Genre,
        # Remove Artist, Remove Label, Remove Genre (each lists the row's artists, label or
        # genre, enabled when it would change something), Add All, Remove All.
        self.row_menu(table, 0, "#", *["Down"] * 8, "Right", "Down", "Right", "Return")
        app.wait_until(lambda: self.counts()["LabelOfInterest"] == 1,
                       message=f"the row's label of interest ({self.counts()})")
        # Then Add All: the artists and the genre.
        self.row_menu(table, 0, "#", *["Down"] * 8, "Right", *["Down"] * 6)
        self.screenshot("of-interest-menu")
        app.key("Return")
        app.wait_until(lambda: self.counts()["PerformerOfInterest"] >= 1
                       and self.counts()["GenreOfInterest"] == 1,
                       message=f"the row's artists and genre of interest ({self.counts()})")
        self.screenshot("track-row-of-interest")

        # OF INTEREST > Releases: the robot fills it, after the password.
        app.click(app.find(name="Releases", role="table cell"))
        prompt = app.find(name="Log In", role="push button", timeout=30)
        app.click(app.find(role="password text"))
        app.type_text("secret")
        app.click(prompt)
        pattern = r"(\d+) Releases? Of Interest"
        status = app.find(role="label", where=lambda w: re.fullmatch(pattern, w.name or ""),
                          timeout=120)
        before = self.count("ReleaseOfInterest")
        self.assertGreater(before, 0)
        releases = app.find(name="Release Name", role="table column header").parent
        # Its row menu: Play, Add to Playlist, Show Info, Copy, Copy Link, Add to Crate, Delete.
        self.row_menu(releases, 0, "Release Name", *["Down"] * 7)
        self.screenshot("release-of-interest-row-menu")
        app.key("Return")
        app.wait_until(lambda: self.count("ReleaseOfInterest") == before - 1,
                       message="the release of interest deleted")
        app.wait_until(lambda: re.fullmatch(pattern, status.name or "")
                       and int(re.fullmatch(pattern, status.name).group(1)) == before - 1,
                       message=f"the status counting one less ({status.name!r})")

        # The Charts list has the same menu.
        charts_row = app.find(name="Charts", role="table cell", where=lambda w: w.extents[1] > app.find(
            name="OF INTEREST", role="table cell").extents[1])
        app.click(charts_row)
        app.find(role="label", where=lambda w: re.fullmatch(r"\d+ Charts? Of Interest", w.name or ""),
                 timeout=60)
        charts_before = self.count("ChartOfInterest")
        charts = app.find(name="Chart Name", role="table column header").parent
        self.row_menu(charts, 0, "Chart Name", *["Down"] * 7, "Return")
        app.wait_until(lambda: self.count("ChartOfInterest") == charts_before - 1,
                       message="the chart of interest deleted")
        app.quit()


if __name__ == "__main__":
    journey.main()
