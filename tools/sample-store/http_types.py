"""Values passed between the server and the route modules."""

import base64
from urllib.parse import parse_qsl


class Query:
    """Query or form parameters in order, repeated names kept."""

    def __init__(self, text):
        self.items = parse_qsl(text or "", keep_blank_values=True)

    def first(self, name, default=None):
        for key, value in self.items:
            if key == name:
                return value
        return default

    def all(self, name):
        return [value for key, value in self.items if key == name]


class Request:
    def __init__(self, method, path, query, headers, body, raw_path=None):
        self.method = method
        self.path = path
        self.raw_path = raw_path if raw_path is not None else path
        self.query = query
        self.headers = headers  # list of (name, value), in order
        self.body = body
        self.query_dict = Query(query)
        self.params = []  # the numbers matched by {id} in the route's path
        self.rule = {}  # the switch in force for this request (routes read their own fields)

    @classmethod
    def from_target(cls, method, raw_path, raw_query, headers, body):
        """A request whose path may carry "&name=value..." without a "?" (the client appends
        its page parameter that way): the text after the first "&" counts as query."""
        path, query = raw_path, raw_query
        if "&" in raw_path:
            path, extra = raw_path.split("&", 1)
            query = extra + ("&" + raw_query if raw_query else "")
        return cls(method, path, query, headers, body, raw_path)

    def param(self, name, default=None):
        """A query parameter, else a form field of the body."""
        value = self.query_dict.first(name)
        if value is None and self.body:
            value = self.form.first(name)
        return default if value is None else value

    def cookie(self, name):
        for key, value in self.headers:
            if key.lower() != "cookie":
                continue
            for part in value.split(";"):
                k, _, v = part.strip().partition("=")
                if k == name:
                    return v
        return None

    def header(self, name):
        lowered = name.lower()
        for key, value in self.headers:
            if key.lower() == lowered:
                return value
        return None

    @property
    def form(self):
        return Query(self.body.decode("utf-8", "replace"))

    @property
    def host(self):
        return self.header("Host") or ""

    def to_json(self):
        return {
            "method": self.method,
            "path": self.path,
            "rawPath": self.raw_path,
            "query": self.query,
            "queryItems": [[k, v] for k, v in self.query_dict.items],
            "headers": [[k, v] for k, v in self.headers],
            "body": self.body.decode("utf-8", "replace"),
            "bodyBase64": base64.b64encode(self.body).decode("ascii"),
            "host": self.host,
        }


class Answer:
    def __init__(self, status=200, body=b"", content_type=None, headers=None, ranges=False):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.headers = list(headers or [])  # extra (name, value) pairs, repeats kept
        self.ranges = ranges  # a file that Range requests may ask for in part
