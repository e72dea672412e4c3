"""Preview journey: a release's tracks played with Space and the play button, which pause while
playing, also once the list has played to its end; previous a second into a preview; the
desktop's media keys over the session bus; a track added to the playlist from its row menu and
one dragged onto it; the playlist window on screen.

The play button's accessible name says what it does now ("Play" or "Pause"); the store's
request record tells which preview was asked for. Popup menus are not in the accessibility
tree: their entries are chosen with the arrow keys."""

import re
import subprocess
import time

import journey

RELEASE = "Electric Riddle EP"  # three tracks in the catalogue of 200 (seed 1)


class Preview(journey.JourneyCase):
    store_options = ["--tracks", "200"]
    user_defaults = {"playerContinuousPlayback": True}

    def play_button(self, name):
        return self.app.find(name=name, role="push button")

    def previews(self):
        """The track identifiers whose previews were asked for, in order."""
        found = []
        for request in self.store.requests("/previews/"):
            match = re.match(r"/previews/(\d+)\.mp3", request["path"])
            if match and (not found or found[-1] != match.group(1)):
                found.append(match.group(1))
        return found

    def media_player(self, *arguments):
        """dbus-send to the player's media-player interfaces, as the desktop's media keys and
        now-playing controls do; the printed reply."""
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.zarvel",
             "/org/mpris/MediaPlayer2", *arguments],
            capture_output=True, text=True, env=self.session.environment(), timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def media_property(self, name):
        return self.media_player("org.freedesktop.DBus.Properties.Get",
                                 "string:org.mpris.MediaPlayer2.Player", f"string:{name}")

    def release_rows(self):
        """The release tab's three rows, as (track name cell, a point of its plain "#" cell)
        pairs; the "#" column lies at the window's left, clear of the playlist window."""
        app = self.app
        number = app.find(name="#", role="table column header")
        table = number.parent
        names = [w for w in app.find_all(role="table cell", within=table)
                 if w.name.startswith("Lumen")]
        return table, [(cell, (number.center[0], cell.center[1])) for cell in names[:3]]

    def test_play_pause_previous_next_and_the_playlist(self):
        app = self.app
        app.click(app.find(name="Top Downloads", role="table cell"))
        app.find(name=RELEASE, role="table cell")
        self.screenshot("top-downloads")  # page 1: the back arrow disabled
        app.click(app.find(name=RELEASE, role="table cell"))
        app.find(name=RELEASE, role="label")
        table, rows = self.release_rows()
        self.assertEqual(len(rows), 3)

        # The last row plays with Space, to the list's end.
        app.click(rows[2][1])
        app.key("space")
        self.play_button("Pause")
        app.wait_until(lambda: app.exists(name="Play", role="push button"), timeout=20,
                       message="the list to play to its end")

        # Once it has: Space starts the selected row again, and the next press pauses.
        for press in ("space", "button"):
            start = lambda: app.key("space") if press == "space" else app.click(self.play_button("Play"))
            pause = lambda: app.key("space") if press == "space" else app.click(self.play_button("Pause"))
            start()
            self.play_button("Pause")
            pause()
            self.play_button("Play")
            time.sleep(0.5)  # it stays paused: no press restarts it behind the user's back
            self.assertTrue(app.exists(name="Play", role="push button"), press)
            start()  # resumes where it paused
            self.play_button("Pause")
            app.wait_until(lambda: app.exists(name="Play", role="push button"), timeout=20,
                           message="the end again")

        # Previous a second into a preview reaches the previous track.
        app.click(rows[1][1])
        app.key("space")
        self.play_button("Pause")
        app.wait_until(lambda: self.previews()[-1:] != [], message="the second track's preview")
        second = self.previews()[-1]
        time.sleep(1.0)  # a second into the preview
        app.click(app.find(name="Previous", role="push button"))
        app.wait_until(lambda: self.previews()[-1] != second, message="the previous track")
        if app.exists(name="Pause", role="push button"):
            app.click(self.play_button("Pause"))

        # The desktop's media keys: play-pause pauses the playing preview (Space resumed the
        # one paused above) and resumes it, and the desktop reads what plays.
        app.key("space")
        self.play_button("Pause")
        app.wait_until(lambda: '"Playing"' in self.media_property("PlaybackStatus"),
                       message="the desktop told of the playing preview")
        metadata = self.media_property("Metadata")
        self.assertTrue(any(f'string "{cell.name}' in metadata for cell, _ in rows), metadata)
        self.assertIn(f'string "{RELEASE}"', metadata)
        for key in ("xesam:artist", "mpris:length", "mpris:artUrl", "mpris:trackid"):
            self.assertIn(key, metadata)
        self.media_player("org.mpris.MediaPlayer2.Player.PlayPause")
        self.play_button("Play")
        self.assertIn('"Paused"', self.media_property("PlaybackStatus"))
        self.media_player("org.mpris.MediaPlayer2.Player.PlayPause")
        self.play_button("Pause")
        self.media_player("org.mpris.MediaPlayer2.Player.Pause")
        self.play_button("Play")

        # Added to the playlist from the row menu (Play, Add to Playlist, ...); the playlist
        # window shows one more row (its rows name no track to assistive technology: they are
        # counted by their buy buttons).
        app.focus_window()
        app.key("ctrl+l")
        window = app.window("Playlist")
        x, y, width, height = window.extents
        self.assertGreaterEqual(x, 0)
        self.assertGreaterEqual(y, 0)
        self.assertLessEqual(x + width, self.session.desktop.width)
        self.assertLessEqual(y + height, self.session.desktop.height)
        playlist_rows = lambda: len(app.find_all(name_contains="$", role="table cell", within=window))
        # Emptied first (every row selected, then the delete key), so that the rows to come
        # stay in view.
        first = app.find(name_contains="$", role="table cell", within=window)
        app.click((x + 40, first.center[1]))
        app.key("ctrl+a", "Delete")
        app.wait_until(lambda: playlist_rows() == 0, message="an empty playlist")
        before = 0
        app.right_click(rows[0][1])
        self.screenshot("row-menu")
        app.key("Down", "Down", "Return")
        app.wait_until(lambda: playlist_rows() == before + 1, message="the track added to the playlist")

        # A track dragged from the release's list onto the window joins the playlist too.
        app.drag(rows[1][1], window.center)
        app.wait_until(lambda: playlist_rows() == before + 2, message="the dropped track in the playlist")
        self.screenshot("playlist-window")
        app.quit()


if __name__ == "__main__":
    journey.main()
