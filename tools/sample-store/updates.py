"""The two software-update feeds, RSS 2.0 in one of two forms: "zarvel" (items carry the
download page as <link> and the version in an element of Zarvel's own namespace) or
"enclosure" (the standard form of update feeds: each item's <enclosure> names the file and
carries the version in attributes of a namespace of the feed's own, "shortVersionString" for
people and "version" counting builds; the newest item has no <link>, so the channel's leads to
the downloads)."""

from xml.sax.saxutils import escape

from http_types import Answer

NAMESPACE = "https://www.quillfen.com/xmlns/zarvel-update"
ENCLOSURE_NAMESPACE = "http://www.example.org/xml-namespaces/software-update"


def _feed(state, beta):
    with state.lock:
        settings = dict(state.updates)
    if settings.get("body") is not None:
        return settings["body"].encode("utf-8")
    version = settings["betaVersion" if beta else "version"]
    link = settings.get("link") or "http://127.0.0.1:%d/download/zarvel-%s.html" % (
        state.port, version)
    if settings.get("form") == "enclosure":
        return _enclosure_feed(state.port, version, beta)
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


def _enclosure_feed(port, version, beta):
    def build(number):
        return "".join(part.zfill(2) for part in number.split("."))

    def enclosure(number):
        return ('<enclosure url="http://127.0.0.1:%d/download/Zarvel-%s.tar.gz" length="1048576"'
                ' type="application/octet-stream" up:version="%s" up:shortVersionString="%s"/>'
                % (port, escape(number), escape(build(number)), escape(number)))
    older = ("<item><title>Zarvel 1.5.9</title>"
             "<link>http://127.0.0.1:%d/download/zarvel-1.5.9.html</link>%s</item>"
             % (port, enclosure("1.5.9")))
    newest = "<item><title>Zarvel %s</title>%s</item>" % (escape(version), enclosure(version))
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<rss version="2.0" xmlns:up="%s"><channel><title>Zarvel%s</title>'
            '<link>http://127.0.0.1:%d/download/</link>%s%s</channel></rss>'
            % (ENCLOSURE_NAMESPACE, " beta" if beta else "", port, older, newest)).encode("utf-8")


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
