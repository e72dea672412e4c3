"""Log-in journey: a wrong password in the keyring is no dead end. The first list that needs the
account tries it, and the store's refusal brings the prompt once; the right password typed
there is tried at once, the waiting list fills, the next list needs no prompt, and the keyring
then holds the right password (never the wrong one typed). Cancel says so in the bottom bar and
leaves nothing waiting: the next list asks again. Without a user name the prompt asks for it,
and it is kept once the store took it.

The keyring is the journey desktop's own gnome-keyring, set with secret-tool before the start."""

import subprocess

import journey

LOGIN_PATH = "/en-US/xml/account/authentication/login"


class Login(journey.JourneyCase):
    store_options = ["--tracks", "60"]
    user_defaults = {"trackmoorUsername": "dj", "downloadLocation": "~/Store"}
    start_app = False

    # --- the keyring, as another program sees it ---

    def secret_tool(self, *arguments, text=None):
        return subprocess.run(["secret-tool", *arguments], input=text, capture_output=True,
                              text=True, env=self.session.desktop.environment())

    def store_password(self, password):
        self.secret_tool("clear", "service", "Zarvel", "account", "Zarvel")
        if password is not None:
            result = self.secret_tool("store", "--label=Zarvel", "service", "Zarvel",
                                      "account", "Zarvel", text=password)
            self.assertEqual(result.returncode, 0, result.stderr)

    def stored_password(self):
        result = self.secret_tool("lookup", "service", "Zarvel", "account", "Zarvel")
        return result.stdout if result.returncode == 0 else None

    # --- the program ---

    def source_row(self, row):
        app = self.app
        group = app.find(name="DOWNLOADS", role="table cell").parent
        return app.find(name=row, role="table cell", within=group,
                        where=lambda w: w.extents[0] > 12)

    def badge(self, row):
        return int(self.source_row(row).description or 0)

    def prompt_button(self, name):
        return self.app.find(name=name, role="push button", timeout=30)

    def log_ins(self):
        return [r["body"] for r in self.store.requests(LOGIN_PATH)]

    def test_a_wrong_stored_password_asks_once_and_the_right_one_fills_the_lists(self):
        self.store_password("wrong")
        app = self.app
        app.start()
        app.click(self.source_row("Available"))
        log_in = self.prompt_button("Log In")
        # The stored password was tried first, and refused.
        app.find(name="Failed to log in to Trackmoor", role="label")
        self.assertEqual(len(self.log_ins()), 1)
        self.assertIn("password=wrong", self.log_ins()[0])
        self.screenshot("prompt-after-refusal")
        # A mistyped password is tried at once and refused; it is never stored.
        app.click(app.find(role="password text"))
        app.type_text("mistyped")
        app.click(log_in)
        app.wait_until(lambda: len(self.log_ins()) == 2, message="the typed password tried")
        self.assertIn("password=mistyped", self.log_ins()[1])
        log_in = self.prompt_button("Log In")
        app.find(name="Failed to log in to Trackmoor", role="label")
        self.assertEqual(self.stored_password(), "wrong")
        app.click(app.find(role="password text"))
        app.type_text("secret")
        app.click(log_in)
        app.wait_gone(name="Log In", role="push button")
        # The waiting list is read again with the new session and fills.
        app.wait_until(lambda: self.badge("Available") == 5, message="the Available rows")
        app.wait_until(lambda: self.stored_password() == "secret",
                       message="the right password in the keyring")
        self.assertEqual(len(self.log_ins()), 3)
        self.assertIn("password=secret", self.log_ins()[2])
        # The next list needs no prompt.
        app.click(self.source_row("Re-Download"))
        app.wait_until(lambda: self.badge("Re-Download") == 2, message="the Re-Download rows")
        self.assertFalse(app.exists(name="Log In", role="push button"))
        self.assertEqual(len(self.log_ins()), 3)
        self.screenshot("lists-filled")

    def test_cancel_says_so_and_the_next_list_asks_again(self):
        self.store_password("wrong")
        app = self.app
        app.start()
        app.click(self.source_row("Available"))
        self.prompt_button("Log In")
        # A right password typed, then Cancel: nothing is tried, nothing stored.
        app.click(app.find(role="password text"))
        app.type_text("secret")
        app.click(self.prompt_button("Cancel"))
        app.wait_gone(name="Log In", role="push button")
        app.find(role="label", name_contains="the log-in was cancelled")
        self.screenshot("cancelled")
        self.assertEqual(len(self.log_ins()), 1)
        self.assertEqual(self.stored_password(), "wrong")
        # Nothing waits for an answer that never comes: the next list asks again.
        app.click(self.source_row("Re-Download"))
        log_in = self.prompt_button("Log In")
        app.click(app.find(role="password text"))
        app.type_text("secret")
        app.click(log_in)
        app.wait_until(lambda: self.badge("Re-Download") == 2, message="the Re-Download rows")
        self.assertEqual(self.stored_password(), "secret")

    def test_without_a_user_name_the_prompt_asks_for_it(self):
        self.store_password(None)
        self.session.write_defaults({**self.session.read_defaults(), "trackmoorUsername": ""})
        app = self.app
        app.start()
        app.click(self.source_row("Available"))
        log_in = self.prompt_button("Log In")
        app.click(app.find(role="text", name="User name"))
        app.type_text("dj")
        app.click(app.find(role="password text"))
        app.type_text("secret")
        self.screenshot("prompt-with-user-name")
        app.click(log_in)
        app.wait_until(lambda: self.badge("Available") == 5, message="the Available rows")
        self.assertIn("username=dj", self.log_ins()[-1])
        app.quit()
        self.assertEqual(app.user_defaults().get("trackmoorUsername"), "dj")
        self.assertEqual(self.stored_password(), "secret")


if __name__ == "__main__":
    journey.main()
