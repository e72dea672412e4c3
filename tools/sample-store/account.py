"""Account routes: the log-in that opens a session. Later: subscriptions, cart, downloads."""

import secrets

import envelope
from http_types import Answer

SESSION_COOKIE = "PHPSESSID"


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


ROUTES = [
    ("POST", "/en-US/xml/account/authentication/login", login),
    ("GET", "/en-US/xml/account/authentication/login", login),
]
