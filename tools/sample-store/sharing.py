"""The crate-sharing service's stand-in, below /crate-sharing: shares a crate document, answers
it back by its share identifier and replaces it on update.

    GET  /crate-sharing/crates/<id>   {"content": "<the document's JSON text>"}
    POST /crate-sharing/crates        form crate=<JSON>&signature=<Base64>: a new share
    POST /crate-sharing/crates/<id>   the same form: the share's document replaced

Every request must accept JSON and name a User-Agent; posts must be form-encoded, carry
exactly the fields "crate" and "signature" (each once, valid percent-encoding of UTF-8) and a
signature equal to Base64(HMAC-SHA-256(key text, Base64(crate text))). Failures answer 200
with {"error": code, "message": text}, as the service does. A share is valid 30 days from
its making or update ("validUntil" in UTC, "yyyy-MM-dd HH:mm:ss").

The key is --share-key (or POST /__control/crate-sharing {"key": ...}); the control route also
clears ({"clear": true}), seeds ({"seed": [{"id", "content", "validUntil"}...]}) and lists (GET)
the shares."""

import base64
import datetime
import hashlib
import hmac
import json
import re
import secrets
from urllib.parse import unquote, unquote_to_bytes

from http_types import Answer

PREFIX = "/crate-sharing"
DEFAULT_SHARE_KEY = "0123456789abcdef0123456789abcdef01234567"
JSON_TYPE = "application/json; charset=utf-8"
VALID_DAYS = 30
# A form value whose every "%" starts a valid escape.
_ESCAPED = re.compile(r"(?:[^%]|%[0-9A-Fa-f]{2})*")


def _data(state):
    """The shares and the key, kept on the store's state."""
    data = getattr(state, "crate_sharing", None)
    if data is None:
        data = {"key": getattr(state, "share_key", None) or DEFAULT_SHARE_KEY, "shares": {},
                "now": None}
        state.crate_sharing = data
    return data


def _json(value):
    return Answer(200, json.dumps(value).encode("utf-8"), JSON_TYPE)


def _failure(code, message):
    return _json({"error": code, "message": message})


def _now(data):
    fixed = data.get("now")
    if fixed:
        return datetime.datetime.strptime(fixed, "%Y-%m-%d %H:%M:%S")
    return datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None, microsecond=0)


def _check_headers(request):
    accept = request.header("Accept") or ""
    if "application/json" not in accept:
        return _failure(406, "Accept must name application/json")
    if not request.header("User-Agent"):
        return _failure(400, "User-Agent missing")
    return None


def _strict_form(body):
    """{"crate": text, "signature": text}, or None for anything else."""
    try:
        text = body.decode("ascii")
    except UnicodeDecodeError:
        return None
    fields = {}
    for part in text.split("&"):
        name, sep, value = part.partition("=")
        if not sep or name in fields or name not in ("crate", "signature"):
            return None
        if not _ESCAPED.fullmatch(value):
            return None
        try:
            fields[name] = unquote_to_bytes(value.replace("+", " ")).decode("utf-8")
        except UnicodeDecodeError:
            return None
    if set(fields) != {"crate", "signature"}:
        return None
    return fields


def _signature(key, crate_text):
    message = base64.b64encode(crate_text.encode("utf-8"))
    return base64.b64encode(hmac.new(key.encode("utf-8"), message, hashlib.sha256).digest()).decode()


def _identifier(request):
    """The share identifier: the one path segment after /crates/, percent-decoded."""
    rest = request.path[len(PREFIX + "/crates/"):]
    if not rest or "/" in rest:
        return None
    return unquote(rest, errors="strict")


def _answer_share(request, state, data, ident, share):
    base = "http://%s" % (request.host or "127.0.0.1:%d" % state.port)
    return _json({"id": ident, "url": "%s%s/s/%s" % (base, PREFIX, ident),
                  "validUntil": share["validUntil"]})


def _post(request, state, ident):
    failed = _check_headers(request)
    if failed:
        return failed
    if (request.header("Content-Type") or "").split(";")[0].strip().lower() != \
            "application/x-www-form-urlencoded":
        return _failure(415, "The body must be form-encoded")
    form = _strict_form(request.body)
    if form is None:
        return _failure(400, "Malformed form")
    data = _data(state)
    with state.lock:
        key = data["key"]
    if not hmac.compare_digest(_signature(key, form["crate"]), form["signature"]):
        return _failure(401, "Invalid signature")
    try:
        document = json.loads(form["crate"])
    except ValueError:
        return _failure(400, "The crate is no JSON")
    if not isinstance(document, dict):
        return _failure(400, "The crate is no JSON object")
    with state.lock:
        if ident is None:
            ident = secrets.token_hex(6)
        elif ident not in data["shares"]:
            return _failure(404, "No such share")
        until = _now(data) + datetime.timedelta(days=VALID_DAYS)
        share = {"content": form["crate"], "validUntil": until.strftime("%Y-%m-%d %H:%M:%S")}
        data["shares"][ident] = share
    return _answer_share(request, state, data, ident, share)


def share(request, state):
    """POST /crate-sharing/crates."""
    return _post(request, state, None)


def update_or_fetch(request, state):
    """GET or POST /crate-sharing/crates/<id>."""
    ident = _identifier(request)
    if ident is None:
        return _failure(404, "No such share")
    if request.method == "POST":
        return _post(request, state, ident)
    failed = _check_headers(request)
    if failed:
        return failed
    data = _data(state)
    with state.lock:
        found = data["shares"].get(ident)
    if found is None:
        return _failure(404, "No such share")
    return _json({"content": found["content"]})


def control(request, state, body):
    """/__control/crate-sharing: GET lists the shares; POST sets "key" or "now", "clear"s,
    "seed"s."""
    data = _data(state)
    if request.method == "GET":
        with state.lock:
            return 200, {"shares": [dict(v, id=k) for k, v in data["shares"].items()]}
    if not isinstance(body, dict):
        return 400, {"error": "POST a JSON object"}
    with state.lock:
        if body.get("clear"):
            data["shares"].clear()
            data["now"] = None
        if "key" in body:
            data["key"] = str(body["key"])
        if "now" in body:
            data["now"] = body["now"]
        for seed in body.get("seed", []):
            data["shares"][str(seed["id"])] = {
                "content": seed["content"] if isinstance(seed["content"], str)
                else json.dumps(seed["content"]),
                "validUntil": seed.get("validUntil", "2099-01-01 00:00:00")}
    return 200, {"ok": True}


ROUTES = [
    ("POST", PREFIX + "/crates", share),
    ("GET", PREFIX + "/crates/*", update_or_fetch),
    ("POST", PREFIX + "/crates/*", update_or_fetch),
]
