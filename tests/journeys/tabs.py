"""Tabs journey: the bottom line always shows the status of the page in front, while tabs open
behind it (a search typed into the title bar, a label link in a list, with "switch to new
tabs" off), and a store link handed over from outside while the browser is on screen comes in
front."""

import re

import journey
from browse import BrowserPage, open_link, store_name


class Tabs(journey.JourneyCase):
    store_options = ["--tracks", "300"]
    # An artist page brings up the web engine (its information section).
    web_views = True
    user_defaults = {"switchToNewTabImmediately": False}

    def test_background_tabs_keep_the_line_and_outside_links_come_in_front(self):
        app, store = self.app, self.store
        browser = BrowserPage(app)

        # A track's release, then its artist's page in front.
        app.click(app.find(name="Top Downloads", role="table cell"))
        table = browser.content_table()
        track = app.wait_until(lambda: app.column(table, "Track Name"),
                               message="the top downloads")[0]
        app.click(app.point_in_row(track, "Track Name"))
        release_table = app.wait_until(lambda: browser.content_table(), message="the release")
        first = app.wait_until(lambda: app.column(release_table, "Track Name"),
                               message="the release's tracks")[0]
        app.click(app.point_in_row(first, "Artist / Remixer"))
        app.wait_until(lambda: len(browser.tabs()) == 2, message="the artist tab")
        artist = browser.tab_names()[1]
        app.click(app.find(name=artist, role="page tab"))
        status = re.escape(artist) + r" - \d+ Releases? \(Page 1 of 1\)"
        line = app.wait_until(lambda: re.fullmatch(status, browser.bottom_bar_text()),
                              message="the artist page's status").group(0)

        # A search typed into the title bar opens behind: once its results are in, the line
        # still shows the artist page's status.
        app.click(app.find(role="text", within=app.main_window().children()[0]))
        app.type_text("lumen")
        app.key("Return")
        app.find(name="lumen", role="page tab")
        app.wait_until(lambda: app.exists(role="label", showing_only=False,
                                          where=lambda w: re.fullmatch(r"\d+ Results?.*",
                                                                       w.name or "")),
                       message="the search's results, behind")
        self.assertEqual(browser.selected_tab().name, artist)
        self.assertEqual(browser.bottom_bar_text(), line)

        # A label's name in the artist's releases list opens its page behind, which fills
        # itself; the line stays.
        app.click(app.find(name="Releases", role="push button"))
        releases = browser.content_table()
        row = app.wait_until(lambda: app.column(releases, "Release Name"),
                             message="the artist's releases")[0]
        store.clear_requests()
        app.click(app.point_in_row(row, "Label"))
        app.wait_until(lambda: len(browser.tabs()) == 4, message="the label tab")
        app.wait_until(lambda: store.requests("/en-US/xml/content/label/detail"),
                       message="the label's details asked of the store")
        app.wait_until(lambda: app.exists(name="Popular", role="push button",
                                          showing_only=False),
                       message="the label page built")
        self.assertEqual(browser.selected_tab().name, artist)
        self.assertEqual(browser.bottom_bar_text(), line)
        self.screenshot("background-tabs")

        # A store link from outside, while the browser shows: its tab comes in front.
        catalogue = store.catalogue()
        linked = next(i for i in catalogue["labels"]
                      if store_name(store, "label", i) not in browser.tab_names())
        name = store_name(store, "label", linked)
        open_link(app, f"x-com-quillfen-zarvel://label/{linked}")
        tab = app.find(name=name, role="page tab")
        app.wait_until(lambda: tab.has_state("selected"), message="the linked label in front")
        app.wait_until(lambda: re.fullmatch(re.escape(name) + r"( - .*)?",
                                            browser.bottom_bar_text()),
                       message=f"the linked label's status ({browser.bottom_bar_text()!r})")
        self.screenshot("link-in-front")
        app.quit()


if __name__ == "__main__":
    journey.main()
