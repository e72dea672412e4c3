"""Shared-crate links journey: a link the desktop hands over (a second launch) imports the
shared crate it names from the crate-sharing service, whatever its identifier holds; a link to a
share the service does not know ends in the import's alert with the service's answer."""

import json
import subprocess

import journey


def open_link(app, url):
    """Opens a link as the desktop does: a second launch hands it to the running program."""
    subprocess.run([journey.EXECUTABLE, url], env=app.environment(), check=True, timeout=120,
                   capture_output=True)


class SharedCrateLinks(journey.JourneyCase):
    store_options = ["--tracks", "200"]

    def test_links_import_shared_crates(self):
        app, store = self.app, self.store
        track = store.catalogue()["tracksSample"][0]
        document = {"name": "Friday Set", "version": "1.0",
                    "tracks": [{"id": track, "name": "One", "type": "track"}],
                    "releases": [], "charts": []}
        # An identifier with a dot, a plus and a space: one path segment once escaped.
        store.control("POST", "/__control/crate-sharing",
                      {"seed": [{"id": "friday.set+2 b", "content": json.dumps(document)}]})
        crates = app.find(name="CRATES", role="table cell")
        app.wait_until(lambda: "expandable" in crates.states(), message="the crate rows")

        store.clear_requests()
        open_link(app, "x-com-quillfen-zarvel://crate/friday.set%2B2%20b")
        if "expanded" not in crates.states():
            x, y, _, height = crates.extents
            app.click_at(x - 6, y + height // 2)
        app.find(name="Friday Set", role="table cell", timeout=60)
        asked = [r["path"] for r in store.requests("/crate-sharing/crates/")]
        self.assertEqual(asked, ["/crate-sharing/crates/friday.set%2B2%20b"])
        self.screenshot("shared-crate-imported")

        # A share the service does not know: its answer in the import's alert, no crate.
        open_link(app, "x-com-quillfen-zarvel://crate/no.such..share")
        app.find(name_contains="Failed to import shared crate", timeout=60)
        self.screenshot("shared-crate-refused")
        app.click(app.find(name="OK", role="push button"))
        asked = [r["path"] for r in store.requests("/crate-sharing/crates/")]
        self.assertEqual(asked[-1], "/crate-sharing/crates/no.such..share")
        app.quit()


if __name__ == "__main__":
    journey.main()
