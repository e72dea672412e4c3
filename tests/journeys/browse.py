"""Browse journey: a DJ's first hour in the catalogue browser.

The catalogue page and its paging, a release tab opened from a track, artist and label pages
opened by clicking their names in a list, the store search, a store link, the bottom bar that
belongs to the visible tab, and the tabs that come back after a restart.
"""

import plistlib
import re
import subprocess
import urllib.request
import xml.etree.ElementTree as ElementTree

import journey


def store_name(store, kind, identifier):
    """The name the store gives an artist or label (its detail answer)."""
    path = {"artist": "/en-US/xml/content/artist/detail/%d",
            "label": "/en-US/xml/content/label/detail/%d"}[kind] % identifier
    with urllib.request.urlopen(store.url + path, timeout=10) as answer:
        document = ElementTree.fromstring(answer.read())
    return document.find(".//result/*/name").text


def open_link(app, url):
    """Opens a link as the desktop does: a second launch hands it to the running program."""
    subprocess.run([journey.EXECUTABLE, url], env=app.environment(), check=True, timeout=120,
                   capture_output=True)


class BrowserPage:
    """What the journey reads of the browser screen."""

    def __init__(self, app):
        self.app = app

    def tabs(self):
        return self.app.find_all(role="page tab")

    def tab_names(self):
        return [tab.name for tab in self.tabs()]

    def selected_tab(self):
        return next((tab for tab in self.tabs() if tab.has_state("selected")), None)

    def bottom_bar_text(self):
        # The summary is the one label of the bottom bar, the strip below the content.
        window = self.app.main_window()
        bottom = window.extents[1] + window.extents[3] - 30
        labels = [w for w in self.app.find_all(role="label", within=window)
                  if w.extents[1] >= bottom]
        return labels[0].name if labels else ""

    def content_table(self, index=0):
        """The index-th list showing in the content area, top to bottom."""
        tables = sorted(self.app.find_all(role="table"), key=lambda t: t.extents[1])
        if len(tables) <= index:
            raise journey.JourneyError("no list showing")
        return tables[index]


class Browse(journey.JourneyCase):
    store_options = ["--tracks", "300"]
    # An artist page brings up the web engine (its information section).
    web_views = True
    # Last month's releases fill a few pages.
    user_defaults = {"newReleasesPerPage": 10}

    def setUp(self):
        super().setUp()
        self.browser = BrowserPage(self.app)

    def wait_for_bottom_bar(self, pattern, message):
        return self.app.wait_until(lambda: re.fullmatch(pattern, self.browser.bottom_bar_text()),
                                   message=f"{message} (bottom bar: "
                                           f"{self.browser.bottom_bar_text()!r})")

    def test_catalogue_tabs_links_search_and_restart(self):
        app, store, browser = self.app, self.store, self.browser

        # A catalogue page, paged forwards and back: last month's new releases, ten a page.
        app.click(app.find(name="New Releases", role="table cell"))
        app.click(app.find(name="Last Month", role="push button"))
        pages = int(self.wait_for_bottom_bar(r"\d+ Releases \(Page 1 of (\d+)\)",
                                             "the first page of new releases").group(1))
        self.assertGreater(pages, 2)
        table = browser.content_table()
        first_page = [c.name for c in app.column(table, "Release Name")]
        store.clear_requests()
        app.click(app.find(name="\u25B6", role="push button"))
        self.wait_for_bottom_bar(rf"\d+ Releases \(Page 2 of {pages}\)", "the second page")
        second_page = app.wait_until(
            lambda: (lambda names: names if names and names != first_page else None)(
                [c.name for c in app.column(table, "Release Name")]),
            message="the second page's releases")
        self.assertTrue(any(["page", "2"] in r["queryItems"]
                            for r in store.requests("/catalog/releases")))
        store.clear_requests()
        app.click(app.find(name="\u25C0", role="push button"))
        self.wait_for_bottom_bar(rf"\d+ Releases \(Page 1 of {pages}\)", "the first page again")
        app.wait_until(lambda: [c.name for c in app.column(table, "Release Name")] == first_page,
                       message="the first page's releases again")
        self.assertTrue(any(["page", "1"] in r["queryItems"]
                            for r in store.requests("/catalog/releases")))
        self.assertFalse(set(first_page) & set(second_page))
        self.screenshot("catalogue")

        # Top Downloads, every genre.
        app.click(app.find(name="Top Downloads", role="table cell"))
        table = browser.content_table()
        app.wait_until(lambda: app.column(table, "Track Name"), message="the top downloads")

        # A track's name opens its release in a tab of the browser, which comes forward.
        track = app.column(table, "Track Name")[0]
        release_name = app.column(table, "Release Name")[0].name
        app.click(app.point_in_row(track, "Track Name"))
        release_tab = app.find(name=release_name, role="page tab")
        app.wait_until(lambda: release_tab.has_state("selected"), message="the release tab")
        release_table = app.wait_until(lambda: browser.content_table(), message="its tracks")
        first_track = app.wait_until(lambda: app.column(release_table, "Track Name"),
                                     message="the release's tracks")[0]

        # An artist's name in the release's list opens the artist page in a tab of its own,
        # behind the release: the bottom bar keeps showing the release's (empty) status.
        app.click(app.point_in_row(first_track, "Artist / Remixer"))
        app.wait_until(lambda: len(browser.tabs()) == 2, message="the artist tab")
        artist_name = browser.tab_names()[1]
        self.assertNotEqual(artist_name, "...")
        app.wait_until(lambda: store.requests("/en-US/xml/content/release/catalog"),
                       message="the artist's releases asked of the store")
        app.wait_until(lambda: store.requests("/en-US/xml/content/artist/detail"),
                       message="the artist's details asked of the store")
        self.assertEqual(browser.selected_tab().name, release_name)
        # The artist page has had time to set its status (its requests were answered).
        app.wait_until(lambda: app.exists(name="Biography", role="push button",
                                          showing_only=False),
                       message="the artist page built")
        self.assertEqual(browser.bottom_bar_text(), "",
                         "the bottom bar shows a background tab's status")

        app.click(app.find(name=artist_name, role="page tab"))
        self.wait_for_bottom_bar(re.escape(artist_name) + r" - \d+ Releases? \(Page 1 of 1\)",
                                 "the artist page's status")
        self.screenshot("artist-page")

        # A label's name in the artist's releases list opens the label page; the page takes
        # the label's details without harm.
        app.click(app.find(name="Releases", role="push button"))
        releases_table = browser.content_table()
        release_row = app.wait_until(lambda: app.column(releases_table, "Release Name"),
                                     message="the artist's releases")[0]
        store.clear_requests()
        app.click(app.point_in_row(release_row, "Label"))
        app.wait_until(lambda: len(browser.tabs()) == 3, message="the label tab")
        label_name = browser.tab_names()[2]
        app.wait_until(lambda: store.requests("/en-US/xml/content/label/detail"),
                       message="the label's details asked of the store")
        app.click(app.find(name=label_name, role="page tab"))
        # The label's details bring its own sections.
        app.find(name="Popular", role="push button")
        self.wait_for_bottom_bar(re.escape(label_name) + r"( - .*)?", "the label page's status")
        self.screenshot("label-page")

        # The store search: typed into the title bar's field.
        store.clear_requests()
        app.click(app.find(role="text", within=app.main_window().children()[0]))
        app.type_text("lumen")
        app.key("Return")
        # With the browser on screen a new tab waits behind the shown one.
        search_tab = app.find(name="lumen", role="page tab")
        self.assertEqual(browser.selected_tab().name, label_name)
        app.click(search_tab)
        app.wait_until(lambda: search_tab.has_state("selected"), message="the search tab")
        app.wait_until(lambda: any(["query", "lumen"] in r["queryItems"]
                                   for r in store.requests("/catalog/search")),
                       message="the search asked of the store")

        # A store link to a label not yet open: its tab takes the label's name once the
        # details arrive, however the link named it.
        catalogue = store.catalogue()
        linked_label = next(i for i in catalogue["labels"]
                            if store_name(store, "label", i) not in browser.tab_names())
        linked_name = store_name(store, "label", linked_label)
        open_link(app, f"x-com-quillfen-zarvel://label/{linked_label}")
        app.find(name=linked_name, role="page tab")
        self.assertNotIn("...", browser.tab_names())
        tabs_before = browser.tab_names()

        # Quitting remembers the store objects of the tabs (not the search); the next start
        # brings them back, in order, under their names, each in the background.
        app.restart()
        saved = app.user_defaults().get("savedBrowserSession")
        self.assertTrue(saved, "no tabs saved at quit")
        app.click(app.find(name="Browser", role="table cell"))
        expected = [name for name in tabs_before if name != "lumen"]
        app.wait_until(lambda: browser.tab_names() == expected,
                       message=f"the tabs {expected} restored (showing {browser.tab_names()})")
        selected = browser.selected_tab()
        self.assertEqual(selected.name, release_name)
        self.assertEqual(browser.bottom_bar_text(), "",
                         "the bottom bar shows a restored background tab's status")
        app.click(app.find(name=linked_name, role="page tab"))
        self.wait_for_bottom_bar(re.escape(linked_name) + r"( - .*)?", "the linked label's status")
        self.screenshot("tabs-restored")

        # A saved session holding an element this version does not know (a newer version's
        # tab, say) still brings back every tab it can.
        app.quit()
        defaults = app.user_defaults()
        defaults["savedBrowserSession"] = with_unknown_element(defaults["savedBrowserSession"])
        self.session.write_defaults(defaults)
        app.start()
        app.click(app.find(name="Browser", role="table cell"))
        app.wait_until(lambda: browser.tab_names() == expected,
                       message=f"the tabs {expected} restored past the unknown element "
                               f"(showing {browser.tab_names()})")
        self.assertIn("ZVGizmo", app.log())
        app.quit()


class FirstStart(journey.JourneyCase):
    store_options = ["--tracks", "300"]
    web_views = True
    start_app = False

    def test_store_link_at_first_start(self):
        """A link opened at the very first start, while the store's configuration is still on
        its way, opens the artist page once the configuration has arrived."""
        app, store, browser = self.app, self.store, BrowserPage(self.app)
        store.switch(path="/en-US/xml/gui/swf/configuration/7/tm4SwfConfigNoCache", delay=2,
                     count=1)
        performer = store.catalogue()["performers"][2]
        name = store_name(store, "artist", performer)
        app.start([f"x-com-quillfen-zarvel://artist/{performer}"])
        app.find(name=name, role="page tab")
        status = re.escape(name) + r" - \d+ Releases? \(Page 1 of 1\)"
        app.wait_until(lambda: re.fullmatch(status, browser.bottom_bar_text()),
                       message="the linked artist's releases")
        self.screenshot("link-at-first-start")


def with_unknown_element(archive):
    """The saved tabs' keyed archive with an object of an unknown class put second."""
    data = plistlib.loads(archive)
    objects = data["$objects"]
    top = objects[data["$top"]["root"].data]
    gizmo_class = len(objects)
    objects.append({"$classname": "ZVGizmo", "$classes": ["ZVGizmo", "NSObject"]})
    gizmo = len(objects)
    objects.append({"$class": plistlib.UID(gizmo_class), "identifier": 7})
    top["NS.objects"].insert(1, plistlib.UID(gizmo))
    return plistlib.dumps(data, fmt=plistlib.FMT_BINARY)


if __name__ == "__main__":
    journey.main()
