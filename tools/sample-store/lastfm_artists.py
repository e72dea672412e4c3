"""The Last.fm artist service's stand-in: GET /lastfm/2.0/?method=artist.getinfo|getsimilar|
getimages|getevents&artist=NAME&api_key=KEY&format=json (JSON answers), and the small web pages
of the web root /lastfm-web that the biographies link to.

Its artists are the catalogue's performers, found by name in any case. A performer whose index
is 1 modulo 4 has no store picture (catalogue.py leaves it out); one whose index is 5 modulo 8
has no Last.fm pictures either. The artist named by the fixture "lastfmLoneObjects" answers
every one-element list as a lone object. An unknown name, or a key that is not 32 lower-case
hexadecimal digits, gets {"error": N, "message": ...} with status 400."""

import json
import re
from html import escape
from urllib.parse import quote, quote_plus

from http_types import Answer

JSON = "application/json; charset=utf-8"
LONE_OBJECTS = "lastfmLoneObjects"
MISSING_SIMILAR = "Nobody The Store Knows"
_KEY = re.compile(r"[0-9a-f]{32}\Z")
_SIZES = (("small", 34), ("medium", 64), ("large", 126), ("extralarge", 252), ("original", 300))
_IMAGE_BASE = 770000


def has_store_picture(performer):
    return performer.index % 4 != 1


def has_lastfm_pictures(performer):
    return performer.index % 8 != 5


def fixtures(catalogue):
    """What /__control/catalogue lists under "lastfm"."""
    if catalogue is None:
        return {}
    performers = catalogue.performers
    return {
        "withoutStorePicture": [p.id for p in performers if not has_store_picture(p)][:5],
        "withoutAnyPicture": [p.id for p in performers
                              if not has_store_picture(p) and not has_lastfm_pictures(p)][:5],
        "withStorePicture": [p.id for p in performers if has_store_picture(p)][:5],
        "missingSimilar": MISSING_SIMILAR,
        "loneObjects": LONE_OBJECTS,
        "apiKey": "0123456789abcdef0123456789abcdef",
    }


def _error(code, message):
    return Answer(400, json.dumps({"error": code, "message": message}).encode("utf-8"), JSON)


def _web_root(request):
    return "http://%s/lastfm-web" % request.host


def _performer(state, name):
    folded = (name or "").casefold()
    for performer in state.catalogue.performers:
        if performer.name.casefold() == folded:
            return performer
    return None


def _artist_object(request, name, mbid):
    return {"name": name, "mbid": mbid,
            "url": "%s/music/%s" % (_web_root(request), quote_plus(name))}


def _listed(items, lone):
    return items[0] if lone and len(items) == 1 else items


def _neighbours(state, performer, count):
    performers = state.catalogue.performers
    return [performers[(performer.index + step) % len(performers)] for step in range(1, count + 1)
            if performers[(performer.index + step) % len(performers)] is not performer]


def _bio(request, state, performer):
    root = _web_root(request)
    others = _neighbours(state, performer, 1)
    label = performer.releases[0].label if performer.releases else None
    parts = ["%s makes dance music." % escape(performer.name)]
    if others:
        other = others[0]
        parts.append('They often play with <a href="%s/music/%s">%s</a>.'
                     % (root, quote_plus(other.name), escape(other.name)))
    if label is not None:
        parts.append('Their records come out on <a href="%s/label/%s">%s</a>.'
                     % (root, quote_plus(label.name), escape(label.name)))
    parts.append('Read more on <a href="http://%s/lastfm-web/about">the web</a>.' % request.host)
    return "\n".join(parts)


def _getinfo(request, state, performer):
    artist = _artist_object(request, performer.name, "mbid-%d" % performer.id)
    artist["bio"] = {"summary": performer.name, "content": _bio(request, state, performer)}
    return {"artist": artist}


def _getsimilar(request, state, performer, lone):
    try:
        limit = max(1, min(100, int(request.param("limit", "100") or 100)))
    except ValueError:
        limit = 100
    if lone:
        names = [_neighbours(state, performer, 1)[0].name]
    else:
        # Not in name order, so that the client's sorting shows.
        names = [p.name for p in reversed(_neighbours(state, performer, 3))] + [MISSING_SIMILAR]
    artists = [dict(_artist_object(request, n, ""), match="0.5") for n in names[:limit]]
    return {"similarartists": {"artist": _listed(artists, lone),
                               "@attr": {"artist": performer.name}}}


def _getimages(request, state, performer, lone):
    count = 1 if lone else (0 if not has_lastfm_pictures(performer) else 2)
    images = []
    for n in range(count):
        number = _IMAGE_BASE + performer.index * 10 + n
        sizes = [{"#text": "http://%s/artwork/covers/%d_%dx%d.png" % (request.host, number, px, px),
                  "name": name, "width": str(px), "height": str(px)} for name, px in _SIZES]
        images.append({"title": "%s %d" % (performer.name, n + 1), "sizes": {"size": sizes}})
    return {"images": {"image": _listed(images, lone), "@attr": {"artist": performer.name}}}


def _getevents(request, state, performer, lone):
    today = state.catalogue.today
    places = [("Berlin", "Germany"), ("London", "United Kingdom"), ("Ibiza", "")]
    events = []
    for n, (city, country) in enumerate(places[:1] if lone else places):
        day = today.toordinal() + 7 * (n + 1)
        date = type(today).fromordinal(day)
        events.append({
            "id": str(performer.id * 10 + n), "title": "%s live" % performer.name,
            "url": "http://%s/lastfm-web/event/%d" % (request.host, performer.id * 10 + n),
            "startDate": date.strftime("%a, %d %b %Y") + " 21:00:00",
            "venue": {"name": "Club %d" % (n + 1),
                      "location": {"city": city, "country": country}},
        })
    return {"events": {"event": _listed(events, lone), "@attr": {"artist": performer.name}}}


def answer(request, state):
    """The artist.* methods of /lastfm/2.0/."""
    method = request.param("method", "")
    if request.param("format", "") != "json":
        return _error(6, "Invalid format")
    if not _KEY.match(request.param("api_key", "") or ""):
        return _error(10, "Invalid API key - You must be granted a valid key by last.fm")
    name = request.param("artist", "")
    lone = (name or "").casefold() == LONE_OBJECTS.casefold()
    performer = state.catalogue.performers[0] if lone else _performer(state, name)
    if performer is None:
        return _error(6, "The artist you supplied could not be found")
    handlers = {"artist.getinfo": lambda: _getinfo(request, state, performer),
                "artist.getsimilar": lambda: _getsimilar(request, state, performer, lone),
                "artist.getimages": lambda: _getimages(request, state, performer, lone),
                "artist.getevents": lambda: _getevents(request, state, performer, lone)}
    handler = handlers.get(method)
    if handler is None:
        return _error(3, "Invalid Method - No method with that name in this package")
    return Answer(200, json.dumps(handler()).encode("utf-8"), JSON)


def web_page(request, state):
    """GET /lastfm-web/...: a small page naming what was asked for."""
    title = request.path[len("/lastfm-web"):] or "/"
    body = "<!DOCTYPE html><html><head><title>%s</title></head><body><h1>%s</h1></body></html>" % (
        escape(title), escape(title))
    return Answer(200, body.encode("utf-8"), "text/html; charset=utf-8")


ROUTES = [
    ("GET", "/lastfm-web/*", web_page),
]
