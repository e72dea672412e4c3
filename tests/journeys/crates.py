"""Crates journey: a new crate, items added by the buy button's menu and by drag, the totals,
export and import, deleting a crate from its row menu, and a check-out that the store records.

Popup menus are not in the accessibility tree: their entries are chosen with the arrow keys,
as a person may, counting from the menu's first entry."""

import os

import journey


class Crates(journey.JourneyCase):
    store_options = ["--tracks", "200"]
    user_defaults = {"trackmoorUsername": "dj"}

    def crate_rows(self, name):
        return self.app.find_all(name=name, role="table cell")

    def open_crates(self):
        app = self.app
        crates = app.find(name="CRATES", role="table cell")
        # The crate rows come once the local store is open.
        app.wait_until(lambda: "expandable" in crates.states(), message="the crate rows")
        if "expanded" not in crates.states():
            x, y, _, height = crates.extents
            app.click_at(x - 6, y + height // 2)
        app.find(name="My Crate 1", role="table cell")

    def choose_from_menu(self, downs):
        """The open menu's entry that many steps down from its top."""
        self.app.key(*(["Down"] * downs), "Return")

    def crate_menu(self, name, downs):
        """Right-clicks the crate's row and chooses that entry of its menu."""
        app = self.app
        app.right_click(app.find(name=name, role="table cell"))
        self.choose_from_menu(downs)

    def show_crate(self, name):
        app = self.app
        app.click(app.find(name=name, role="table cell"))
        return app.find(name_contains="Total:", role="label")

    def test_crates_from_new_to_check_out(self):
        app = self.app
        store = self.store
        store.control("POST", "/__control/account", {"requireSession": False})
        self.open_crates()

        # A new crate: the next name, selected.
        app.focus_window()
        app.key("ctrl+n")
        app.find(name="My Crate 2", role="table cell", states=("selected",))

        # Added by the buy button's menu: held on the first row's button, the menu lists the
        # crates by name (My Crate 1, My Crate 2).
        app.click(app.find(name="Top Downloads", role="table cell"))
        buy_column = app.find(name="Buy", role="table column header")
        table = buy_column.parent
        buy = app.find(name_contains="$", role="table cell", within=table,
                       where=lambda w: w.extents[0] >= buy_column.extents[0] - 2)
        app.press_and_hold(buy, 1.2)
        self.screenshot("buy-menu")
        self.choose_from_menu(2)

        # Added by drag: the second row (by its plain "#" cell) onto My Crate 1.
        number = app.find(name="#", role="table column header", within=table)
        _, y, _, height = buy.extents
        app.drag((number.center[0], y + height + height // 2),
                 app.find(name="My Crate 1", role="table cell"))

        # The totals: one track of $1.99 in each crate.
        totals = self.show_crate("My Crate 2")
        app.wait_until(lambda: "Total: $1.99" in totals.name, message="My Crate 2's total")
        totals = self.show_crate("My Crate 1")
        app.wait_until(lambda: "Total: $1.99" in totals.name, message="My Crate 1's total")
        self.screenshot("crate-screen")

        # Export My Crate 2 (its menu: Set as Default Crate, Sync, Export...).
        exported = os.path.join(self.session.home, "friday.crate")
        self.crate_menu("My Crate 2", 3)
        app.find(role="text", states=("focused",))
        app.type_text(exported)
        app.key("Return")
        app.find(name="Show in File Manager...", role="push button")
        self.screenshot("export-alert")
        app.click(app.find(name="Do Nothing", role="push button"))
        app.wait_until(lambda: os.path.exists(exported), message="the exported file")

        # Importing it again: its one track lies in My Crate 2 already, so the import says so
        # and leaves no second, empty "My Crate 2" behind.
        app.focus_window()
        app.key("ctrl+o")
        app.find(role="text", states=("focused",))
        app.type_text(exported)
        app.key("Return")
        app.find(name="OK", role="push button")
        self.screenshot("import-dialog")
        app.click(app.find(name="OK", role="push button"))
        app.wait_until(lambda: len(self.crate_rows("My Crate 2")) == 1,
                       message="one My Crate 2 row only")

        # Delete My Crate 2 from its row menu (Set as Default, Sync, Export..., Delete).
        self.crate_menu("My Crate 2", 4)
        app.click(app.find(name="Yes", role="push button"))
        app.wait_gone(name="My Crate 2", role="table cell")

        # Check out My Crate 1: its track goes to the store's cart.
        store.clear_requests()
        self.show_crate("My Crate 1")
        app.click(app.find(name="Check Out", role="push button"))
        app.wait_until(lambda: store.requests("/en-US/xml/purchase/orders/addOrderItem"),
                       message="the cart additions of the check-out")
        app.click(app.find(name="Not Now", role="push button"))
        self.assertIn("trackId", store.requests("/en-US/xml/purchase/orders/addOrderItem")[0]["body"])
        app.quit()


if __name__ == "__main__":
    journey.main()
