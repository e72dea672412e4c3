"""The store's test-facing state: the record of requests, the switches, the account with its
sessions, cart, purchases and subscriptions, and the control routes."""

import datetime
import json
import threading

import artwork_services
import lastfm_artists
import ofinterest_fixtures
import generator

DEFAULT_USERNAME = "dj"
DEFAULT_PASSWORD = "secret"
# The newest versions the update feeds list; "link" replaces the newest item's download page
# and "body" the whole feed.
DEFAULT_UPDATES = {"version": "1.6.0", "betaVersion": "1.7.0", "link": None, "body": None,
                   "form": "zarvel"}


class Switch:
    """Changes the answers to matching requests (see README.md for the fields)."""

    def __init__(self, rule, ident):
        self.ident = ident
        self.rule = dict(rule)
        self.path = rule.get("path", "") or ""
        self.count = int(rule.get("count", -1))

    def matches(self, path):
        if not self.path:
            return True
        if self.path.endswith("*"):
            return path.startswith(self.path[:-1])
        return path == self.path

    def to_json(self):
        data = dict(self.rule)
        data["id"] = self.ident
        data["count"] = self.count
        return data


class AccountData:
    """What the store holds for the account: cart lines, purchases, subscriptions."""

    FIRST_LINE = 700001
    FIRST_DOWNLOAD = 800001
    FIRST_SUBSCRIPTION = 600001

    def __init__(self, catalogue):
        self.catalogue = catalogue
        self.lines = []  # dicts: id, kind, itemId, format, cents; newest last
        self.next_line = self.FIRST_LINE
        self.downloads = []  # dicts: id, trackId, format, received (datetime), downloaded
        self.next_download = self.FIRST_DOWNLOAD
        self.subscriptions = []  # (id, "performer" or "label", object)
        if catalogue is None:
            return
        now = datetime.datetime.combine(catalogue.today, datetime.time(12, 0))
        history = [(n, n, False) for n in range(1, 6)] + [(6, 10, True), (7, 20, True),
                                                          (8, 400, True)]
        for number, days, downloaded in history:
            track_id = generator.TRACK_BASE + number
            if track_id in catalogue.tracks_by_id:
                self.add_download(track_id, now - datetime.timedelta(days=days), downloaded)
        ident = self.FIRST_SUBSCRIPTION
        for kind, obj in (("performer", catalogue.performers[0]),
                          ("performer", catalogue.performers[1]),
                          ("label", catalogue.labels[0])):
            self.subscriptions.append((ident, kind, obj))
            ident += 1

    def add_download(self, track_id, received, downloaded=False):
        record = {"id": self.next_download, "trackId": track_id, "format": "mp3",
                  "received": received, "downloaded": downloaded}
        self.next_download += 1
        self.downloads.append(record)
        return record

    def add_line(self, kind, item_id, audio_format, cents):
        line = {"id": self.next_line, "kind": kind, "itemId": item_id, "format": audio_format,
                "cents": cents}
        self.next_line += 1
        self.lines.append(line)
        return line

    def has_bought(self, kind, item_id):
        if kind != "track":
            return False
        return any(d["trackId"] == item_id for d in self.downloads)


class State:
    def __init__(self, catalogue=None, audio=None, port=0, currency="1", territory="42"):
        self._lock = threading.Lock()
        self._requests = []
        self._switches = []
        self._next_switch = 1
        self._sessions = {}
        self._account = (DEFAULT_USERNAME, DEFAULT_PASSWORD)
        self.catalogue = catalogue
        self.audio = audio
        self.port = port
        self.currency = currency
        self.territory = territory
        self.require_session = True
        self.account = AccountData(catalogue)
        self._next_token = 1
        self.updates = dict(DEFAULT_UPDATES)

    @property
    def lock(self):
        """Guards the account data while a route reads or changes it."""
        return self._lock

    def token(self):
        with self._lock:
            self._next_token += 1
            return "%08x" % (self._next_token * 2654435761 % 0xFFFFFFFF)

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
    def add_switch(self, rule):
        with self._lock:
            switch = Switch(rule, self._next_switch)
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
                    return switch.rule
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
            self.require_session = True
            self.account = AccountData(self.catalogue)
            self.updates = dict(DEFAULT_UPDATES)


def _fixtures(catalogue):
    """A few identifiers of each kind, for tests to name."""
    if catalogue is None:
        return {}
    first = catalogue.releases[0]
    restricted = next((r.id for r in catalogue.releases if r.restricted), None)
    discounted = next((r.id for r in catalogue.releases if r.discount_cents is not None), None)
    performer = catalogue.performers[0]
    return {
        "seed": catalogue.seed,
        "tracks": catalogue.size,
        "today": catalogue.today.isoformat(),
        "genres": [{"id": g.id, "name": g.name} for g in catalogue.genres],
        "drumAndBassGenre": catalogue.genres_by_name["drum & bass"].id,
        "firstRelease": first.id,
        "releaseTracks": [t.id for t in catalogue.release_tracks(first)],
        "labels": [x.id for x in catalogue.labels if x.releases][:5],
        "performers": [x.id for x in catalogue.performers[:5]],
        "releases": [x.id for x in catalogue.releases[:5]],
        "tracksSample": [x.id for x in catalogue.tracks[:5]],
        "charts": [x.id for x in catalogue.charts[:5]],
        "chart100": catalogue.charts[0].id,
        "chart100Tracks": len(catalogue.charts[0].tracks),
        "features": sorted(catalogue.features)[:3],
        "search1000": {"query": generator.SEARCH_1000_WORD.lower(),
                       "count": min(1000, catalogue.size)},
        "searchPerformer": {"query": performer.name, "performer": performer.id},
        "searchAllKinds": _search_all_kinds(catalogue),
        "searchOne": _search_one(catalogue),
        "restrictedRelease": restricted,
        "discountedRelease": discounted,
        "alsoBoughtRelease": next(r.id for r in catalogue.releases if catalogue.also_bought(r)),
        "releaseWithoutAlsoBought": next(
            (r.id for r in catalogue.releases if not catalogue.also_bought(r)), None),
        "remixerOnlyRelease": _remixer_only_release(catalogue),
        "chartMatchedAtThirdTrack": _chart_matched_at_third_track(catalogue),
        "artwork": artwork_services.fixtures(catalogue),
        "lastfm": lastfm_artists.fixtures(catalogue),
        "ofInterest": ofinterest_fixtures.fixtures(catalogue),
    }


_KIND_WORDS = ("Artist", "Label", "Release", "Chart", "Track")


def _search_all_kinds(catalogue):
    """A four-letter search text whose results (at most 100) hold all five kinds, with the
    kinds' type words in the order their first results arrive."""
    catalogue.search("")  # waits for the search index
    seen = set()
    for word in catalogue._vocabulary:
        prefix = word[:4]
        if len(prefix) < 4 or prefix in seen:
            continue
        seen.add(prefix)
        found = catalogue.search(prefix)
        kinds = []
        for kind, _ in found:
            if _KIND_WORDS[kind] not in kinds:
                kinds.append(_KIND_WORDS[kind])
        if len(found) <= 100 and len(kinds) == 5:
            return {"query": prefix, "count": len(found), "kinds": kinds}
    return None


def _search_one(catalogue):
    """A search text with exactly one result."""
    catalogue.search("")
    for word in catalogue._vocabulary:
        if len(word) > 3 and len(catalogue.search(word)) == 1:
            return {"query": word}
    return None


def _remixer_only_release(catalogue):
    """The release that credits a performer only as the remixer of one of its tracks."""
    release = catalogue.remixer_release
    if release is None:
        return None
    return {"release": release.id, "performer": release.remixers[0].id,
            "label": release.label.id, "genre": release.genre.id,
            "artists": [a.id for a in release.artists], "daysAgo": release.days_ago}


def _chart_matched_at_third_track(catalogue):
    """A chart whose third track's remixer is on neither earlier track, with the labels of its
    first track and of its third."""
    found = catalogue.chart_matched_at_third_track()
    if found is None:
        return None
    chart, remixer = found
    return {"chart": chart.id, "performer": remixer.id,
            "firstTrackLabel": chart.tracks[0].release.label.id,
            "thirdTrackLabel": chart.tracks[2].release.label.id, "daysAgo": chart.days_ago}


def _seed_cart(state, body):
    """Appends cart lines as if the account had added them in order: {"lines": [{"kind",
    "itemId", "format"}...]}; answers {"lineIds": [...]}."""
    import account  # the cart's prices are the account routes'
    lines = body.get("lines") if isinstance(body, dict) else None
    if not isinstance(lines, list):
        return 400, {"error": "lines is a list of {kind, itemId, format}"}
    chosen = []
    for line in lines:
        kind = line.get("kind") if isinstance(line, dict) else None
        item = account._item(state, kind, line.get("itemId")) if kind in (
            "track", "release", "chart") else None
        if item is None:
            return 400, {"error": "no such item"}
        chosen.append((kind, line["itemId"], str(line.get("format", "mp3")),
                       account._cents(kind, item)))
    with state.lock:
        made = [state.account.add_line(*x)["id"] for x in chosen]
    return 200, {"lineIds": made}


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
        if "username" in body or "password" in body:
            state.set_account(body.get("username"), body.get("password"))
        if "requireSession" in body:
            state.require_session = bool(body["requireSession"])
        return 200, {"ok": True}
    if path == "/updates" and request.method == "POST":
        if not isinstance(body, dict) or not set(body) <= set(DEFAULT_UPDATES):
            return 400, {"error": "updates take version, betaVersion, link, body and form"}
        if body.get("form", "zarvel") not in ("zarvel", "enclosure"):
            return 400, {"error": "form is zarvel or enclosure"}
        with state.lock:
            state.updates.update(body)
        return 200, {"ok": True}
    if path == "/catalogue" and request.method == "GET":
        return 200, _fixtures(state.catalogue)
    if path == "/cart" and request.method == "GET":
        with state.lock:
            lines = [dict(line) for line in state.account.lines]
        return 200, {"lines": lines}
    if path == "/cart" and request.method == "POST":
        return _seed_cart(state, body)
    if path == "/purchase" and request.method == "POST":
        catalogue = state.catalogue
        ids = body.get("trackIds", []) if isinstance(body, dict) else []
        if any(catalogue is None or t not in catalogue.tracks_by_id for t in ids):
            return 400, {"error": "no such track"}
        now = datetime.datetime.combine(catalogue.today, datetime.time(12, 0)) if ids else None
        size = body.get("fileSize", 0) if isinstance(body, dict) else 0
        if not isinstance(size, int) or size < 0:
            return 400, {"error": "fileSize is a byte count"}
        with state.lock:
            made = []
            for t in ids:
                record = state.account.add_download(t, now)
                if size:
                    record["fileSize"] = size
                made.append(record["id"])
        return 200, {"downloadIds": made}
    if path == "/crate-sharing":
        import sharing
        return sharing.control(request, state, body)
    if path == "/artwork":
        return artwork_services.control(request, state, body)
    return 404, {"error": "no such control route"}
