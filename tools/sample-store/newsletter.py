"""What saved newsletters and the first-run windows reach: the mailing-list sign-up, the
store web site's item pages, newsletter images and tracking links."""

import struct
import zlib
from html import escape

from http_types import Answer


def mailing_list(request, state):
    """GET /zarvel/mailinglist?email=...: the sign-up (the request is recorded like any)."""
    return Answer(200, b"<html><body>Thank you for joining.</body></html>",
                  "text/html; charset=utf-8")


def store_page(request, state):
    """GET /en-US/html/content/<kind>/detail/<id>: a store web page of an item."""
    path = request.path
    body = "<html><body><h1>%s</h1></body></html>" % escape(path)
    return Answer(200, body.encode("utf-8"), "text/html; charset=utf-8")


def _png(width, height, rgb):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def image(request, state):
    """GET /newsletter/images/<name>: a 40 x 20 orange picture."""
    return Answer(200, _png(40, 20, (230, 120, 20)), "image/png")


def track(request, state):
    """GET /newsletter/track/<n>?to=<url>: a tracking link: 302 to `to` when given, else a
    page of its own (200)."""
    target = request.query_dict.first("to")
    if target:
        return Answer(302, b"", "text/plain", [("Location", target)])
    return Answer(200, b"<html><body>Tracked.</body></html>", "text/html; charset=utf-8")


ROUTES = [
    ("GET", "/zarvel/mailinglist", mailing_list),
    ("GET", "/en-US/html/content/*", store_page),
    ("GET", "/newsletter/images/*", image),
    ("GET", "/newsletter/track/*", track),
]
