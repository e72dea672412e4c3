"""Catalogue routes: the configuration document, genres, the catalogue API below /catalog/, the
web site's content service below /en-US/xml/content/, and search. Also the generic test list
that the request machinery's tests page through."""

import json

import envelope
import forms
import generator
import lastfm_artists
from http_types import Answer

DEFAULT_PER_PAGE = 25
MAX_PER_PAGE = 500
_SEARCH_KINDS = {"performer": 0, "label": 1, "release": 2, "chart": 3, "track": 4}


def _int(query, names, default):
    for name in names:
        value = query.first(name)
        if value is not None:
            try:
                return int(value)
            except ValueError:
                return default
    return default


def host_of(request, state):
    return request.host or "127.0.0.1:%d" % state.port


def paging(request):
    """(per page, page) from perPage/resultsPerPage and page/pageNumber, query or form."""
    def number(names, default):
        for name in names:
            value = request.param(name)
            if value is not None:
                try:
                    return int(value)
                except ValueError:
                    return default
        return default
    per_page = min(MAX_PER_PAGE, max(1, number(("perPage", "resultsPerPage"), DEFAULT_PER_PAGE)))
    page = max(1, number(("page", "pageNumber"), 1))
    return per_page, page


def xml_answer(request, state, result_attributes, children):
    body = envelope.success(result_attributes, forms.with_host(children, host_of(request, state)))
    return Answer(200, body, envelope.XML_CONTENT_TYPE)


def paged(request, state, items, render, api=True, document=True):
    """One page of items: `render` makes each element; the API names its counts
    count/perPage/page, the web site resultCount/resultsPerPage/pageNumber."""
    per_page, page = paging(request)
    chosen = items[(page - 1) * per_page:page * per_page]
    children = "".join(render(item) for item in chosen)
    if document:
        children = "<document>%s</document>" % children
    attributes = envelope.paging_attributes(len(items), per_page, page, short=api)
    return xml_answer(request, state, attributes, children)


def whole(request, state, children, count, api=True, document=False):
    """Everything on one page (details, the genre list)."""
    if document:
        children = "<document>%s</document>" % children
    attributes = envelope.paging_attributes(count, count, 1, short=api)
    return xml_answer(request, state, attributes, children)


def _number(request, name):
    value = request.param(name)
    try:
        return int(value) if value is not None else None
    except ValueError:
        return -1


def _facets(request):
    facets = {}
    for value in request.query_dict.all("facets"):
        for part in value.split(","):
            key, _, text = part.partition(":")
            facets[key.strip()] = text.strip()
    return facets


# Configuration and genres
def configuration(request, state):
    """GET /en-US/xml/gui/swf/configuration/7/tm4SwfConfigNoCache: the one answer without an
    envelope; its roots lead back to this server."""
    root = "http://" + host_of(request, state)
    body = ('<?xml version="1.0" encoding="UTF-8"?>\n<configuration><settings>'
            '<setting id="secureURL">%s</setting><setting id="dataURL">%s</setting>'
            '</settings><currencyId>%s</currencyId><territoryId>%s</territoryId>'
            '</configuration>\n') % (root, root, state.currency, state.territory)
    return Answer(200, body.encode("utf-8"), envelope.XML_CONTENT_TYPE)


def genres(request, state):
    """GET /catalog/genres?format=xml&v=1.0"""
    catalogue = state.catalogue
    return whole(request, state, "".join(forms.genre(g) for g in catalogue.genres),
                 len(catalogue.genres))


def genre_detail(request, state):
    """GET /en-US/xml/content/genre/detail/{id}"""
    catalogue = state.catalogue
    g = catalogue.genres_by_id.get(request.params[0])
    if g is None:
        return whole(request, state, "", 0, api=False)
    inner = "".join(forms.feature(f) for f in catalogue.genre_features(g))
    element = '<genre id="%d">%s%s</genre>' % (g.id, forms.text_element("name", g.name), inner)
    return whole(request, state, element, 1, api=False)


# Tracks
def tracks(request, state):
    """GET /catalog/tracks?id=N, or a list filtered by genreId, labelId, performerId and the
    release dates, newest first."""
    catalogue = state.catalogue
    ident = _number(request, "id")
    if ident is not None:
        t = catalogue.tracks_by_id.get(ident)
        return whole(request, state, forms.track(t) if t else "", 1 if t else 0, document=True)
    items = catalogue.tracks
    genre_id, label_id, performer_id = (_number(request, n)
                                        for n in ("genreId", "labelId", "performerId"))
    if genre_id is not None:
        items = catalogue.tracks_by_genre.get(genre_id, [])
    if label_id is not None:
        label = catalogue.labels_by_id.get(label_id)
        items = [t for r in label.releases for t in catalogue.release_tracks(r)] if label else []
    if performer_id is not None:
        performer = catalogue.performers_by_id.get(performer_id)
        items = catalogue.tracks_of_performer(performer) if performer else []
    if genre_id is not None and (label_id is not None or performer_id is not None):
        items = [t for t in items if t.release.genre.id == genre_id]
    items = catalogue.between(items, request.param("releaseDateStart"),
                              request.param("releaseDateEnd"))
    return paged(request, state, items, forms.track)


def similar_tracks(request, state):
    """GET /catalog/tracks/similar?id=N&perPage=..."""
    catalogue = state.catalogue
    t = catalogue.tracks_by_id.get(_number(request, "id"))
    return paged(request, state, catalogue.similar_tracks(t) if t else [], forms.track)


def most_popular(request, state):
    """GET /catalog/most-popular[/genre/id/{id}]?...[&status=5]: track children of result, by
    downloads; status 5 keeps the classics (the older half of the catalogue)."""
    catalogue = state.catalogue
    classic = request.param("status") == "5"
    if request.params:
        table = catalogue.classic_by_genre if classic else catalogue.popular_by_genre
        items = table.get(request.params[0], [])
    else:
        items = catalogue.popular_classic if classic else catalogue.popular
    return paged(request, state, items, forms.track, document=False)


# Releases
def _by_genre(request, items):
    genre_id = _number(request, "genreId")
    if genre_id is None:
        return items
    return [x for x in items if x.genre is not None and x.genre.id == genre_id]


def featured_releases(request, state):
    """GET /catalog/featured/releases?perPage&page[&genreId]"""
    return paged(request, state, _by_genre(request, state.catalogue.featured_releases),
                 forms.release)


def releases(request, state):
    """GET /catalog/releases?...: newest first, by genreId, labelId, "currentStatus:New
    Release" and the release dates."""
    catalogue = state.catalogue
    items = catalogue.releases
    label_id = _number(request, "labelId")
    if label_id is not None:
        label = catalogue.labels_by_id.get(label_id)
        items = label.releases if label else []
    genre_id = _number(request, "genreId")
    if genre_id is not None:
        items = catalogue.releases_by_genre.get(genre_id, []) if label_id is None else \
            [r for r in items if r.genre.id == genre_id]
    if _facets(request).get("currentStatus", "").lower() == "new release":
        items = [r for r in items if r.days_ago < generator.NEW_RELEASE_DAYS]
    items = catalogue.between(items, request.param("releaseDateStart"),
                              request.param("releaseDateEnd"))
    return paged(request, state, items, forms.release)


def release_detail(request, state):
    """GET /catalog/releases/detail/id/{id}?locale=en_US&format=xml"""
    catalogue = state.catalogue
    r = catalogue.releases_by_id.get(request.params[0])
    return whole(request, state, forms.release_detail(r, catalogue) if r else "", 1 if r else 0)


def performer_releases(request, state):
    """GET /en-US/xml/content/release/catalog?performerId=N&...: release children, newest
    first."""
    catalogue = state.catalogue
    performer = catalogue.performers_by_id.get(_number(request, "performerId"))
    items = sorted(performer.releases, key=lambda r: r.index) if performer else []
    return paged(request, state, items, forms.release, api=False, document=False)


# Charts
def featured_charts(request, state):
    """GET /catalog/featured/charts?perPage&page[&genreId]"""
    return paged(request, state, _by_genre(request, state.catalogue.featured_charts), forms.chart)


def charts(request, state):
    """GET /catalog/charts?...: newest first, by the publish dates and "genreName:NAME"."""
    catalogue = state.catalogue
    items = catalogue.charts
    name = _facets(request).get("genreName")
    if name is not None:
        items = [c for c in items if c.genre is not None and c.genre.name.lower() == name.lower()]
    items = catalogue.between(items, request.param("publishDateStart"),
                              request.param("publishDateEnd"))
    return paged(request, state, items, forms.chart)


def chart_detail(request, state):
    """GET /catalog/charts/detail/id/{id}?..."""
    c = state.catalogue.charts_by_id.get(request.params[0])
    return whole(request, state, forms.chart_detail(c) if c else "", 1 if c else 0)


def chart_catalogue(request, state):
    """GET /en-US/xml/content/chart/catalog?currencyId&home=1&orderBy&resultsPerPage=21"""
    return paged(request, state, state.catalogue.charts, forms.chart, api=False, document=False)


# Labels and performers
def featured_labels(request, state):
    """GET /catalog/featured/labels?perPage&page[&genreId]"""
    return paged(request, state, _by_genre(request, state.catalogue.featured_labels), forms.label)


def label_detail(request, state):
    """GET /en-US/xml/content/label/detail/{id}"""
    catalogue = state.catalogue
    label = catalogue.labels_by_id.get(request.params[0])
    if label is None:
        return whole(request, state, "", 0, api=False)
    label_tracks = [t for r in label.releases for t in catalogue.release_tracks(r)]
    top = sorted(label_tracks, key=lambda t: catalogue.popular_rank[t.id])[:10]
    popular = sorted(label.releases, key=lambda r: -r.popularity)[:5]
    kin = [x for x in catalogue.labels if x.genre is label.genre and x is not label][:5]
    artists = []
    for r in label.releases:
        for a in r.artists:
            if a not in artists:
                artists.append(a)
    element = "".join([
        '<label id="%d">' % label.id, forms.text_element("name", label.name),
        forms.images("label", label.image),
        "<list>%s</list>" % "".join(forms.track(t) for t in top),
        '<feature type="Featured">%s</feature>' % "".join(
            forms.release(r) for r in label.releases[:5]),
        '<feature type="Popular">%s</feature>' % "".join(forms.release(r) for r in popular),
        '<related type="Label">%s</related>' % "".join(forms.label(x) for x in kin),
        '<related type="Genre">%s</related>' % forms.genre(label.genre),
        '<related type="Artist">%s</related>' % "".join(
            forms.performer(a, "Artist") for a in artists[:10]),
        "</label>"])
    return whole(request, state, element, 1, api=False)


def performer_detail(request, state):
    """GET /en-US/xml/content/artist/detail/{id}?currencyId=..."""
    catalogue = state.catalogue
    performer = catalogue.performers_by_id.get(request.params[0])
    if performer is None:
        return whole(request, state, "", 0, api=False)
    top = sorted(catalogue.tracks_of_performer(performer),
                 key=lambda t: catalogue.popular_rank[t.id])[:10]
    element = "".join([
        '<performer id="%d" ref="Artist">' % performer.id,
        forms.text_element("name", performer.name),
        forms.images("performer", performer.image)
        if lastfm_artists.has_store_picture(performer) else "",
        "<list>%s</list>" % "".join(forms.track(t) for t in top),
        '<feature type="Release">%s</feature>' % "".join(
            forms.release(r) for r in sorted(performer.releases, key=lambda r: r.index)[:10]),
        "</performer>"])
    return whole(request, state, element, 1, api=False)


# Home page and features
def home(request, state):
    """GET /en-US/xml/content/homes/detail"""
    features = state.catalogue.features
    inner = "".join(forms.feature(features[i]) for i in (
        generator.FEATURE_HOME_RELEASES, generator.FEATURE_HOME_CHARTS,
        generator.FEATURE_HOME_LABELS))
    element = '<home id="1">%s%s</home>' % (forms.text_element("name", "Trackmoor"), inner)
    return whole(request, state, element, 1, api=False)


def feature_detail(request, state):
    """GET /en-US/xml/content/features/detail?featureId=N"""
    f = state.catalogue.features.get(_number(request, "featureId"))
    return whole(request, state, forms.feature(f) if f else "", 1 if f else 0, api=False)


# Search
def search(request, state):
    """GET /catalog/search/?...&query=TEXT[&facets=fieldType:KIND]"""
    catalogue = state.catalogue
    kind = _SEARCH_KINDS.get(_facets(request).get("fieldType", "").lower())
    found = catalogue.search(request.param("query", ""), kind)
    render = (lambda p: forms.performer(p, "Artist"), forms.label, forms.release, forms.chart,
              forms.track)

    def element(key):
        return render[key[0]](catalogue.item(key[0], key[1]))
    return paged(request, state, found, element)


def index_page(request, state):
    """GET /: a page of links into the catalogue, for a browser."""
    c = state.catalogue
    links = [
        ("Configuration", "/en-US/xml/gui/swf/configuration/7/tm4SwfConfigNoCache"),
        ("Genres", "/catalog/genres?format=xml&v=1.0"),
        ("Top downloads", "/catalog/most-popular?format=xml&v=1.0&page=1&perPage=25"),
        ("New releases", "/catalog/releases?perPage=25&page=1&sortBy=publishDate%20DESC"),
        ("Charts", "/catalog/charts?perPage=25&page=1&sortBy=publishDate%20DESC"),
        ("First release", "/catalog/releases/detail/id/%d?locale=en_US&format=xml"
         % c.releases[0].id),
        ("Top 100 chart", "/catalog/charts/detail/id/%d?locale=en_US&format=xml" % c.charts[0].id),
        ("A label", "/en-US/xml/content/label/detail/%d" % c.labels[0].id),
        ("A performer", "/en-US/xml/content/artist/detail/%d" % c.performers[0].id),
        ("Home page", "/en-US/xml/content/homes/detail"),
        ("Search", "/catalog/search/?v=2.0&page=1&perPage=25&query=lumen"),
        ("A cover", "/items/imageCatalog/%s/%d.png" % ("/".join(forms.media_folders(
            "%d.png" % c.releases[0].image)), c.releases[0].image)),
        ("A preview", "/previews/%d.mp3" % c.tracks[0].id),
        ("Fixture identifiers", "/__control/catalogue"),
    ]
    items = "".join('<li><a href="%s">%s</a></li>' % (forms.escape(url), name)
                    for name, url in links)
    body = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sample store</title>"
            "</head><body><h1>Sample store</h1><p>%d tracks, seed %d.</p><ul>%s</ul>"
            "</body></html>") % (c.size, c.seed, items)
    return Answer(200, body.encode("utf-8"), "text/html; charset=utf-8")


# The generic test list
def test_items(request, state):
    """GET /catalog/test/items?count=60&perPage=25&page=2

    A list of `count` items, `perPage` (or `resultsPerPage`) a page, page `page` (or
    `pageNumber`). `style=short` names the counts count/perPage/page; `format=json` answers in
    JSON with the counts under "metadata"."""
    query = request.query_dict
    count = max(0, _int(query, ("count",), 60))
    per_page = _int(query, ("perPage", "resultsPerPage"), 25)
    page = _int(query, ("page", "pageNumber"), 1)
    first = (page - 1) * per_page if per_page > 0 and page > 0 else 0
    last = min(count, first + per_page) if per_page > 0 else 0
    numbers = range(first + 1, last + 1) if first < last else range(0)
    if query.first("format") == "json":
        body = json.dumps({"metadata": {"count": count, "perPage": per_page, "page": page},
                           "results": [{"id": n, "name": "Item %d" % n} for n in numbers]})
        return Answer(200, body.encode("utf-8"), envelope.JSON_CONTENT_TYPE)
    items = "".join(envelope.element("item", [("id", n), ("name", "Item %d" % n)]) for n in numbers)
    attributes = envelope.paging_attributes(count, per_page, page, query.first("style") == "short")
    return Answer(200, envelope.success(attributes, items), envelope.XML_CONTENT_TYPE)


ROUTES = [
    ("GET", "/", index_page),
    ("GET", "/catalog/test/items", test_items),
    ("GET", "/en-US/xml/gui/swf/configuration/7/tm4SwfConfigNoCache", configuration),
    ("GET", "/catalog/genres", genres),
    ("GET", "/en-US/xml/content/genre/detail/{id}", genre_detail),
    ("GET", "/catalog/tracks", tracks),
    ("GET", "/catalog/tracks/similar", similar_tracks),
    ("GET", "/catalog/most-popular", most_popular),
    ("GET", "/catalog/most-popular/genre/id/{id}", most_popular),
    ("GET", "/catalog/featured/releases", featured_releases),
    ("GET", "/catalog/releases", releases),
    ("GET", "/catalog/releases/detail/id/{id}", release_detail),
    ("GET", "/en-US/xml/content/release/catalog", performer_releases),
    ("GET", "/catalog/featured/charts", featured_charts),
    ("GET", "/catalog/charts", charts),
    ("GET", "/catalog/charts/detail/id/{id}", chart_detail),
    ("GET", "/en-US/xml/content/chart/catalog", chart_catalogue),
    ("GET", "/catalog/featured/labels", featured_labels),
    ("GET", "/en-US/xml/content/label/detail/{id}", label_detail),
    ("GET", "/en-US/xml/content/artist/detail/{id}", performer_detail),
    ("GET", "/en-US/xml/content/homes/detail", home),
    ("GET", "/en-US/xml/content/features/detail", feature_detail),
    ("GET", "/catalog/search/", search),
    ("GET", "/catalog/search", search),
]
