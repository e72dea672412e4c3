"""Stand-ins for the artwork tagger's web services, answering from the generated catalogue in
each service's own format: the release search and release documents below /discogs, the
album search below /lastfm (XML form), the retailer's signed ItemSearch at /onca/xml, and the
covers they announce, at the sizes announced, below /artwork/covers.

A few query texts are fixtures (FIXTURES, also listed by /__control/catalogue under
"artwork") that answer canned edge cases; every other text is matched against release names.
The retailer checks the request's signature with the key set by POST /__control/artwork
({"retailerKeyId": ..., "retailerSecret": ...}; the defaults below otherwise)."""

import base64
import functools
import hashlib
import hmac
import re
import struct
import zlib
from urllib.parse import quote, unquote
from xml.sax.saxutils import escape, quoteattr

import lastfm_artists
from http_types import Answer

XML = "text/xml; charset=utf-8"
RETAILER_NAMESPACE = "urn:x-sample-retailer:product-search:2011-08-01"
DEFAULT_RETAILER_KEY_ID = "ZVSAMPLEKEYID0000001"
DEFAULT_RETAILER_SECRET = "zvsample/secret/key/for/the/stand/in/0001"
DISCOGS_SEARCH_LIMIT = 50

# Fixture query texts (compared case-folded).
FIXTURES = {
    "discogsManyHits": "twenty five hits",
    "discogsBrokenThird": "broken third",
    "discogsSecondaryOnly": "secondary only",
    "discogsImageWithoutWidth": "no width",
    "discogsUriNotDigits": "bad uri",
    "lastfmSmallMedium": "small medium",
    "lastfmSmallOnly": "small only",
    "lastfmEmptyExtralarge": "empty extralarge",
    "lastfmBlankPath": "blank path",
    "retailerTwoSizes": "two sizes",
}
# Release identifiers of the canned Discogs documents.
_SECONDARY_ONLY, _WITHOUT_WIDTH, _UNPARSABLE = 990001, 990002, 990003
# Identifiers that are not numbers, as the release documents of "bad uri" carry them: one of
# letters and digits, one with a blank and a letter outside ASCII (sent percent-escaped).
_LETTERS_ID, _BLANKS_ID = "r12ab", "Kay Loren \u00d6"


def fixtures(catalogue):
    """What /__control/catalogue lists under "artwork"."""
    first = catalogue.releases[0] if catalogue is not None and catalogue.releases else None
    return {"queries": dict(FIXTURES), "release": first.name if first else None,
            "releaseArtist": ", ".join(p.name for p in first.artists) if first else None,
            "retailerKeyId": DEFAULT_RETAILER_KEY_ID, "retailerSecret": DEFAULT_RETAILER_SECRET}


def control(request, state, body):
    """POST /__control/artwork: sets the retailer's key identifier and secret."""
    if request.method != "POST" or not isinstance(body, dict):
        return 400, {"error": "POST a JSON object"}
    keys = _keys(state)
    for name in ("retailerKeyId", "retailerSecret"):
        if name in body:
            keys[name] = str(body[name])
    return 200, {"ok": True}


def _keys(state):
    keys = getattr(state, "artwork_keys", None)
    if keys is None:
        keys = {"retailerKeyId": DEFAULT_RETAILER_KEY_ID, "retailerSecret": DEFAULT_RETAILER_SECRET}
        state.artwork_keys = keys
    return keys


def _fixture(text):
    folded = " ".join((text or "").casefold().split())
    for name, query in FIXTURES.items():
        if folded == query:
            return name
    return None


def _matching_releases(state, text, limit):
    """Releases whose name occurs in the text (both case-folded), in catalogue order."""
    folded = (text or "").casefold()
    if not folded.strip():
        return []
    found = []
    for release in state.catalogue.releases:
        if release.name.casefold() in folded:
            found.append(release)
            if len(found) >= limit:
                break
    return found


def _artists(release):
    return ", ".join(p.name for p in release.artists)


# Covers
def _png(width, height, number):
    """A width x height PNG in two colours of the number, striped."""
    seed = (number * 2654435761) & 0xFFFFFFFF
    front = bytes((seed >> s) & 0xFF for s in (0, 8, 16))
    back = bytes(255 - c for c in front)
    band = max(1, height // 8)
    rows = b"".join(b"\x00" + (front if (y // band) % 2 else back) * width for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


@functools.lru_cache(maxsize=64)
def cover(number, width, height):
    return _png(width, height, number)


_COVER_NAME = re.compile(r"^(\d+)_(\d{1,4})x(\d{1,4})\.png$")


def cover_route(request, state):
    """GET /artwork/covers/N_WxH.png"""
    match = _COVER_NAME.match(request.path.rsplit("/", 1)[-1])
    if not match:
        return Answer(404, b"not found", "text/plain")
    number, width, height = (int(g) for g in match.groups())
    if not (1 <= width <= 2000 and 1 <= height <= 2000):
        return Answer(404, b"not found", "text/plain")
    return Answer(200, cover(number, width, height), "image/png")


def _cover_url(request, number, width, height):
    return "http://%s/artwork/covers/%d_%dx%d.png" % (request.host, number, width, height)


# Discogs
def discogs_search(request, state):
    """GET /discogs/search?type=releases&q=TEXT&f=xml&api_key=KEY"""
    text = request.param("q", "")
    fixture = _fixture(text)
    base = "http://%s/discogs/release/" % request.host
    releases = state.catalogue.releases
    if fixture == "discogsManyHits":
        uris = [base + str(r.id) for r in releases[:25]]
    elif fixture == "discogsBrokenThird":
        uris = [base + str(r.id) for r in releases[:2]] + [base + str(_UNPARSABLE)] + [
            base + str(r.id) for r in releases[3:5]]
    elif fixture == "discogsSecondaryOnly":
        uris = [base + str(_SECONDARY_ONLY)]
    elif fixture == "discogsImageWithoutWidth":
        uris = [base + str(_WITHOUT_WIDTH)]
    elif fixture == "discogsUriNotDigits":
        uris = [base + _LETTERS_ID, base + _BLANKS_ID, base + str(releases[0].id)]
    else:
        uris = [base + str(r.id) for r in _matching_releases(state, text, DISCOGS_SEARCH_LIMIT)]
    results = "".join(
        '<result num="%d" type="release"><title>%s</title><uri>%s</uri></result>'
        % (n + 1, escape(text), escape(uri)) for n, uri in enumerate(uris))
    body = ('<?xml version="1.0" encoding="UTF-8"?><resp stat="ok" version="1.0">'
            '<searchresults start="1" end="%d" numResults="%d">%s</searchresults></resp>'
            % (len(uris), len(uris), results))
    return Answer(200, body.encode("utf-8"), XML)


def _discogs_image(kind, uri, width=None, height=None):
    attributes = ' type="%s" uri=%s' % (kind, quoteattr(uri))
    if width is not None:
        attributes += ' width="%s"' % width
    if height is not None:
        attributes += ' height="%s"' % height
    return "<image%s/>" % attributes


def discogs_release(request, state):
    """GET /discogs/release/ID?f=xml&api_key=KEY: ID a number, or one of the canned identifiers
    that are not, percent-escaped (a blank or a letter outside ASCII sent as such is refused)."""
    raw = request.path[len("/discogs/release/"):]
    if not raw or "/" in raw or any(c.isspace() or ord(c) > 127 for c in raw):
        return Answer(400, b"bad request", "text/plain")
    ident = unquote(raw, errors="strict")
    if ident.isdigit():
        ident = int(ident)
    elif ident in (_LETTERS_ID, _BLANKS_ID):
        name, artists, number = "Canned " + ident, "Canned Artist", 990010 + len(ident)
        pixels = 700 if ident == _LETTERS_ID else 640
        images = [_discogs_image("primary", _cover_url(request, number, pixels, pixels), pixels,
                                 pixels)]
        return _discogs_release_document(0, images, artists, name)
    else:
        return Answer(404, b"not found", "text/plain")
    if ident == _UNPARSABLE:
        return Answer(200, b"release document unavailable", XML)
    if ident == _SECONDARY_ONLY:
        name, artists, number = "Secondary Only", "Canned Artist", ident
        images = [_discogs_image("secondary", _cover_url(request, number, 300, 300), 300, 300),
                  _discogs_image("secondary", _cover_url(request, number, 600, 400), 600, 400)]
    elif ident == _WITHOUT_WIDTH:
        name, artists, number = "No Width", "Canned Artist", ident
        images = [_discogs_image("primary", _cover_url(request, number, 900, 900), None, 900),
                  _discogs_image("primary", _cover_url(request, number, 250, 250), 250, 250)]
    else:
        release = state.catalogue.releases_by_id.get(ident)
        if release is None:
            return Answer(404, b"not found", "text/plain")
        name, artists, number = release.name, _artists(release), release.id
        images = [_discogs_image("primary", _cover_url(request, number, 500, 500), 500, 500),
                  _discogs_image("secondary", _cover_url(request, number, 300, 300), 300, 300)]
    return _discogs_release_document(ident, images, artists, name)


def _discogs_release_document(ident, images, artists, name):
    body = ('<?xml version="1.0" encoding="UTF-8"?><resp stat="ok" version="1.0">'
            '<release id="%d" status="Accepted"><images>%s</images>'
            '<artists><artist><name>%s</name></artist></artists><title>%s</title>'
            '</release></resp>' % (ident, "".join(images), escape(artists), escape(name)))
    return Answer(200, body.encode("utf-8"), XML)


# Last.fm
_LASTFM_SIZES = (("small", 34), ("medium", 64), ("large", 174), ("extralarge", 300))


def lastfm(request, state):
    """GET /lastfm/2.0/?method=album.search&album=TEXT&limit=N&api_key=KEY (XML answer); the
    artist.* methods are lastfm_artists'."""
    if request.param("method", "").startswith("artist."):
        return lastfm_artists.answer(request, state)
    if request.param("method", "") != "album.search":
        return Answer(400, b'<?xml version="1.0"?><lfm status="failed">'
                      b'<error code="3">Invalid Method</error></lfm>', XML)
    text = request.param("album", "")
    limit = max(1, min(50, int(request.param("limit", "30") or 30)))
    fixture = _fixture(text)
    albums = []
    if fixture == "lastfmBlankPath":
        # Image paths with a blank and a letter outside ASCII, as the service leaves them.
        url = "http://%s/artwork/covers/Kay Loren \u00c4/880001_300x300.png" % request.host
        albums.append((text, "Canned Artist", [("extralarge", url)]))
    elif fixture in ("lastfmSmallMedium", "lastfmSmallOnly", "lastfmEmptyExtralarge"):
        number = 880001
        sizes = {"lastfmSmallMedium": ["small", "medium"], "lastfmSmallOnly": ["small"],
                 "lastfmEmptyExtralarge": ["small", "medium", "large", "extralarge"]}[fixture]
        images = []
        for size, pixels in _LASTFM_SIZES:
            if size not in sizes:
                continue
            url = _cover_url(request, number, pixels, pixels)
            if fixture == "lastfmEmptyExtralarge" and size == "extralarge":
                url = ""
            images.append((size, url))
        albums.append((text, "Canned Artist", images))
    else:
        for release in _matching_releases(state, text, limit):
            albums.append((release.name, _artists(release),
                           [(size, _cover_url(request, release.id, pixels, pixels))
                            for size, pixels in _LASTFM_SIZES]))
    items = "".join(
        "<album><name>%s</name><artist>%s</artist><url>http://%s/lastfm/album/%d</url>%s"
        "<streamable>0</streamable></album>"
        % (escape(name), escape(artist), request.host, n,
           "".join('<image size="%s">%s</image>' % (size, escape(url)) for size, url in images))
        for n, (name, artist, images) in enumerate(albums))
    body = ('<?xml version="1.0" encoding="utf-8"?><lfm status="ok"><results for=%s>'
            '<totalResults>%d</totalResults><albummatches>%s</albummatches></results></lfm>'
            % (quoteattr(text), len(albums), items))
    return Answer(200, body.encode("utf-8"), XML)


# The retailer's product search
def _signature_ok(request, secret):
    """Recomputes the signature over GET, the Host header, the path and the query as sent
    without its Signature parameter."""
    raw = request.query or ""
    pairs = raw.split("&") if raw else []
    given = [p[len("Signature="):] for p in pairs if p.startswith("Signature=")]
    rest = [p for p in pairs if not p.startswith("Signature=")]
    if len(given) != 1:
        return False
    text = "\n".join(["GET", request.header("Host") or "", request.path, "&".join(rest)])
    digest = hmac.new(secret.encode("utf-8"), text.encode("utf-8"), hashlib.sha256).digest()
    expected = quote(base64.b64encode(digest).decode("ascii"), safe="-_.~")
    return hmac.compare_digest(expected, given[0])


def _retailer_error(code, message):
    body = ('<?xml version="1.0"?><ItemSearchErrorResponse xmlns="%s"><Error><Code>%s</Code>'
            '<Message>%s</Message></Error><RequestId>0</RequestId></ItemSearchErrorResponse>'
            % (RETAILER_NAMESPACE, code, escape(message)))
    return Answer(403, body.encode("utf-8"), XML)


def _retailer_image(request, number, pixels):
    return ('<LargeImage><URL>%s</URL><Height Units="pixels">%d</Height>'
            '<Width Units="pixels">%d</Width></LargeImage>'
            % (escape(_cover_url(request, number, pixels, pixels)), pixels, pixels))


def retailer(request, state):
    """GET /onca/xml?...&Operation=ItemSearch&Keywords=TEXT&...&Signature=S"""
    keys = _keys(state)
    if request.param("AWSAccessKeyId", "") != keys["retailerKeyId"]:
        return _retailer_error("InvalidClientTokenId", "The key identifier is not known.")
    if not _signature_ok(request, keys["retailerSecret"]):
        return _retailer_error("SignatureDoesNotMatch",
                               "The request signature we calculated does not match the "
                               "signature you provided.")
    text = request.param("Keywords", "")
    if _fixture(text) == "retailerTwoSizes":
        items = [(text, "Canned Artist",
                  _retailer_image(request, 770001, 300) + _retailer_image(request, 770001, 500))]
    else:
        items = [(r.name, _artists(r), _retailer_image(request, r.id, 500))
                 for r in _matching_releases(state, text, 10)]
    body = ('<?xml version="1.0" encoding="UTF-8"?><ItemSearchResponse xmlns="%s">'
            '<Items><Request><IsValid>True</IsValid></Request><TotalResults>%d</TotalResults>%s'
            '</Items></ItemSearchResponse>'
            % (RETAILER_NAMESPACE, len(items), "".join(
                "<Item><ASIN>B%09d</ASIN>%s<ItemAttributes><Artist>%s</Artist>"
                "<Title>%s</Title></ItemAttributes></Item>"
                % (n, image, escape(artist), escape(name))
                for n, (name, artist, image) in enumerate(items))))
    return Answer(200, body.encode("utf-8"), XML)


ROUTES = [
    ("GET", "/discogs/search", discogs_search),
    ("GET", "/discogs/release/*", discogs_release),
    ("GET", "/lastfm/2.0/", lastfm),
    ("GET", "/lastfm/2.0", lastfm),
    ("GET", "/onca/xml", retailer),
    ("GET", "/artwork/covers/*", cover_route),
]
