"""Smoke journey: the program starts against the sample store, shows its main window with the
store's genres, and quits cleanly."""

import journey


class Smoke(journey.JourneyCase):
    def test_start_show_genres_and_quit(self):
        app = self.app
        top_downloads = app.find(name="Top Downloads", role="table cell")
        # The genres arrive after the configuration; the row then opens with its arrow.
        app.wait_until(lambda: "expandable" in top_downloads.states(), message="the genre rows")
        x, y, _, height = top_downloads.extents
        app.click_at(x - 6, y + height // 2)
        drum_and_bass = app.find(name="Drum & Bass", role="table cell")
        self.assertGreater(drum_and_bass.extents[1], top_downloads.extents[1])
        app.click(drum_and_bass)
        app.wait_until(lambda: self.store.requests("/catalog/most-popular/genre/id/1"),
                       message="the genre's top downloads asked of the store")
        app.find(name="Drum & Bass - Top 100 Downloads", role="label")
        self.screenshot("main-window")
        app.quit()
        self.assertEqual(app.user_defaults()["startupCount"], 1)


if __name__ == "__main__":
    journey.main()
