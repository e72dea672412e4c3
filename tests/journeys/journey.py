"""Journeys: the built zarvel program used from outside, as a person uses it.

A journey starts the real executable against the sample store, in a session of its own: an X
server (Xvfb), a private session bus with an unlocked keyring and the accessibility bus, private
XDG folders whose defaults point every store address at the store, and preview audio into a fake
sink. It drives the program with real input (xdotool) and finds widgets through the
accessibility tree (AT-SPI). What it checks is what a user or another program sees: the screen,
the defaults file, the store's request record, the files written.

See README.md in this folder for the API. Debian's /usr/bin/python3 runs it (python3-pyatspi).
"""

import atexit
import contextlib
import ctypes
import json
import os
import plistlib
import shutil
import signal
import subprocess
import sys
import time
import unittest
import urllib.request
import zlib

SOURCE_DIR = os.environ.get("ZV_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD_DIR = os.environ.get("ZV_BUILD_DIR") or os.path.join(SOURCE_DIR, "build", "test-asan")
EXECUTABLE = os.environ.get("ZARVEL_EXECUTABLE") or os.path.join(BUILD_DIR, "bin", "zarvel")

# Seconds a wait gives by default. The sanitizer build starts slowly on a loaded machine; a
# wait ends as soon as its condition holds, so a generous limit costs nothing when all is well.
DEFAULT_TIMEOUT = float(os.environ.get("ZV_JOURNEY_TIMEOUT", "30"))
POLL_INTERVAL = 0.05

# What a sanitizer writes when it finds a fault; any of these in the program's output fails the
# journey even when the process exits with status 0.
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: UndefinedBehaviorSanitizer", "WARNING: ThreadSanitizer")

# The program's environment for a journey that shows web pages: they composite through GLX (drawn
# in software), as on a desktop. As in the tests of web views, the engine's library frees objects
# through a base of another size (the sanitizer's size check is off) and it and the GL driver keep
# memory the leak check cannot attribute.
WEB_PAGES_ENVIRONMENT = {
    "QT_XCB_GL_INTEGRATION": "xcb_glx", "QT_QUICK_BACKEND": "software",
    "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
    "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "")
    + ":strict_string_checks=0:detect_leaks=0:new_delete_type_mismatch=0",
}

# Lets the keyring be made and unlocked; a test value, not a secret.
KEYRING_PASSWORD = b"zarvel-journey-keyring"


def journey_name():
    """The journey's name: as registered (zv_add_journey), else its file's name."""
    return os.environ.get("ZV_JOURNEY_NAME") or os.path.splitext(
        os.path.basename(sys.argv[0]))[0]


class JourneyError(AssertionError):
    """A journey could not go on: a wait ran out, a widget was not found, the program died."""


class AppDied(JourneyError):
    """The program ended while the journey used it (a crash, a sanitizer report, an exit)."""


def wait_until(condition, timeout=None, message="the condition", alive=None):
    """Calls condition until it answers something true, and answers that.

    Fails with JourneyError after timeout seconds (DEFAULT_TIMEOUT), naming message. alive, when
    given, is called on each round and raises when the program is gone.
    """
    deadline = time.monotonic() + (DEFAULT_TIMEOUT if timeout is None else timeout)
    last_error = None
    while True:
        if alive:
            alive()
        try:
            value = condition()
            if value:
                return value
        except JourneyError:
            raise
        except Exception as error:  # a widget that went away while it was read
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise JourneyError(f"timed out waiting for {message}{detail}")
        time.sleep(POLL_INTERVAL)


def _missing(program):
    return JourneyError(f"{program} is not installed: ./scripts/install-deps installs every "
                        "program the journeys start")


def _run(arguments, **kwargs):
    try:
        return subprocess.run(arguments, check=True, capture_output=True, text=True, **kwargs)
    except FileNotFoundError:
        raise _missing(arguments[0]) from None


def _free_output(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return open(path, "ab")


# --- the desktop: X server, session bus, keyring, accessibility bus ----------------------------


class Desktop:
    """What a desktop session gives a program: an X server (Xvfb) of its own, a private session
    bus with an unlocked keyring (gnome-keyring) and the accessibility bus (at-spi2-core).

    One per journey process, made on first use and stopped at exit: the AT-SPI client of this
    process binds to one bus for good, so every test of a journey file shares it (each test still
    gets folders, a store and a program of its own)."""

    _shared = None

    @classmethod
    def shared(cls, screen):
        if cls._shared is None:
            desktop = cls(screen)
            desktop.start()
            atexit.register(desktop.stop)
            cls._shared = desktop
        return cls._shared

    def __init__(self, screen):
        self.screen = screen
        self.width, self.height = (int(v) for v in screen.split("x")[:2])
        self.folder = os.path.join(BUILD_DIR, "journeys", journey_name(), "desktop")
        self.home = os.path.join(self.folder, "home")
        self.runtime_dir = os.path.join(self.folder, "runtime")
        self.display = None
        self.bus_address = None
        self._processes = []  # (name, Popen), stopped in reverse order

    def start(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        for folder in (self.home, self.runtime_dir):
            os.makedirs(folder, exist_ok=True)
            os.chmod(folder, 0o700)
        try:
            self._start_x_server()
            self._start_bus()
            self._start_keyring()
            self._start_accessibility_bus()
        except BaseException:
            self.stop()
            raise

    def stop(self):
        _stop_processes(self._processes)

    def environment(self):
        """The environment of the desktop's own processes; a program's adds its folders."""
        env = dict(os.environ)
        for key in ("DBUS_SESSION_BUS_ADDRESS", "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK",
                    "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER"):
            env.pop(key, None)
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_RUNTIME_DIR": self.runtime_dir,
        })
        if self.display:
            env["DISPLAY"] = self.display
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def _spawn(self, name, arguments, **kwargs):
        return _spawn(self._processes, os.path.join(self.folder, f"{name}.log"), arguments,
                      env=self.environment(), **kwargs)

    def _start_x_server(self):
        read_end, write_end = os.pipe()
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise JourneyError("Xvfb did not start; see " + os.path.join(self.folder, "xvfb.log"))
        self.display = ":" + number

    def _start_bus(self):
        read_end, write_end = os.pipe()
        self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                             f"--print-address={write_end}"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            address = pipe.readline().strip()
        if not address:
            raise JourneyError("the session bus did not start")
        self.bus_address = address

    def name_has_owner(self, name):
        """Whether a service owns the name on the session bus."""
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
            capture_output=True, text=True, env=self.environment())
        return result.returncode == 0 and "boolean true" in result.stdout

    def _start_keyring(self):
        daemon = self._spawn("keyring", [
            "gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets",
            "--control-directory=" + os.path.join(self.runtime_dir, "keyring")],
            stdin=subprocess.PIPE)
        # --unlock reads the password until the end of input and makes the "login" keyring.
        daemon.stdin.write(KEYRING_PASSWORD)
        daemon.stdin.close()
        wait_until(lambda: self.name_has_owner("org.freedesktop.secrets")
                   or daemon.poll() is not None, message="the keyring daemon")
        if daemon.poll() is not None:
            raise JourneyError("gnome-keyring-daemon ended; see keyring.log")

    def _start_accessibility_bus(self):
        launcher = self._spawn("at-spi", ["/usr/libexec/at-spi-bus-launcher"])
        wait_until(lambda: self.name_has_owner("org.a11y.Bus") or launcher.poll() is not None,
                   message="the accessibility bus launcher")
        if launcher.poll() is not None:
            raise JourneyError("at-spi-bus-launcher ended; see at-spi.log")
        # This process reads the program's widgets over that bus from now on.
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address


_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _end_with_journey(signal_number=signal.SIGTERM):
    """For a child process: the kernel sends it the signal when the journey's process ends, so
    that no server or program outlives a journey killed by a time-out."""
    return lambda: _libc.prctl(_PR_SET_PDEATHSIG, int(signal_number), 0, 0, 0)


def _spawn(processes, log_path, arguments, **kwargs):
    os.makedirs(os.path.dirname(log_path), exist_ok=True)
    with open(log_path, "ab") as log:
        kwargs.setdefault("stdout", log)
        kwargs.setdefault("stderr", log)
        try:
            process = subprocess.Popen(arguments, preexec_fn=_end_with_journey(), **kwargs)
        except FileNotFoundError:
            raise _missing(arguments[0]) from None
    processes.append((os.path.basename(log_path), process))
    return process


def _stop_processes(processes):
    while processes:
        _, process = processes.pop()
        if process.stdin:
            process.stdin.close()
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(5)


# --- the session: a program's folders and its sample store ---------------------------------------


class Session:
    """One test's world on the desktop: private XDG folders (kept across restarts of the
    program), the defaults file pointing every store address at a sample store of its own."""

    def __init__(self, name, desktop, store_options=(), user_defaults=None):
        self.name = name
        self.desktop = desktop
        self.store_options = list(store_options)
        self.extra_defaults = dict(user_defaults or {})
        self.folder = os.path.join(BUILD_DIR, "journeys", name)
        self.screenshot_folder = os.path.join(BUILD_DIR, "screenshots", "journeys", name)
        self.home = os.path.join(self.folder, "home")
        self.config_dir = os.path.join(self.home, "config")
        self.data_dir = os.path.join(self.home, "data")
        self.cache_dir = os.path.join(self.home, "cache")
        self.defaults_path = os.path.join(self.config_dir, "Zarvel", "Zarvel.plist")
        self.store = None
        self._processes = []

    @property
    def application_support(self):
        """The program's own folder ($XDG_DATA_HOME/Zarvel)."""
        return os.path.join(self.data_dir, "Zarvel")

    @property
    def display(self):
        return self.desktop.display

    def start(self):
        for folder in (os.path.join(self.folder, "home"), self.screenshot_folder):
            shutil.rmtree(folder, ignore_errors=True)
        for name in ("zarvel.log", "sample-store.log", "failure.png"):
            with contextlib.suppress(FileNotFoundError):
                os.remove(os.path.join(self.folder, name))
        for folder in (os.path.dirname(self.defaults_path), self.data_dir, self.cache_dir,
                       self.screenshot_folder):
            os.makedirs(folder, exist_ok=True)
        for folder in (self.home, self.data_dir):
            os.chmod(folder, 0o700)
        try:
            self._start_store()
            self.write_defaults(self.initial_defaults())
        except BaseException:
            self.stop()
            raise

    def stop(self):
        _stop_processes(self._processes)

    def environment(self):
        env = self.desktop.environment()
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_dir,
            "XDG_DATA_HOME": self.data_dir,
            "XDG_CACHE_HOME": self.cache_dir,
        })
        return env

    def _start_store(self):
        # Previews are made once with ffmpeg and shared by every journey of the build.
        cache = os.path.join(BUILD_DIR, "journeys", "sample-store-cache")
        arguments = ["/usr/bin/python3",
                     os.path.join(SOURCE_DIR, "tools", "sample-store", "sample_store.py"),
                     "--port", "0", "--exit-on-stdin-close", "--cache-dir", cache]
        arguments += self.store_options
        process = _spawn(self._processes, os.path.join(self.folder, "sample-store.log"),
                         arguments, env=self.environment(), stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE)
        line = process.stdout.readline().decode()
        process.stdout.close()
        if not line.startswith("PORT "):
            raise JourneyError("the sample store did not start; see sample-store.log")
        self.store = SampleStore(f"http://127.0.0.1:{int(line.split()[1])}")

    # --- user defaults ---

    def initial_defaults(self):
        """The defaults file before the first start: every store address at the sample store
        (as ./scripts/run writes it), the licence agreed and the first-run windows seen, and the
        journey's own values."""
        url = self.store.url
        values = {
            # "secureUrl" and "dataUrl" come from the store's configuration, as at a real start.
            "defaultUrl": url, "apiUrl": url, "mediaUrl": url,
            "updateFeedURL": url + "/updates/appcast.xml",
            "betaUpdateFeedURL": url + "/updates/appcast-beta.xml",
            "mailingListUrl": url + "/mailinglist?email=%@",
            "artworkDiscogsUrl": url + "/discogs",
            "artworkDiscogsApiKey": "0123456789",
            "lastfmApiRoot": url + "/lastfm",
            "lastfmWebRoot": url + "/lastfm-web",
            "lastfmApiKey": "0123456789abcdef0123456789abcdef",
            "productSearchUrl": url,
            # The stand-ins' test keys (the retailer's secret is kept zlib-compressed).
            "productSearchAccessKeyId": "ZVSAMPLEKEYID0000001",
            "productSearchSecretKey": zlib.compress(b"zvsample/secret/key/for/the/stand/in/0001"),
            "crateSharingUrl": url + "/crate-sharing",
            "crateSharingKey": "0123456789abcdef0123456789abcdef01234567",
            "userHasAgreedLicense": True,
            "hasSeenWelcome": True,
            "hasSeenMailingList": True,
            "checkForUpdatesAtLaunch": False,
        }
        values.update(self.extra_defaults)
        return {k: v for k, v in values.items() if v is not None}

    def write_defaults(self, values):
        temporary = self.defaults_path + ".journey"
        with open(temporary, "wb") as f:
            plistlib.dump(values, f)
        os.replace(temporary, self.defaults_path)

    def read_defaults(self):
        with open(self.defaults_path, "rb") as f:
            return plistlib.load(f)


class SampleStore:
    """The sample store's control routes (tools/sample-store/README.md)."""

    def __init__(self, url):
        self.url = url

    def _call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.url + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read() or b"null")

    def catalogue(self):
        """The fixture identifiers of the catalogue (GET /__control/catalogue)."""
        return self._call("GET", "/__control/catalogue")

    def requests(self, path=None):
        """The requests received since the last clear, in order; only those whose path starts
        with path when given."""
        found = self._call("GET", "/__control/requests")["requests"]
        return [r for r in found if path is None or r["path"].startswith(path)]

    def clear_requests(self):
        self._call("POST", "/__control/requests/clear", {})

    def switch(self, **rule):
        """Changes the answers to matching requests (see the store's README); answers its id."""
        return self._call("POST", "/__control/switch", rule)["id"]

    def clear_switches(self):
        self._call("POST", "/__control/switches/clear", {})

    def control(self, method, path, body=None):
        """Any other control route, e.g. control("POST", "/__control/purchase", {...})."""
        return self._call(method, path, body)


# --- the accessibility tree ----------------------------------------------------------------------

_atspi = None


def _atspi_module():
    global _atspi
    if _atspi is None:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        _atspi = Atspi
    return _atspi


def _dispatch_accessibility_events():
    """Lets the AT-SPI client take the events it was sent (new windows and children), which
    keep its view of the tree current."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


class Widget:
    """One node of the program's accessibility tree, as a screen reader sees it."""

    def __init__(self, accessible):
        self._a = accessible

    def __repr__(self):
        return f"<{self.role} {self.name!r} at {self.extents}>"

    def __eq__(self, other):
        return isinstance(other, Widget) and self.path == other.path

    def __hash__(self):
        return hash(self.path)

    @property
    def path(self):
        return self._a.get_bus_name(), self._a.path if hasattr(self._a, "path") else id(self._a)

    @property
    def name(self):
        return self._a.get_name() or ""

    @property
    def description(self):
        return self._a.get_description() or ""

    @property
    def role(self):
        """The role's name: "push button", "page tab", "table cell", "label", "frame"..."""
        return self._a.get_role_name() or ""

    @property
    def extents(self):
        """(x, y, width, height) on the screen."""
        rect = self._a.get_extents(_atspi_module().CoordType.SCREEN)
        return rect.x, rect.y, rect.width, rect.height

    @property
    def center(self):
        x, y, width, height = self.extents
        return x + width // 2, y + height // 2

    def states(self):
        """The state names: "showing", "visible", "enabled", "selected", "checked", "focused"..."""
        Atspi = _atspi_module()
        state_set = self._a.get_state_set()
        return {Atspi.StateType(s).value_nick for s in state_set.get_states()}

    def has_state(self, state):
        return state in self.states()

    @property
    def text(self):
        """The text of a text field or label (its name when it has no text interface)."""
        text = self._a.get_text_iface() if hasattr(self._a, "get_text_iface") else None
        if text is not None:
            return text.get_text(0, text.get_character_count()) or ""
        return self.name

    @property
    def value(self):
        value = self._a.get_value_iface() if hasattr(self._a, "get_value_iface") else None
        return value.get_current_value() if value is not None else None

    def children(self):
        found = []
        for index in range(self._a.get_child_count()):
            child = self._a.get_child_at_index(index)
            if child is not None:
                found.append(Widget(child))
        return found

    @property
    def parent(self):
        parent = self._a.get_parent()
        return Widget(parent) if parent is not None else None

    def actions(self):
        action = self._a.get_action_iface()
        if action is None:
            return []
        return [action.get_action_name(i) for i in range(action.get_n_actions())]

    def do_action(self, name):
        """Runs the accessible action of that name (only where no input event can reach it)."""
        action = self._a.get_action_iface()
        for i in range(action.get_n_actions() if action else 0):
            if action.get_action_name(i) == name:
                return action.do_action(i)
        raise JourneyError(f"{self!r} has no action {name!r}")

    def walk(self, showing_only=True, depth=0, max_depth=60):
        """The node and every node below it, depth first. With showing_only, the children of
        nodes not showing on screen are skipped (a hidden page's whole subtree)."""
        yield self
        if depth >= max_depth:
            return
        for child in self.children():
            if showing_only and not child._showing():
                continue
            yield from child.walk(showing_only, depth + 1, max_depth)

    def _showing(self):
        try:
            return self._a.get_state_set().contains(_atspi_module().StateType.SHOWING)
        except Exception:
            return False

    def dump(self, showing_only=True, depth=0, max_depth=25):
        """The subtree as indented text, for failure messages."""
        lines = [("  " * depth) + repr(self)]
        if depth < max_depth:
            for child in self.children():
                if showing_only and not child._showing():
                    continue
                lines.append(child.dump(showing_only, depth + 1, max_depth))
        return "\n".join(lines)


def _matches(widget, name, role, name_contains, states, where):
    if role is not None and widget.role != role:
        return False
    if name is not None and widget.name != name:
        return False
    if name_contains is not None and name_contains.lower() not in widget.name.lower():
        return False
    if states and not set(states) <= widget.states():
        return False
    if where is not None and not where(widget):
        return False
    return True


# --- the program ----------------------------------------------------------------------------------


class App:
    """The zarvel process of a session: start, quit and restart it, find its widgets, use them."""

    def __init__(self, session, environment=None, web_views=False, opengl=False):
        self.session = session
        self.web_views = web_views
        self.opengl = opengl
        self.process = None
        self.extra_environment = dict(environment or {})
        self.log_path = os.path.join(session.folder, "zarvel.log")
        self._log_offset = 0
        self.runs = 0

    # --- life ---

    def environment(self):
        env = self.session.environment()
        # The X11 keymap library hands strndup strings that are not NUL-terminated within the
        # copied length, which the sanitizer's strict string checks report (as under
        # tests/support/run-under-xvfb).
        asan = ["strict_string_checks=0"]
        if self.web_views or self.opengl:
            # The web engine's own library frees objects through a base of another size; it
            # draws in software here (no GPU).
            env.update({"QT_QUICK_BACKEND": "software",
                        "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu"})
            asan.append("new_delete_type_mismatch=0")
        if self.opengl:
            # Web views that must draw composite through GLX, whose software driver keeps
            # allocations the leak check cannot attribute (as in the tests of web views in tabs).
            env["QT_XCB_GL_INTEGRATION"] = "xcb_glx"
            asan.append("detect_leaks=0")
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", "")] + asan))
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_XCB_GL_INTEGRATION": env.get("QT_XCB_GL_INTEGRATION", "none"),
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "ZV_AUDIO_SINK": "fakesink sync=true",
            "ZARVEL_STORE_WEBSITE_URL": self.session.store.url,
            "GST_REGISTRY": os.path.join(BUILD_DIR, "gstreamer-registry.bin"),
        })
        # A journey's own values come last; None takes a variable away.
        for key, value in self.extra_environment.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def start(self, arguments=(), wait_for_window=True):
        """Starts the program (with command-line arguments) and waits for its main window."""
        if self.running:
            raise JourneyError("the program runs already")
        self.runs += 1
        with open(self.log_path, "ab") as log:
            log.write(f"\n===== run {self.runs}: {' '.join(arguments)}\n".encode())
            self._log_offset = log.tell()
            self.process = subprocess.Popen([EXECUTABLE, *arguments], stdout=log,
                                            stderr=subprocess.STDOUT, env=self.environment(),
                                            preexec_fn=_end_with_journey(signal.SIGKILL))
        if wait_for_window:
            self.main_window(timeout=max(DEFAULT_TIMEOUT, 60))
        return self

    @property
    def running(self):
        return self.process is not None and self.process.poll() is None

    def log(self):
        """What the program wrote on this run (standard output and error)."""
        with open(self.log_path, "rb") as f:
            f.seek(self._log_offset)
            return f.read().decode(errors="replace")

    def check_alive(self):
        """Raises AppDied when the program has ended or a sanitizer has reported."""
        if self.process is None:
            raise AppDied("the program is not running")
        output = None
        if self.process.poll() is not None:
            output = self.log()
            raise AppDied(f"the program ended with status {self.process.returncode}:\n"
                          + _tail(output))
        # A report from a thread that has not ended the process yet still counts.

    def quit(self, timeout=None):
        """Quits as a user does (Ctrl+Q in the main window) and checks that the program ended
        cleanly: status 0 and no sanitizer report."""
        self.check_alive()
        self.focus_window()
        self.key("ctrl+q")
        return self.wait_for_exit(timeout)

    def wait_for_exit(self, timeout=None):
        """Waits for the program to end and checks that it ended cleanly."""
        try:
            self.process.wait(timeout or max(DEFAULT_TIMEOUT, 60))
        except subprocess.TimeoutExpired:
            raise JourneyError("the program did not end")
        output = self.log()
        status = self.process.returncode
        reports = [m for m in SANITIZER_MARKS if m in output]
        if status != 0 or reports:
            raise AppDied(f"the program ended with status {status}"
                          + (f" and reported {', '.join(reports)}" if reports else "") + ":\n"
                          + _tail(output))
        return status

    def restart(self, arguments=()):
        """Quits cleanly and starts again with the same folders."""
        self.quit()
        return self.start(arguments)

    def kill(self):
        """Ends the program at once (SIGKILL), without the quit path."""
        if self.running:
            self.process.kill()
            self.process.wait(10)

    def terminate(self):
        """SIGTERM, as at the session's end; the program saves and ends."""
        if self.running:
            self.process.send_signal(signal.SIGTERM)
        return self.wait_for_exit()

    # --- the accessibility tree ---

    def root(self):
        """The program's node in the accessibility tree."""
        self.check_alive()
        _dispatch_accessibility_events()
        desktop = _atspi_module().get_desktop(0)
        for index in range(desktop.get_child_count()):
            child = desktop.get_child_at_index(index)
            if child is None:
                continue
            try:
                if child.get_process_id() == self.process.pid:
                    return Widget(child)
            except Exception:
                continue
        return None

    def windows(self):
        root = self.root()
        return root.children() if root else []

    def main_window(self, timeout=None):
        """The main window (the window named "Zarvel"), waiting for it to show."""
        return self.window("Zarvel", timeout)

    def window(self, name, timeout=None):
        """The top-level window of that name (its title), waiting for it to show."""
        return self.wait_until(
            lambda: next((w for w in self.windows() if w.name == name and w._showing()), None),
            timeout, f"the window {name!r}")

    def find_all(self, name=None, role=None, name_contains=None, states=(), within=None,
                 where=None, showing_only=True):
        """Every widget that matches, in tree order: the exact accessible name, the role's name,
        a part of the name (any case), the states held, and a predicate. Only widgets showing on
        screen are looked at unless showing_only is False."""
        top = within or self.root()
        if top is None:
            return []
        return [w for w in top.walk(showing_only)
                if _matches(w, name, role, name_contains, states, where)]

    def find(self, name=None, role=None, name_contains=None, states=(), within=None,
             where=None, showing_only=True, timeout=None, index=0):
        """The first matching widget (see find_all), waiting up to timeout seconds for it."""
        description = ", ".join(f"{k}={v!r}" for k, v in
                                (("name", name), ("role", role), ("name_contains", name_contains),
                                 ("states", states)) if v)
        try:
            return self.wait_until(
                lambda: (lambda found: found[index] if len(found) > index else None)(
                    self.find_all(name, role, name_contains, states, within, where,
                                  showing_only)),
                timeout, f"a widget with {description}")
        except AppDied:
            raise
        except JourneyError as error:
            top = within or self.root()
            raise JourneyError(f"{error}\nwidgets showing:\n{top.dump() if top else '(none)'}")

    def column(self, table, header):
        """The cells showing in the table's column (named by its header), top to bottom."""
        x = self.find(name=header, role="table column header", within=table).extents[0]
        cells = [c for c in self.find_all(role="table cell", within=table) if c.extents[0] == x]
        return sorted(cells, key=lambda c: c.extents[1])

    def point_in_row(self, row_cell, column, x_offset=12):
        """A point in the column (named by its header) of the table row that holds row_cell,
        x_offset pixels into the column: where the text of a cell without an accessible name
        (a drawn link: label, artist) starts."""
        table = row_cell.parent
        header = self.find(name=column, role="table column header", within=table)
        return header.extents[0] + x_offset, row_cell.center[1]

    def exists(self, **criteria):
        return bool(self.find_all(**criteria))

    def wait_until(self, condition, timeout=None, message="the condition"):
        """wait_until that fails at once when the program dies."""
        return wait_until(condition, timeout, message, alive=self.check_alive)

    def wait_gone(self, timeout=None, **criteria):
        """Waits until no widget matches the criteria."""
        return self.wait_until(lambda: not self.find_all(**criteria), timeout,
                               f"no widget matching {criteria}")

    # --- input: real X events through xdotool ---

    def focus_window(self, name="Zarvel"):
        """Gives the keyboard focus to the program's window of that title (there is no window
        manager to do it on a click)."""
        def windows():
            found = subprocess.run(["xdotool", "search", "--all", "--pid", str(self.process.pid),
                                    "--onlyvisible", "--name", f"^{name}$"],
                                   capture_output=True, text=True, env=self.session.environment())
            return found.stdout.split()

        # A window being mapped again (a handed-over launch raising it) is briefly not viewable.
        found = self.wait_until(windows, timeout=5, message=f"a window {name!r} on the X server")
        self._xdotool("windowfocus", "--sync", found[0])

    def _xdotool(self, *arguments):
        self.check_alive()
        _run(["xdotool", *[str(a) for a in arguments]], env=self.session.environment())

    @staticmethod
    def _point(target):
        if isinstance(target, Widget):
            x, y, width, height = target.extents
            if width <= 0 or height <= 0:
                raise JourneyError(f"{target!r} has no area on screen")
            return x + width // 2, y + height // 2
        return int(target[0]), int(target[1])

    def move_to(self, target):
        x, y = self._point(target)
        self._xdotool("mousemove", "--sync", x, y)

    def click_at(self, x, y, button=1, repeat=1):
        self._xdotool("mousemove", "--sync", x, y, "click", "--repeat", repeat, "--delay", 60,
                      button)

    def click(self, target, button=1):
        """A click (button 1 left, 3 right) on the middle of a widget or at (x, y)."""
        x, y = self._point(target)
        self.click_at(x, y, button)

    def double_click(self, target):
        x, y = self._point(target)
        self.click_at(x, y, 1, repeat=2)

    def right_click(self, target):
        self.click(target, button=3)

    def press_and_hold(self, target, seconds=1.0, button=1):
        """Holds the button down on the target for seconds (what a delayed menu waits for)."""
        x, y = self._point(target)
        self._xdotool("mousemove", "--sync", x, y, "mousedown", button)
        time.sleep(seconds)  # the hold is the gesture itself
        self._xdotool("mouseup", button)

    def press(self, target, button=1):
        """Presses the button on the target and keeps it down (end with release())."""
        x, y = self._point(target)
        self._xdotool("mousemove", "--sync", x, y, "mousedown", button)

    def release(self, target=None, button=1):
        if target is not None:
            x, y = self._point(target)
            self._xdotool("mousemove", "--sync", x, y)
        self._xdotool("mouseup", button)

    def drag(self, source, destination, steps=12, button=1):
        """Presses on source, moves to destination in steps and releases there."""
        x0, y0 = self._point(source)
        x1, y1 = self._point(destination)
        self._xdotool("mousemove", "--sync", x0, y0, "mousedown", button)
        for step in range(1, steps + 1):
            self._xdotool("mousemove", "--sync", x0 + (x1 - x0) * step // steps,
                          y0 + (y1 - y0) * step // steps)
            time.sleep(0.03)  # the drag distance must be crossed in separate motion events
        self._xdotool("mouseup", button)

    def key(self, *keys):
        """Presses keys in turn, each a key name with modifiers: "Return", "ctrl+q", "space"."""
        self._xdotool("key", "--clearmodifiers", "--delay", 40, *keys)

    def type_text(self, text):
        """Types the text into the focused widget."""
        self._xdotool("type", "--clearmodifiers", "--delay", 30, text)

    # --- evidence ---

    def screenshot(self, name, widget=None):
        """Saves the screen (or the widget's area) as screenshots/journeys/<journey>/<name>.png
        under the build folder, and answers the path."""
        path = os.path.join(self.session.screenshot_folder, name + ".png")
        take_screenshot(self.session, path, widget.extents if widget else None)
        return path

    def user_defaults(self):
        """The defaults file as the program wrote it (a dict)."""
        return self.session.read_defaults()

    def read_file(self, path):
        """The bytes of a file the program wrote: a path relative to the home folder, or whole."""
        with open(path if os.path.isabs(path) else os.path.join(self.session.home, path),
                  "rb") as f:
            return f.read()


def take_screenshot(session, path, area=None):
    """Saves the session's screen, or an area (x, y, width, height) of it, as a PNG file."""
    desktop = session.desktop
    os.makedirs(os.path.dirname(path), exist_ok=True)
    arguments = ["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0",
                 "-video_size", f"{desktop.width}x{desktop.height}", "-i",
                 desktop.display + ".0+0,0", "-frames:v", "1"]
    if area:
        x, y, width, height = area
        x, y = max(0, x), max(0, y)
        width = min(width, desktop.width - x)
        height = min(height, desktop.height - y)
        arguments += ["-vf", f"crop={width}:{height}:{x}:{y}"]
    _run(arguments + [path], env=session.environment())
    return path


def _tail(text, lines=60):
    return "\n".join(text.splitlines()[-lines:])


# --- the test case ------------------------------------------------------------------------------


class JourneyCase(unittest.TestCase):
    """A journey: each test method gets a fresh session and a started program (self.app).

    Class attributes a journey may set:
      store_options   sample store options, e.g. ["--tracks", "200"]
      user_defaults   values for the defaults file before the first start (None removes one)
      screen          the X screen, "WIDTHxHEIGHTxDEPTH"
      environment     extra environment of the program (None removes a variable)
      web_views       True when the journey brings up the web engine (the welcome page does):
                      the engine's own sanitizer exception, software drawing
      opengl          True when web views must draw on screen (the welcome page, newsletters):
                      GLX as well, and no leak check (the GL driver's allocations)
      start_app       False to start the program in the test itself (self.app.start())
    """

    store_options = ()
    user_defaults = {}
    screen = "1400x900x24"
    environment = {}
    web_views = False
    opengl = False
    start_app = True

    def setUp(self):
        name = self.id().split(".")[-1]
        if name.startswith("test_"):
            name = name[5:]
        journey = journey_name()
        desktop = Desktop.shared(self.screen)
        self.session = Session(os.path.join(journey, name) if self._several_tests() else journey,
                               desktop, self.store_options, self.user_defaults)
        self.session.start()
        self.addCleanup(self.session.stop)
        self.store = self.session.store
        self.app = App(self.session, self.environment, self.web_views, self.opengl)
        self.addCleanup(self._end_program)
        if self.start_app:
            self.app.start()

    def _several_tests(self):
        """Whether the journey's file holds more than one test (each then gets a folder)."""
        module = sys.modules[type(self).__module__]
        cases = [c for c in vars(module).values()
                 if isinstance(c, type) and issubclass(c, unittest.TestCase)]
        return sum(len([n for n in dir(c) if n.startswith("test")]) for c in cases) > 1

    def _failed(self):
        outcome = getattr(self, "_outcome", None)
        result = getattr(outcome, "result", None)
        if result is None:
            return True
        problems = list(getattr(result, "errors", [])) + list(getattr(result, "failures", []))
        return any(test is self for test, _ in problems) or not getattr(outcome, "success", True)

    def _end_program(self):
        failed = self._failed()
        if failed:
            # What the screen showed when the journey failed, beside the program's output.
            try:
                take_screenshot(self.session, os.path.join(self.session.folder, "failure.png"))
            except Exception as error:
                print(f"journey: no failure screenshot: {error}", file=sys.stderr)
            print(f"journey: evidence kept in {self.session.folder}", file=sys.stderr)
        if self.app.running:
            if failed:
                self.app.kill()
            else:
                # A journey that did not quit itself still has to end cleanly.
                self.app.quit()

    # Shorthands
    def screenshot(self, name, widget=None):
        return self.app.screenshot(name, widget)


def main():
    """Runs the journeys of the calling module (unittest's main, verbose)."""
    # PyGObject's importer warns on every import; nothing a journey can act on.
    unittest.main(module="__main__", verbosity=2, warnings="ignore")
