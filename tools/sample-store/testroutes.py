"""Small routes for the HTTP layer's own tests: cookies, redirects and plain bytes."""

import envelope
from http_types import Answer


def cookies(request, state):
    """GET /test/cookies?set=a%3D1&set=b%3D2: one Set-Cookie field per `set` value."""
    headers = [("Set-Cookie", value) for value in request.query_dict.all("set")]
    return Answer(200, envelope.success([("resultCount", 0)]), envelope.XML_CONTENT_TYPE, headers)


def redirect(request, state):
    """GET or POST /test/redirect?to=<url>&status=302&set=c%3D1: a redirect to `to`, setting a
    cookie per `set` value on the way."""
    target = request.query_dict.first("to", "/")
    status = int(request.query_dict.first("status", "302"))
    headers = [("Location", target)] + [("Set-Cookie", v) for v in request.query_dict.all("set")]
    return Answer(status, b"", "text/plain", headers)


def data(request, state):
    """GET /test/bytes?size=N: N bytes of a repeating pattern (for downloads and slow bodies)."""
    size = max(0, int(request.query_dict.first("size", "1024")))
    pattern = bytes(range(256))
    body = (pattern * (size // 256 + 1))[:size]
    return Answer(200, body, "application/octet-stream")


def text(request, state):
    """GET /test/text?body=...&type=...: the given body text with the given content type."""
    body = request.query_dict.first("body", "").encode("utf-8")
    return Answer(200, body, request.query_dict.first("type", "text/plain; charset=utf-8"))


ROUTES = [
    ("GET", "/test/cookies", cookies),
    ("GET", "/test/redirect", redirect),
    ("POST", "/test/redirect", redirect),
    ("GET", "/test/bytes", data),
    ("GET", "/test/text", text),
    ("POST", "/test/text", text),
]
