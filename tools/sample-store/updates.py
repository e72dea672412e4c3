"""The two software-update feeds: RSS 2.0 whose items carry the download page as <link> and
the version in an element of Zarvel's own namespace."""

from xml.sax.saxutils import escape

from http_types import Answer

NAMESPACE = "https://www.quillfen.com/xmlns/zarvel-update"


def _feed(state, beta):
    with state.lock:
        settings = dict(state.updates)
    if settings.get("body") is not None:
        return settings["body"].encode("utf-8")
    version = settings["betaVersion" if beta else "version"]
    link = settings.get("link") or "http://127.0.0.1:%d/download/zarvel-%s.html" % (
        state.port, version)
    items = []
    # An older release first: the newest is found by version, not by place.
    for number, page in (("1.5.9", "http://127.0.0.1:%d/download/zarvel-1.5.9.html" % state.port),
                         (version, link)):
        items.append(
            "<item><title>Zarvel %s</title><link>%s</link><zv:version>%s</zv:version></item>"
            % (escape(number), escape(page), escape(number)))
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<rss version="2.0" xmlns:zv="%s"><channel><title>Zarvel%s</title>%s</channel></rss>'
            % (NAMESPACE, " beta" if beta else "", "".join(items))).encode("utf-8")


def regular(request, state):
    """GET /updates/appcast.xml: the regular feed."""
    return Answer(200, _feed(state, False), "application/rss+xml")


def beta(request, state):
    """GET /updates/appcast-beta.xml: the beta feed."""
    return Answer(200, _feed(state, True), "application/rss+xml")


ROUTES = [
    ("GET", "/updates/appcast.xml", regular),
    ("GET", "/updates/appcast-beta.xml", beta),
]
