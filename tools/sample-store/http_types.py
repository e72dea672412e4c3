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
    def __init__(self, method, path, query, headers, body):
        self.method = method
        self.path = path
        self.query = query
        self.headers = headers  # list of (name, value), in order
        self.body = body
        self.query_dict = Query(query)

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
            "query": self.query,
            "queryItems": [[k, v] for k, v in self.query_dict.items],
            "headers": [[k, v] for k, v in self.headers],
            "body": self.body.decode("utf-8", "replace"),
            "bodyBase64": base64.b64encode(self.body).decode("ascii"),
            "host": self.host,
        }


class Answer:
    def __init__(self, status=200, body=b"", content_type=None, headers=None):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.headers = list(headers or [])  # extra (name, value) pairs, repeats kept
