"""Account routes: the log-in that opens a session, the subscriptions, the cart and the
purchases with their download files. Everything but the log-in and the files needs a session
(the PHPSESSID cookie, or the form field "sid"), unless the control route lifted that."""

import secrets

import catalogue
import envelope
import forms
import media
from http_types import Answer

SESSION_COOKIE = "PHPSESSID"
_KINDS = (("trackId", "track"), ("releaseId", "release"), ("chartId", "chart"))


def _xml(request, state, body):
    return Answer(200, forms.with_host(body.decode("utf-8"),
                                       catalogue.host_of(request, state)).encode("utf-8"),
                  envelope.XML_CONTENT_TYPE)


def _message(request, state, type_, name, header, display, commands=()):
    return _xml(request, state, envelope.message(type_, name=name, internal=name, header=header,
                                                 display=display, commands=commands))


def _signed_in(request, state):
    if not state.require_session:
        return True
    return any(session and state.session_user(session) is not None
               for session in (request.cookie(SESSION_COOKIE), request.param("sid")))


def _refused(request, state):
    return _message(request, state, "error", "registrationAlertForm", "Please Sign In",
                    "<p>Please <b>sign in</b> or register to go on.</p>",
                    [("Sign In", "http://%s/en-US/xml/account/authentication/login"
                      % forms.HOST_MARK)])


def needs_session(route):
    def guarded(request, state):
        if not _signed_in(request, state):
            return _refused(request, state)
        return route(request, state)
    guarded.__doc__ = route.__doc__
    return guarded


def login(request, state):
    """POST /en-US/xml/account/authentication/login with the form fields username, password.

    Right credentials: a success envelope and a session cookie. Wrong ones: the store message
    with the display header "Invalid Login"."""
    form = request.form
    username = form.first("username")
    password = form.first("password")
    if state.check_account(username, password):
        session = secrets.token_hex(16)
        state.add_session(session, username)
        cookies = [
            ("Set-Cookie", "%s=%s; path=/; HttpOnly" % (SESSION_COOKIE, session)),
            ("Set-Cookie", "loggedIn=1; path=/"),
        ]
        return Answer(200, envelope.success([("resultCount", 1)],
                                            envelope.element("user", [("name", username)])),
                      envelope.XML_CONTENT_TYPE, cookies)
    return Answer(200, envelope.message(
        "error", name="loginFailed", internal="authentication failed",
        header="Invalid Login",
        display="<p>The <b>user name</b> or password you entered is not correct.</p>"),
        envelope.XML_CONTENT_TYPE)


@needs_session
def subscriptions(request, state):
    """GET /en-US/xml/user/subscriptions_new/detail?all=1"""
    with state.lock:
        held = list(state.account.subscriptions)
    groups = []
    for kind in ("performer", "label"):
        items = "".join(
            '<subscription id="%d">%s%s</subscription>' % (
                ident, forms.text_element("contentId", obj.id),
                forms.text_element("contentName", obj.name))
            for ident, k, obj in held if k == kind)
        groups.append('<subscriptions type="%s">%s</subscriptions>' % (kind, items))
    return catalogue.whole(request, state, "".join(groups), len(held), api=False)


# The cart
def _item(state, kind, ident):
    c = state.catalogue
    return {"track": c.tracks_by_id, "release": c.releases_by_id, "chart": c.charts_by_id}[
        kind].get(ident)


def _cents(kind, item):
    if kind == "track":
        return item.cents * 3 // 4 if item.release.discount_cents is not None else item.cents
    if kind == "release":
        return item.discount_cents if item.discount_cents is not None else item.cents
    return forms.chart_cents(item)


def _requested_item(request):
    for field, kind in _KINDS:
        value = request.param(field)
        if value is not None:
            try:
                return kind, int(value)
            except ValueError:
                return kind, -1
    return None, None


def _tracks_of(state, kind, item):
    if kind == "track":
        return [item]
    if kind == "release":
        return state.catalogue.release_tracks(item)
    return list(item.tracks)


def _restricted(state, kind, item):
    """Outside the account's territory: a restricted release, or any track of one."""
    return any(t.release.restricted for t in _tracks_of(state, kind, item))


def _add(request, state, confirmed):
    """Adds the named item to the cart, as the store checks it: known, inside the territory,
    not in the cart yet, and (unless confirmed) not bought before, itself or any track of it."""
    kind, ident = _requested_item(request)
    item = _item(state, kind, ident) if kind else None
    if item is None:
        return _message(request, state, "error", "itemNotFound", "Item Not Found",
                        "<p>This item is not in the store.</p>")
    if _restricted(state, kind, item):
        return _message(request, state, "error", "territoryRestrictedForm", "Not Available",
                        "<p>This item is not available in your territory.</p>")
    with state.lock:
        account = state.account
        if any(x["kind"] == kind and x["itemId"] == ident for x in account.lines):
            outcome = "inCart"
        elif not confirmed and any(account.has_bought("track", t.id)
                                   for t in _tracks_of(state, kind, item)):
            outcome = "bought"
        else:
            outcome = "added"
            account.add_line(kind, ident, "mp3", _cents(kind, item))
    if outcome == "inCart" and kind == "track":
        return _xml(request, state, envelope.message(
            "error", name="orderItemExists", internal="Already in order",
            header="Already In Your Cart", display="<p>This track is already in your cart.</p>"))
    if outcome == "inCart":
        return _message(request, state, "error", "itemsFoundInOrderForm", "Already In Your Cart",
                        "<p>Some of these tracks are already in your cart.</p>")
    if outcome == "bought":
        field = dict((k, f) for f, k in _KINDS)[kind]
        return _message(request, state, "confirm", "alreadyPurchasedForm", "Already Purchased",
                        "<p>You have bought <i>%s</i> before. Add it to your cart again?</p>"
                        % forms.escape(item.title if kind == "track" else item.name),
                        [("Continue", "http://%s/en-US/xml/purchase/orders/confirmAddOrderItem"
                          "?%s=%d" % (forms.HOST_MARK, field, ident))])
    return catalogue.whole(request, state, "", 0, api=False)


@needs_session
def add_order_item(request, state):
    """POST /en-US/xml/purchase/orders/addOrderItem (trackId, releaseId or chartId; sid)"""
    return _add(request, state, confirmed=False)


@needs_session
def confirm_add_order_item(request, state):
    """GET /en-US/xml/purchase/orders/confirmAddOrderItem?trackId=N: the confirmation that an
    already bought item goes into the cart again."""
    return _add(request, state, confirmed=True)


@needs_session
def clear_cart(request, state):
    """POST /purchase/orders/clear (confirmClearCrateForm=1, sid)"""
    if request.param("confirmClearCrateForm") != "1":
        return _message(request, state, "error", "confirmationMissing", "Cart Not Cleared",
                        "<p>Please confirm that the cart is to be emptied.</p>")
    with state.lock:
        state.account.lines.clear()
    return catalogue.whole(request, state, "", 0, api=False)


@needs_session
def update_audio_format(request, state):
    """POST /en-US/xml/purchase/orderItems/updateAudioFormat (audioFormat, home, orderItemId)"""
    audio_format = request.param("audioFormat", "")
    try:
        ident = int(request.param("orderItemId", ""))
    except ValueError:
        ident = -1
    with state.lock:
        line = next((x for x in state.account.lines if x["id"] == ident), None)
        if line is not None and audio_format:
            line["format"] = audio_format
    if line is None or not audio_format:
        return _message(request, state, "error", "orderItemNotFound", "Cart Line Not Found",
                        "<p>This line is no longer in your cart.</p>")
    return catalogue.whole(request, state, "", 0, api=False)


def _line_element(state, line):
    item = _item(state, line["kind"], line["itemId"])
    name = item.title if line["kind"] == "track" else item.name
    inner = {"track": forms.track, "release": forms.release, "chart": forms.chart}[
        line["kind"]](item)
    return '<orderItem id="%d">%s%s%s%s</orderItem>' % (
        line["id"], forms.text_element("name", name),
        forms.text_element("price", forms.plain_money(line["cents"])),
        forms.text_element("format", line["format"]), inner)


def _lines_route(kind):
    @needs_session
    def lines(request, state):
        with state.lock:
            chosen = [dict(x) for x in reversed(state.account.lines) if x["kind"] == kind]
        return catalogue.paged(request, state, chosen, lambda x: _line_element(state, x),
                               api=False, document=False)
    lines.__doc__ = "The cart's %s lines, newest first." % kind
    return lines


@needs_session
def order_detail(request, state):
    """GET /en-US/xml/purchase/orders/detail: the cart's totals."""
    with state.lock:
        kinds = [x["kind"] for x in state.account.lines]
    totals = "".join('<total type="%s" value="%d"/>' % (k, kinds.count(k))
                     for k in ("track", "release", "chart"))
    element = '<order id="1">%s%s</order>' % (forms.text_element("name", "Cart"), totals)
    return catalogue.whole(request, state, element, 1, api=False)


# Purchases and downloads
def _download_element(request, state, record):
    track = state.catalogue.tracks_by_id[record["trackId"]]
    # A padded file is exactly its "fileSize" long; only an unpadded one is measured.
    size = int(record.get("fileSize") or 0) or len(state.audio.purchased_file(track))
    url = "http://%s/downloads/file/%d?token=%s" % (forms.HOST_MARK, record["id"], state.token())
    return '<download id="%d" fileSize="%d">%s%s%s%s%s</download>' % (
        record["id"], size, forms.text_element("name", track.title),
        forms.text_element("format", record["format"]),
        forms.text_element("receivedDate", record["received"].strftime("%Y-%m-%d %H:%M:%S")),
        forms.text_element("downloadUrl", url), forms.track(track))


def _downloads_route(choose, doc):
    @needs_session
    def downloads(request, state):
        today = state.catalogue.today
        with state.lock:
            chosen = [dict(x) for x in state.account.downloads if choose(x, today)]
        chosen.sort(key=lambda x: (x["received"], x["id"]), reverse=True)
        return catalogue.paged(request, state, chosen,
                               lambda x: _download_element(request, state, x),
                               api=False, document=False)
    downloads.__doc__ = doc
    return downloads


@needs_session
def check_status(request, state):
    """GET /en-US/xml/user/downloads/checkStatus?downloadId=N: the download with a fresh URL."""
    try:
        ident = int(request.param("downloadId", ""))
    except ValueError:
        ident = -1
    with state.lock:
        record = next((dict(x) for x in state.account.downloads if x["id"] == ident), None)
    if record is None:
        return catalogue.whole(request, state, "", 0, api=False)
    return catalogue.whole(request, state, _download_element(request, state, record), 1,
                           api=False)


def _purchased_body(state, track, record):
    """The bought file; with a "fileSize" given at purchase, padded with silent frames (or
    cut) to exactly that many bytes."""
    body = state.audio.purchased_file(track)
    size = record.get("fileSize")
    if size:
        body = media.padded_to(body, int(size))
    return body


def download_file(request, state):
    """GET /downloads/file/{id}?token=T: the bought file; the purchase counts as downloaded.
    The switch field "fileName" replaces the name given in Content-Disposition (as it stands:
    hostile names are the point)."""
    ident = request.params[0]
    with state.lock:
        record = next((x for x in state.account.downloads if x["id"] == ident), None)
        if record is not None:
            record["downloaded"] = True
            record = dict(record)
    if record is None:
        return Answer(404, b"not found", "text/plain")
    track = state.catalogue.tracks_by_id[record["trackId"]]
    rule = getattr(request, "rule", None) or {}
    if "fileName" in rule:
        disposition = 'attachment; filename="%s"' % rule["fileName"]
    else:
        name = media.file_name(track).replace('"', "'")
        disposition = 'attachment; filename="%s"' % name.encode("ascii", "replace").decode("ascii")
    headers = [("Content-Disposition", disposition.encode("utf-8").decode("latin-1"))]
    return Answer(200, _purchased_body(state, track, record), "audio/mpeg", headers, ranges=True)


ROUTES = [
    ("POST", "/en-US/xml/account/authentication/login", login),
    ("GET", "/en-US/xml/account/authentication/login", login),
    ("GET", "/en-US/xml/user/subscriptions_new/detail", subscriptions),
    ("POST", "/en-US/xml/purchase/orders/addOrderItem", add_order_item),
    ("GET", "/en-US/xml/purchase/orders/confirmAddOrderItem", confirm_add_order_item),
    ("POST", "/en-US/xml/purchase/orders/confirmAddOrderItem", confirm_add_order_item),
    ("POST", "/purchase/orders/clear", clear_cart),
    ("POST", "/en-US/xml/purchase/orderItems/updateAudioFormat", update_audio_format),
    ("POST", "/en-US/xml/purchase/orderItems/chart", _lines_route("chart")),
    ("GET", "/en-US/xml/purchase/orderItems/chart", _lines_route("chart")),
    ("POST", "/en-US/xml/purchase/orderItems/release", _lines_route("release")),
    ("GET", "/en-US/xml/purchase/orderItems/release", _lines_route("release")),
    ("GET", "/en-US/xml/purchase/orderItems/track", _lines_route("track")),
    ("POST", "/en-US/xml/purchase/orderItems/track", _lines_route("track")),
    ("GET", "/en-US/xml/purchase/orders/detail", order_detail),
    ("GET", "/en-US/xml/user/downloads/available",
     _downloads_route(lambda x, today: not x["downloaded"], "Purchases not downloaded yet.")),
    ("GET", "/en-US/xml/user/downloads/downloaded",
     _downloads_route(lambda x, today: x["downloaded"], "Purchases already downloaded.")),
    ("GET", "/en-US/xml/user/downloads/redownload",
     _downloads_route(lambda x, today: x["downloaded"]
                      and (today - x["received"].date()).days <= 365,
                      "Downloaded purchases of the last year, which may be fetched again.")),
    ("GET", "/en-US/xml/user/downloads/checkStatus", check_status),
    ("GET", "/downloads/file/{id}", download_file),
]
