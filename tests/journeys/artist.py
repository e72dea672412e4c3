"""Artist journey: an artist's page with what Last.fm knows of the artist.

The tracks' covers in the list, the information section drawn as soon as it shows, and the
biography window: on the screen, closed by its button or Escape, and gone with its page.
"""

import journey
from browse import BrowserPage, open_link, store_name


def distinct_colours(path):
    """How many colours a screenshot holds."""
    import struct
    import zlib

    with open(path, "rb") as f:
        data = f.read()
    # An 8-bit RGB(A) PNG as ffmpeg writes it: IHDR, IDATs, no interlace.
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    assert depth == 8 and colour_type in (2, 6), (depth, colour_type)
    channels = 3 if colour_type == 2 else 4
    chunks, offset = [], 8
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        if kind == b"IDAT":
            chunks.append(data[offset + 8:offset + 8 + length])
        offset += 12 + length
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return len({row[x * channels:x * channels + 3] for row in rows for x in range(width)})


def open_first_artist(app, store):
    """Opens the store's first artist by a link from outside; answers its name."""
    performer = store.catalogue()["performers"][0]
    name = store_name(store, "artist", performer)
    app.wait_until(lambda: store.requests("/catalog/genres"), message="the configuration")
    open_link(app, f"x-com-quillfen-zarvel://artist/{performer}")
    tab = app.find(name=name, role="page tab")
    app.wait_until(lambda: tab.has_state("selected"), message="the artist tab in front")
    return name


def wait_for_information_drawn(case, timeout):
    """Waits until the information section's page has drawn its text."""
    page = case.app.find(name="Artist Information")
    case.app.wait_until(lambda: distinct_colours(case.screenshot("information-page", page)) > 16,
                        timeout=timeout, message="the information page drawn")


class Artist(journey.JourneyCase):
    store_options = ["--tracks", "300"]
    # A screen not much wider than the window: what opens at the pointer must keep on it.
    screen = "1120x800x24"

    def test_covers_information_and_biography(self):
        app, store = self.app, self.store
        browser = BrowserPage(app)
        name = open_first_artist(app, store)

        # The Tracks section lists covers: each shown row's small cover is asked for and drawn.
        store.clear_requests()
        app.click(app.find(name="Tracks", role="push button"))
        table = browser.content_table()
        app.wait_until(lambda: app.column(table, "Track Name"), message="the artist's tracks")
        app.wait_until(lambda: any(r["path"].endswith("_s.png") for r in store.requests()),
                       message="the covers asked of the store")
        artwork = app.find(name="Artwork", role="table column header", within=table)
        first_row = app.column(table, "Track Name")[0]
        cover = (artwork.extents[0], first_row.extents[1], artwork.extents[2],
                 first_row.extents[3])
        shot = self.session.screenshot_folder + "/first-cover.png"
        app.wait_until(lambda: distinct_colours(journey.take_screenshot(self.session, shot,
                                                                        cover)) > 8,
                       message="a cover drawn in the first row")
        self.screenshot("tracks-with-covers")

        # The information section draws the page as soon as it is chosen.
        info = app.find(name="Info", role="push button")
        app.click(info)
        wait_for_information_drawn(self, timeout=10)
        self.screenshot("artist-information")

        # The biography opens at the pointer, kept on the screen.
        biography = app.find(name="Biography", role="push button")
        app.wait_until(lambda: biography.has_state("enabled"), message="a biography to show")
        app.click(biography)
        window = app.window(name)
        x, y, width, height = window.extents
        desktop = self.session.desktop
        self.assertGreaterEqual(x, 0)
        self.assertLessEqual(x + width, desktop.width, "the window runs off the screen")
        self.assertLessEqual(y + height, desktop.height, "the window runs off the screen")
        self.assertFalse(biography.has_state("enabled"))
        self.screenshot("biography")

        # Its own close button closes it; so does Escape.
        app.click(app.find(name="Close", role="push button", within=window))
        app.wait_until(lambda: not any(w.name == name for w in app.windows() if w._showing()),
                       message="the biography closed by its button")
        app.wait_until(lambda: biography.has_state("enabled"), message="the button again")
        app.click(biography)
        app.window(name)
        app.focus_window(name)
        app.key("Escape")
        app.wait_until(lambda: not any(w.name == name for w in app.windows() if w._showing()),
                       message="the biography closed by Escape")

        # It goes with its page: another screen chosen in the source list.
        app.wait_until(lambda: biography.has_state("enabled"), message="the button again")
        app.click(biography)
        app.window(name)
        app.click(app.find(name="Top Downloads", role="table cell"))
        app.wait_until(lambda: not any(w.name == name for w in app.windows() if w._showing()),
                       message="the biography closed with its page")
        # Neither the information nor the biography brought the web engine into the program.
        with open(f"/proc/{app.process.pid}/maps") as maps:
            self.assertNotIn("libQt6WebEngineCore", maps.read())
        app.quit()


class ArtistOnPlainDisplay(journey.JourneyCase):
    """The information section on an X server with no GPU and Qt's own GL settings: it draws
    without the web engine, whatever the display offers."""
    store_options = ["--tracks", "100"]
    opengl = True
    environment = {"QT_QUICK_BACKEND": None, "QTWEBENGINE_CHROMIUM_FLAGS": None,
                   "QT_XCB_GL_INTEGRATION": None}

    def test_information_drawn_without_software_settings(self):
        app, store = self.app, self.store
        open_first_artist(app, store)
        app.click(app.find(name="Info", role="push button"))
        wait_for_information_drawn(self, timeout=15)
        self.screenshot("artist-information-plain-display")
        app.quit()


if __name__ == "__main__":
    journey.main()
