"""The HTTP server: routing, the request record, switches and the ways an answer can be sent
(at once, slowly, cut short)."""

import gzip
import json
import re
import socket
import sys
import time
import traceback
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, urlunsplit

import account
import artwork_services
import catalogue
import control
import envelope
import lastfm_artists
import media
import newsletter
import sharing
import testroutes
import updates
from http_types import Answer, Request

ROUTE_MODULES = [catalogue, account, media, testroutes, updates, artwork_services, newsletter,
                 lastfm_artists, sharing]


class Router:
    """Exact paths, paths with {id} (a decimal number, handed over in request.params) and
    prefixes ending in "*"."""

    def __init__(self, modules):
        self._routes = {}
        self._patterns = []
        for module in modules:
            for method, path, handler in module.ROUTES:
                if "{id}" in path or path.endswith("*"):
                    pattern = re.escape(path[:-1] if path.endswith("*") else path)
                    pattern = pattern.replace(re.escape("{id}"), r"(\d+)")
                    pattern += ".*" if path.endswith("*") else ""
                    self._patterns.append((method, re.compile(pattern + r"\Z"), handler))
                else:
                    self._routes[(method, path)] = handler

    def find(self, method, path):
        """(handler, numbers), or (None, None)."""
        handler = self._routes.get((method, path))
        if handler is not None:
            return handler, []
        for m, pattern, handler in self._patterns:
            match = pattern.match(path) if m == method else None
            if match:
                return handler, [int(n) for n in match.groups()]
        return None, None

    def has_path(self, path):
        return any(p == path for _, p in self._routes) or any(
            pattern.match(path) for _, pattern, _ in self._patterns)


class StoreServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128

    def __init__(self, address, state, verbose=False):
        self.state = state
        self.router = Router(ROUTE_MODULES)
        self.port = address[1]
        self.verbose = verbose
        super().__init__(address, Handler)

    def handle_error(self, request, client_address):
        # A client that hangs up (a player dropping a sample, a cancelled transfer) is normal.
        if isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            return
        super().handle_error(request, client_address)


def _switched_answer(rule, request, answer):
    """Applies the answer-changing fields of a switch."""
    message = rule.get("message")
    if message is not None:
        commands = [(c.get("buttonName"), c.get("callUrl")) for c in message.get("commands", [])]
        answer = Answer(200, envelope.message(message.get("type", "error"), message.get("name"),
                                              message.get("internalMsg"),
                                              message.get("displayHeader"),
                                              message.get("displayMsg"), commands),
                        envelope.XML_CONTENT_TYPE)
    if rule.get("noResult"):
        answer = Answer(200, envelope.success(with_result=False), envelope.XML_CONTENT_TYPE)
    if rule.get("noMsg"):
        answer = Answer(200, envelope.without_msg([("resultCount", 0)]), envelope.XML_CONTENT_TYPE)
    if "body" in rule:
        answer = Answer(answer.status, rule["body"].encode("utf-8"), answer.content_type,
                        answer.headers)
    if rule.get("malformedXml"):
        answer = Answer(answer.status, envelope.malformed(answer.body),
                        answer.content_type or envelope.XML_CONTENT_TYPE, answer.headers)
    if "headers" in rule:
        fields = rule["headers"]
        pairs = fields.items() if isinstance(fields, dict) else fields
        answer = Answer(answer.status, answer.body, answer.content_type,
                        answer.headers + [(str(k), str(v)) for k, v in pairs])
    if rule.get("gzip"):
        answer = Answer(answer.status, gzip.compress(answer.body), answer.content_type,
                        answer.headers + [("Content-Encoding", "gzip")])
    if "status" in rule:
        answer.status = int(rule["status"])
    if "contentType" in rule:
        answer.content_type = rule["contentType"]
    return answer


def _redirect_answer(rule, request, server_port):
    status = int(rule.get("status", 302))
    if status < 300 or status > 399:
        status = 302
    target = rule.get("redirectUrl")
    if not target:
        host = rule.get("redirectHost") or "localhost"
        target = urlunsplit(("http", "%s:%d" % (host, server_port), request.path, request.query, ""))
    return Answer(status, b"", "text/plain", [("Location", target)])


_BYTE_RANGE = re.compile(r"^bytes=(\d*)-(\d*)$")


def _ranged_answer(request, answer, rule):
    """A file answer as a Range request asks for it: 206 with the one range asked for, 416
    when it lies past the end, the whole file for no (or a multi-range) Range header. The
    "ignoreRange" switch serves the whole file without announcing range support."""
    if rule.get("ignoreRange"):
        return answer
    headers = answer.headers + [("Accept-Ranges", "bytes")]
    total = len(answer.body)
    match = _BYTE_RANGE.match((request.header("Range") or "").strip())
    if request.method != "GET" or not match or match.groups() == ("", ""):
        return Answer(200, answer.body, answer.content_type, headers)
    first, last = match.groups()
    if first == "":  # the last n bytes
        start, end = max(0, total - int(last)), total - 1
    else:
        start = int(first)
        end = min(int(last), total - 1) if last else total - 1
    if start >= total or start > end:
        return Answer(416, b"", answer.content_type,
                      headers + [("Content-Range", "bytes */%d" % total)])
    return Answer(206, answer.body[start:end + 1], answer.content_type,
                  headers + [("Content-Range", "bytes %d-%d/%d" % (start, end, total))])


def _send_length(handler, rule, body):
    """The Content-Length field: the body's length, none ("noLength": the body then ends with
    the connection), or the given wrong one ("announceLength": the connection closes after the
    body)."""
    if rule.get("noLength"):
        handler.send_header("Connection", "close")
    elif "announceLength" in rule:
        handler.send_header("Content-Length", str(int(rule["announceLength"])))
        handler.send_header("Connection", "close")
    else:
        handler.send_header("Content-Length", str(len(body)))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "SampleStore/1.0"

    def setup(self):
        super().setup()
        # Headers and body go out in separate writes; without this, delayed acknowledgements
        # would hold every answer back by tens of milliseconds.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, format, *args):
        if self.server.verbose:
            sys.stderr.write("%s - %s\n" % (self.address_string(), format % args))

    def _read_request(self):
        parts = urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        return Request.from_target(self.command, parts.path, parts.query,
                                   list(self.headers.items()), body)

    def _handle(self):
        request = self._read_request()
        state = self.server.state
        if request.path.startswith("/__control/"):
            status, value = control.handle(request, state)
            self._send(Answer(status, json.dumps(value).encode("utf-8"),
                              envelope.JSON_CONTENT_TYPE), {})
            return
        state.record(request)
        rule = state.take_switch(request.path) or {}
        try:
            if rule.get("redirectHost") or rule.get("redirectUrl"):
                answer = _redirect_answer(rule, request, self.server.server_address[1])
            else:
                handler, numbers = self.server.router.find(request.method, request.path)
                if handler is not None:
                    request.params = numbers
                    request.rule = rule
                    answer = handler(request, state)
                elif self.server.router.has_path(request.path):
                    answer = Answer(405, b"method not allowed", "text/plain")
                else:
                    answer = Answer(404, b"not found", "text/plain")
                answer = _switched_answer(rule, request, answer)
        except Exception:  # a faulty route answers 500 instead of dropping the connection
            traceback.print_exc(file=sys.stderr)
            answer, rule = Answer(500, b"internal server error", "text/plain"), {}
        if answer.ranges and answer.status == 200:
            answer = _ranged_answer(request, answer, rule)
        self._send(answer, rule)

    def _send(self, answer, rule):
        delay = float(rule.get("delay", 0) or 0)
        if delay > 0:
            time.sleep(delay)
        body = answer.body or b""
        self.send_response(answer.status)
        if answer.content_type:
            self.send_header("Content-Type", answer.content_type)
        for name, value in answer.headers:
            self.send_header(name, value)
        _send_length(self, rule, body)
        self.end_headers()
        if self.command == "HEAD":
            return
        cut = rule.get("cutAfter")
        chunk = int(rule.get("slowChunk", 0) or 0)
        pause = float(rule.get("slowPause", 0) or 0)
        if cut is not None:
            self.wfile.write(body[: int(cut)])
            self.wfile.flush()
            self._cut()
            return
        try:
            if chunk > 0:
                for start in range(0, len(body), chunk):
                    self.wfile.write(body[start:start + chunk])
                    self.wfile.flush()
                    if start + chunk < len(body):
                        time.sleep(pause)
            else:
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        if rule.get("noLength") or "announceLength" in rule:
            self.wfile.flush()
            self._cut()

    def _cut(self):
        """Ends the connection in the middle of the announced body."""
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    do_GET = _handle
    do_POST = _handle
    do_PUT = _handle
    do_DELETE = _handle
    do_HEAD = _handle
