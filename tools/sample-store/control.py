"""The store's test-facing state: the record of requests, the switches and the account."""

import json
import threading

DEFAULT_USERNAME = "dj"
DEFAULT_PASSWORD = "secret"


class Switch:
    """Changes the answers to matching requests (see README.md for the fields)."""

    def __init__(self, spec, ident):
        self.ident = ident
        self.spec = dict(spec)
        self.path = spec.get("path", "") or ""
        self.count = int(spec.get("count", -1))

    def matches(self, path):
        if not self.path:
            return True
        if self.path.endswith("*"):
            return path.startswith(self.path[:-1])
        return path == self.path

    def to_json(self):
        data = dict(self.spec)
        data["id"] = self.ident
        data["count"] = self.count
        return data


class State:
    def __init__(self):
        self._lock = threading.Lock()
        self._requests = []
        self._switches = []
        self._next_switch = 1
        self._sessions = {}
        self._account = (DEFAULT_USERNAME, DEFAULT_PASSWORD)

    # The record
    def record(self, request):
        with self._lock:
            self._requests.append(request.to_json())

    def requests(self):
        with self._lock:
            return list(self._requests)

    def clear_requests(self):
        with self._lock:
            self._requests.clear()

    # Switches
    def add_switch(self, spec):
        with self._lock:
            switch = Switch(spec, self._next_switch)
            self._next_switch += 1
            self._switches.append(switch)
            return switch.ident

    def clear_switches(self):
        with self._lock:
            self._switches.clear()

    def switches(self):
        with self._lock:
            return [s.to_json() for s in self._switches]

    def take_switch(self, path):
        """The first switch that applies to path, used up by one when it has a count."""
        with self._lock:
            for switch in self._switches:
                if switch.count != 0 and switch.matches(path):
                    if switch.count > 0:
                        switch.count -= 1
                        if switch.count == 0:
                            self._switches.remove(switch)
                    return switch.spec
        return None

    # Account and sessions
    def set_account(self, username, password):
        with self._lock:
            self._account = (username, password)

    def check_account(self, username, password):
        with self._lock:
            return (username, password) == self._account

    def add_session(self, session, username):
        with self._lock:
            self._sessions[session] = username

    def session_user(self, session):
        with self._lock:
            return self._sessions.get(session)

    def reset(self):
        with self._lock:
            self._requests.clear()
            self._switches.clear()
            self._sessions.clear()
            self._account = (DEFAULT_USERNAME, DEFAULT_PASSWORD)


def handle(request, state):
    """The control routes below /__control/; returns (status, JSON value)."""
    path = request.path[len("/__control"):]
    body = {}
    if request.body:
        try:
            body = json.loads(request.body.decode("utf-8"))
        except ValueError:
            return 400, {"error": "body is not JSON"}
    if path == "/ping":
        return 200, {"ok": True}
    if path == "/requests" and request.method == "GET":
        return 200, {"requests": state.requests()}
    if path == "/requests/clear" and request.method == "POST":
        state.clear_requests()
        return 200, {"ok": True}
    if path == "/reset" and request.method == "POST":
        state.reset()
        return 200, {"ok": True}
    if path == "/switch" and request.method == "POST":
        if not isinstance(body, dict):
            return 400, {"error": "a switch is a JSON object"}
        return 200, {"id": state.add_switch(body)}
    if path == "/switches" and request.method == "GET":
        return 200, {"switches": state.switches()}
    if path == "/switches/clear" and request.method == "POST":
        state.clear_switches()
        return 200, {"ok": True}
    if path == "/account" and request.method == "POST":
        state.set_account(body.get("username"), body.get("password"))
        return 200, {"ok": True}
    return 404, {"error": "no such control route"}
