"""Catalogue routes. This first version holds the generic test list that request tests page
through; the generated catalogue (artists, labels, genres, releases, tracks, charts) joins it."""

import json

import envelope
from http_types import Answer


def _int(query, names, default):
    for name in names:
        value = query.first(name)
        if value is not None:
            try:
                return int(value)
            except ValueError:
                return default
    return default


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
    ("GET", "/catalog/test/items", test_items),
]
