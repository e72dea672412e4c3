"""The generated catalogue: genres, labels, performers, releases with tracks, charts and
features, made from a seed, with the indexes the routes answer from.

Identifiers are fixed ranges (README.md): genres 1-12, labels 100001-, performers 200001-,
releases 300001- (newest first), tracks 1000001- (in release order), charts 500001-, features
900001-. Everything depends only on the seed and the size, except the dates, which count back
from the catalogue's "today"."""

import bisect
import datetime
import random
import re
import threading

GENRE_NAMES = [
    "Drum & Bass", "Deep House", "Techno", "Tech House", "Trance", "Progressive House",
    "Breaks", "Dubstep", "Electro House", "Minimal", "Hard Dance", "Chill Out",
]

LABEL_BASE = 100000
PERFORMER_BASE = 200000
RELEASE_BASE = 300000
CHART_BASE = 500000
TRACK_BASE = 1000000
FEATURE_HOME_RELEASES = 900001
FEATURE_HOME_CHARTS = 900002
FEATURE_HOME_LABELS = 900003
GENRE_FEATURE_BASE = 910000

LABEL_IMAGE_BASE = 1000000
PERFORMER_IMAGE_BASE = 2000000
RELEASE_IMAGE_BASE = 3000000
CHART_IMAGE_BASE = 5000000

SEARCH_1000_WORD = "Lumen"
NEW_RELEASE_DAYS = 28

_ADJECTIVES = [
    "Deep", "Blue", "Silent", "Electric", "Golden", "Hidden", "Lost", "Midnight", "Neon", "Solar",
    "Velvet", "Crystal", "Frozen", "Liquid", "Distant", "Broken", "Endless", "Hollow", "Rising",
    "Wild", "Secret", "Urban", "Cosmic", "Amber", "Iron", "Paper", "Glass", "Northern", "Quiet",
    "Restless", "Scarlet", "Hazy", "Bright", "Lunar", "Static", "Warm",
]
_NOUNS = [
    "Horizon", "Signal", "Motion", "River", "Engine", "Garden", "Pulse", "Circuit", "Harbour",
    "Shadow", "Window", "Mirror", "Current", "Orbit", "Voltage", "Tide", "Skyline", "Frequency",
    "Lantern", "Meadow", "Compass", "Station", "Spiral", "Canyon", "Echo", "Ember", "Machine",
    "Desert", "Island", "Fever", "Ritual", "Vertigo", "Monsoon", "Prism", "Nomad", "Riddle",
]
_SYLLABLES = [
    "ka", "ro", "mi", "zel", "tor", "vin", "sa", "lo", "nar", "bek", "ul", "dra", "fen", "qui",
    "mo", "ras", "te", "ly", "gor", "an", "vex", "ori", "pa", "sen", "dul", "kri", "ya", "zo",
]
_LABEL_SUFFIXES = ["Records", "Recordings", "Audio", "Music", "Sound", "Tracks", "Digital"]
_MIXES = ["Extended Mix", "Dub Mix", "Radio Edit", "Club Mix", "Instrumental"]
_RELEASE_SIZES = [1, 2, 2, 3, 3, 4, 4, 4, 5, 6, 8]
_TOKEN = re.compile(r"[0-9a-z]+")


def tokens(text):
    """The search words of a text: runs of letters and digits, lower-cased."""
    return _TOKEN.findall(text.lower())


class Genre:
    __slots__ = ("id", "index", "name")

    def __init__(self, index, name):
        self.index, self.id, self.name = index, index + 1, name


class Label:
    __slots__ = ("id", "index", "name", "genre", "image", "releases", "featured")

    def __init__(self, index, name, genre):
        self.index, self.id, self.name, self.genre = index, LABEL_BASE + index + 1, name, genre
        self.image = LABEL_IMAGE_BASE + index + 1
        self.releases = []
        self.featured = index % 3 == 0


class Performer:
    __slots__ = ("id", "index", "name", "image", "releases")

    def __init__(self, index, name):
        self.index, self.id, self.name = index, PERFORMER_BASE + index + 1, name
        self.image = PERFORMER_IMAGE_BASE + index + 1
        self.releases = []


class Release:
    __slots__ = ("id", "index", "name", "label", "genre", "artists", "remixers", "days_ago", "date",
                 "cents", "discount_cents", "catalog_number", "restricted", "exclusive",
                 "first_track", "track_count", "popularity", "featured", "image")

    @property
    def tracks_range(self):
        return range(self.first_track, self.first_track + self.track_count)


class Track:
    __slots__ = ("id", "index", "release", "number", "title", "mix", "remixer", "seconds",
                 "popularity")

    @property
    def performers(self):
        """(performer, role) pairs: the release's artists, then the remixer."""
        pairs = [(p, "Artist") for p in self.release.artists]
        if self.remixer is not None and self.remixer not in self.release.artists:
            pairs.append((self.remixer, "Remixer"))
        return pairs

    @property
    def cents(self):
        return 249 if self.release.exclusive else 199


class Chart:
    __slots__ = ("id", "index", "name", "genre", "author", "days_ago", "date", "tracks",
                 "description", "featured", "image")


class Feature:
    __slots__ = ("id", "type", "name", "items")

    def __init__(self, ident, type_, name, items):
        self.id, self.type, self.name, self.items = ident, type_, name, items


def _unique(name, taken):
    candidate, n = name, 2
    while candidate in taken:
        candidate = "%s %d" % (name, n)
        n += 1
    taken.add(candidate)
    return candidate


class Catalogue:
    def __init__(self, tracks=2000, seed=1, today=None):
        if tracks < 10 or tracks > 100000:
            raise ValueError("the catalogue holds 10 to 100000 tracks")
        self.size = tracks
        self.seed = seed
        self.today = today or datetime.datetime.now(datetime.timezone.utc).date()
        rng = random.Random(seed)
        self._build_people(rng)
        self._build_releases(rng)
        self._credit_remixer()
        self._build_indexes()
        self._build_charts(rng)
        self._build_features()
        self._ages_cache = {}
        self._search_ready = threading.Event()
        self._search_cache = {}
        self._search_lock = threading.Lock()

    # Building
    def _name(self, rng, parts):
        return "".join(rng.choice(_SYLLABLES) for _ in range(parts)).capitalize()

    def _build_people(self, rng):
        self.genres = [Genre(i, name) for i, name in enumerate(GENRE_NAMES)]
        taken = set()
        label_count = max(3, self.size // 50)
        self.labels = []
        for i in range(label_count):
            name = _unique("%s %s" % (self._name(rng, 2), rng.choice(_LABEL_SUFFIXES)), taken)
            self.labels.append(Label(i, name, self.genres[rng.randrange(len(self.genres))]))
        performer_count = max(6, self.size // 10)
        self.performers = []
        for i in range(performer_count):
            form = rng.random()
            if form < 0.2:
                name = "DJ " + self._name(rng, 2)
            elif form < 0.35:
                name = self._name(rng, 3)
            else:
                name = "%s %s" % (self._name(rng, 2), self._name(rng, 2 + (i % 2)))
            self.performers.append(Performer(i, _unique(name, taken)))

    def _build_releases(self, rng):
        rand = rng.random  # choice() and randrange() cost several times more per call

        def pick(items):
            return items[int(rand() * len(items))]

        sizes = []
        left = self.size
        while left > 0:
            size = min(left, pick(_RELEASE_SIZES))
            sizes.append(size)
            left -= size
        release_count = len(sizes)
        per_day = max(1, release_count // 1000)
        stride = max(1, self.size // 1000)
        lumen_left = min(1000, self.size)
        performers = self.performers
        # Every performer gets at least one release: the first releases walk through them.
        self.releases, self.tracks = [], []
        for r, size in enumerate(sizes):
            release = Release()
            release.index, release.id = r, RELEASE_BASE + r + 1
            release.image = RELEASE_IMAGE_BASE + r + 1
            label = pick(self.labels)
            release.label = label
            release.genre = label.genre if rand() < 0.8 else \
                pick(self.genres)
            first = performers[r] if r < len(performers) else \
                pick(performers)
            release.artists = [first]
            if rand() < 0.25:
                other = pick(performers)
                if other is not first:
                    release.artists.append(other)
            release.days_ago = r // per_day
            release.date = (self.today - datetime.timedelta(days=release.days_ago)).isoformat()
            release.exclusive = r % 11 == 4
            release.restricted = r % 25 == 24
            track_cents = 249 if release.exclusive else 199
            # Several tracks sell for less together, rounded to the next .99.
            release.cents = (size * 149 // 100 + 1) * 100 - 1 if size > 1 else track_cents
            release.discount_cents = release.cents * 7 // 10 if r % 7 == 5 else None
            release.catalog_number = "%s%03d" % (
                "".join(w[0] for w in label.name.split()).upper(), r % 1000 + 1)
            suffix = "" if size == 1 else (" EP" if size < 6 else " LP")
            release.name = "%s %s%s" % (pick(_ADJECTIVES), pick(_NOUNS), suffix)
            release.first_track = len(self.tracks)
            release.track_count = size
            release.featured = r % 7 == 3
            self.releases.append(release)
            label.releases.append(release)
            for a in release.artists:
                a.releases.append(release)
            popularity = 0.0
            for n in range(size):
                t = Track()
                t.index = len(self.tracks)
                t.id = TRACK_BASE + t.index + 1
                t.release = release
                t.number = n + 1
                if t.index % stride == 0 and lumen_left > 0:
                    t.title = "%s %s" % (SEARCH_1000_WORD, pick(_NOUNS))
                    lumen_left -= 1
                else:
                    t.title = "%s %s" % (pick(_ADJECTIVES), pick(_NOUNS))
                t.remixer = None
                if n == 0:
                    t.mix = "Original Mix"
                elif rand() < 0.5:
                    t.remixer = pick(performers)
                    t.mix = "%s Remix" % t.remixer.name
                else:
                    t.mix = pick(_MIXES)
                t.seconds = 180 + int(rand() * 360)
                # Recent tracks sell better; the rest is chance.
                t.popularity = rand() ** 2 + 1.0 / (1 + release.days_ago / 30.0)
                popularity += t.popularity
                self.tracks.append(t)
            release.popularity = popularity / size
        # Small catalogues have more performers than releases: the rest join as second artists.
        for i in range(len(sizes), len(performers)):
            release = self.releases[i % len(sizes)]
            release.artists.append(performers[i])
            performers[i].releases.append(release)

    def _credit_remixer(self):
        """One recent release also credits the remixer of one of its tracks, in the release
        lists, as the store does for remix releases: the performer is on it only as remixer.
        Chosen without the seed's random numbers, so nothing else of the catalogue moves."""
        self.remixer_release = None
        for release in self.releases:
            release.remixers = []
        for release in self.releases[1:]:
            artists = set(release.artists)
            for index in release.tracks_range:
                remixer = self.tracks[index].remixer
                if remixer is not None and remixer not in artists:
                    release.remixers = [remixer]
                    self.remixer_release = release
                    return

    def chart_matched_at_third_track(self):
        """(chart, performer): the newest list chart whose third track has a remixer who is on
        neither of its first two tracks, or None."""
        for chart in self.charts[1:]:
            if len(chart.tracks) < 3 or chart.tracks[2].remixer is None:
                continue
            remixer = chart.tracks[2].remixer
            earlier = {p.id for t in chart.tracks[:2] for p, _ in t.performers}
            if remixer.id not in earlier:
                return chart, remixer
        return None

    def _build_indexes(self):
        self.tracks_by_id = {t.id: t for t in self.tracks}
        self.releases_by_id = {r.id: r for r in self.releases}
        self.labels_by_id = {x.id: x for x in self.labels}
        self.performers_by_id = {x.id: x for x in self.performers}
        self.genres_by_id = {g.id: g for g in self.genres}
        self.genres_by_name = {g.name.lower(): g for g in self.genres}
        by_popularity = sorted(self.tracks, key=lambda t: (-t.popularity, t.id))
        self.popular = by_popularity
        self.popular_rank = {t.id: i for i, t in enumerate(by_popularity)}
        half = len(self.releases) // 2
        self.popular_classic = [t for t in by_popularity if t.release.index >= half]
        self.popular_by_genre = {g.id: [] for g in self.genres}
        self.classic_by_genre = {g.id: [] for g in self.genres}
        self.genre_position = {}
        for t in by_popularity:
            pool = self.popular_by_genre[t.release.genre.id]
            self.genre_position[t.id] = len(pool)
            pool.append(t)
            if t.release.index >= half:
                self.classic_by_genre[t.release.genre.id].append(t)
        self.tracks_by_genre = {g.id: [] for g in self.genres}
        self.releases_by_genre = {g.id: [] for g in self.genres}
        for r in self.releases:
            self.releases_by_genre[r.genre.id].append(r)
            self.tracks_by_genre[r.genre.id].extend(self.tracks[i] for i in r.tracks_range)
        self.featured_releases = [r for r in self.releases if r.featured]
        self.featured_labels = [x for x in self.labels if x.featured]

    def _build_charts(self, rng):
        count = max(3, min(500, self.size // 100))
        self.charts = []
        for c in range(count):
            chart = Chart()
            chart.index, chart.id = c, CHART_BASE + c + 1
            chart.image = CHART_IMAGE_BASE + c + 1
            chart.days_ago = c * 3
            chart.date = (self.today - datetime.timedelta(days=chart.days_ago)).isoformat()
            chart.author = self.performers[c % len(self.performers)]
            chart.featured = c % 2 == 0
            if c == 0:
                chart.genre = None
                chart.name = "Trackmoor Top 100"
                chart.tracks = self.popular[:100]
                chart.description = "The hundred most downloaded tracks in the store."
            else:
                chart.genre = self.genres[(c - 1) % len(self.genres)]
                pool = self.popular_by_genre[chart.genre.id]
                if len(pool) < 10:
                    pool = self.popular
                picks = sorted(rng.sample(range(len(pool)), min(10, len(pool))))
                chart.tracks = [pool[i] for i in picks]
                chart.name = "%s's %s %s" % (chart.author.name, rng.choice(_ADJECTIVES),
                                             rng.choice(_NOUNS))
                chart.description = "Ten %s favourites picked by %s." % (
                    chart.genre.name, chart.author.name)
            self.charts.append(chart)
        self.charts_by_id = {x.id: x for x in self.charts}
        self.featured_charts = [x for x in self.charts if x.featured]

    def _build_features(self):
        self.features = {}

        def add(ident, type_, name, items):
            self.features[ident] = Feature(ident, type_, name, items)

        add(FEATURE_HOME_RELEASES, "Release", "Featured Releases", self.featured_releases[:12])
        add(FEATURE_HOME_CHARTS, "Chart", "Featured Charts", self.featured_charts[:8])
        add(FEATURE_HOME_LABELS, "Label", "Featured Labels", self.featured_labels[:8])
        for g in self.genres:
            base = GENRE_FEATURE_BASE + 10 * g.id
            add(base + 1, "Release", "Featured %s Releases" % g.name,
                [r for r in self.releases_by_genre[g.id] if r.featured][:8])
            add(base + 2, "Chart", "%s Charts" % g.name,
                [c for c in self.featured_charts if c.genre is g][:6])
            add(base + 3, "Label", "%s Labels" % g.name,
                [x for x in self.featured_labels if x.genre is g][:6])

    # Queries
    def genre_features(self, genre):
        base = GENRE_FEATURE_BASE + 10 * genre.id
        return [self.features[base + k] for k in (1, 2, 3)]

    def release_tracks(self, release):
        return self.tracks[release.first_track:release.first_track + release.track_count]

    def tracks_of_performer(self, performer):
        """Newest first: its releases' tracks (as artist) and its remixes."""
        found = [t for r in performer.releases for t in self.release_tracks(r)]
        seen = {t.id for t in found}
        found.extend(t for t in self._remixes().get(performer.id, ()) if t.id not in seen)
        found.sort(key=lambda t: t.index)
        return found

    def _remixes(self):
        remixes = getattr(self, "_remix_index", None)
        if remixes is None:
            remixes = {}
            for t in self.tracks:
                if t.remixer is not None:
                    remixes.setdefault(t.remixer.id, []).append(t)
            self._remix_index = remixes
        return remixes

    def similar_tracks(self, track):
        pool = self.popular_by_genre[track.release.genre.id]
        position = self.genre_position[track.id]
        near = pool[max(0, position - 10):position] + pool[position + 1:position + 11]
        return sorted(near, key=lambda t: abs(self.popular_rank[t.id] - self.popular_rank[track.id]))

    def between(self, items, start, end):
        """The items (newest first: tracks, releases or charts) dated from start to end; the
        bounds are texts beginning YYYY-MM-DD, either may be missing."""
        def age(text):
            try:
                return (self.today - datetime.date.fromisoformat(text[:10])).days
            except (TypeError, ValueError):
                return None
        youngest, oldest = age(end), age(start)
        if youngest is None and oldest is None:
            return items
        ages = self._ages(items)
        low = bisect.bisect_left(ages, youngest) if youngest is not None else 0
        high = bisect.bisect_right(ages, oldest) if oldest is not None else len(items)
        return items[low:high]

    def _ages(self, items):
        """The ages in days along a list; kept for the catalogue's own long lists."""
        cached = self._ages_cache.get(id(items))
        if cached is not None and cached[0] is items:
            return cached[1]
        ages = [x.release.days_ago if isinstance(x, Track) else x.days_ago for x in items]
        if len(items) > 1000:
            if len(self._ages_cache) > 64:
                self._ages_cache.clear()
            self._ages_cache[id(items)] = (items, ages)
        return ages

    # Search
    def build_search_index(self):
        index = {}

        def add(key, text):
            for word in set(tokens(text)):
                index.setdefault(word, []).append(key)

        for p in self.performers:
            add((0, p.id), p.name)
        for x in self.labels:
            add((1, x.id), x.name)
        for r in self.releases:
            add((2, r.id), r.name + " " + " ".join(a.name for a in r.artists))
        for c in self.charts:
            add((3, c.id), c.name + " " + c.author.name)
        for t in self.tracks:
            add((4, t.id), "%s %s %s" % (t.title, t.mix, " ".join(p.name for p, _ in t.performers)))
        self._search_index = index
        self._vocabulary = sorted(index)
        self._search_ready.set()

    def search(self, text, kind=None):
        """(kind, id) pairs that match every word of text; kind 0 performer, 1 label, 2 release,
        3 chart, 4 track."""
        words = tuple(sorted(set(tokens(text or ""))))
        key = (words, kind)
        with self._search_lock:
            cached = self._search_cache.get(key)
        if cached is not None:
            return cached
        self._search_ready.wait()
        found = None
        for word in words:
            keys = set()
            start = bisect.bisect_left(self._vocabulary, word)
            for token in self._vocabulary[start:]:
                if not token.startswith(word):
                    break
                keys.update(self._search_index[token])
            found = keys if found is None else found & keys
            if not found:
                break
        result = sorted(k for k in (found or ()) if kind is None or k[0] == kind)
        with self._search_lock:
            if len(self._search_cache) > 200:
                self._search_cache.clear()
            self._search_cache[key] = result
        return result

    def item(self, kind, ident):
        table = (self.performers_by_id, self.labels_by_id, self.releases_by_id,
                 self.charts_by_id, self.tracks_by_id)[kind]
        return table.get(ident)
