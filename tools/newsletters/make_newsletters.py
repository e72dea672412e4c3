#!/usr/bin/python3
"""Writes saved newsletters (mail files) for the viewer's tests and for a person to open:
make_newsletters.py OUT_DIR STORE_URL [NAME...]

STORE_URL is the store web site's address (the sample store's); links to it are store links.
Without names every fixture is written."""

import sys
from email.message import EmailMessage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.mime.application import MIMEApplication
from urllib.parse import quote, urlsplit


def links_page(store):
    host = urlsplit(store)
    elsewhere = "%s://localhost:%d" % (host.scheme, host.port or 80)
    chart = store + "/en-US/html/content/chart/detail/77"
    return """<html><body style="background:#fff;font-family:sans-serif">
<h1 id="title">This week on Trackmoor</h1>
<p><img id="remote" src="%(store)s/newsletter/images/banner.png" width="40" height="20">
<img id="local" src="file:///etc/hostname"></p>
<p><a id="release" href="%(store)s/en-US/html/content/release/42">A store release</a> ...
<a id="release-detail" href="%(store)s/en-US/html/content/release/detail/42">A store release</a></p>
<p><a id="to-chart" href="%(store)s/newsletter/track/1?to=%(chart)s">A chart (tracked)</a></p>
<p><a id="to-elsewhere" href="%(store)s/newsletter/track/2?to=%(elsewhere_q)s">Elsewhere (tracked)</a></p>
<p><a id="tracked-page" href="%(store)s/newsletter/track/3">A page (tracked)</a></p>
<p><a id="blank" target="_blank" href="%(store)s/en-US/html/content/label/detail/9">A label in a new window</a></p>
<p><a id="mail" href="mailto:news@quillfen.com">Write to us</a>
<a id="unsubscribe" href="%(elsewhere)s/unsubscribe">Unsubscribe</a></p>
<script>document.getElementById('title').textContent = 'SCRIPT RAN';</script>
</body></html>""" % {"store": store, "chart": quote(chart, safe=""),
                     "elsewhere": elsewhere,
                     "elsewhere_q": quote(elsewhere + "/somewhere", safe="")}


def headers(message, subject):
    message["Subject"] = subject
    message["From"] = "Trackmoor <news@trackmoor.example>"
    message["To"] = "dj@example.org"
    return message


def html_only(store):
    m = EmailMessage()
    m.set_content(links_page(store), subtype="html")
    return headers(m, "This week on Trackmoor")


def alternative(store):
    m = MIMEMultipart("alternative")
    m.attach(MIMEText("PLAIN-PART", "plain"))
    m.attach(MIMEText("<html><body><p>ALT-HTML</p></body></html>", "html"))
    return headers(m, "Alternative")


def two_html(store):
    m = MIMEMultipart("mixed")
    m.attach(MIMEText("<html><body>FIRST-HTML</body></html>", "html"))
    m.attach(MIMEText("between", "plain"))
    m.attach(MIMEText("<html><body>SECOND-HTML</body></html>", "html"))
    return headers(m, "Two parts")


def none(store):
    m = EmailMessage()
    m.set_content("Only plain text here.")
    return headers(m, "Plain only")


def nested(store):
    inner = MIMEMultipart("alternative")
    inner.attach(MIMEText("PLAIN", "plain"))
    inner.attach(MIMEText("<html><body>NESTED-HTML</body></html>", "html"))
    m = MIMEMultipart("mixed")
    m.attach(inner)
    m.attach(MIMEApplication(b"%PDF-1.4 not really", "pdf", Name="flyer.pdf"))
    return headers(m, "Mixed with alternative")


def latin1(store):
    part = MIMEText("<html><body>Caf\u00e9 Z\u00fcrich \u00bd</body></html>", "html", "iso-8859-1")
    del part["Content-Transfer-Encoding"]
    part["Content-Transfer-Encoding"] = "quoted-printable"
    import quopri
    part.set_payload(quopri.encodestring(
        "<html><body>Caf\u00e9 Z\u00fcrich \u00bd</body></html>".encode("iso-8859-1")).decode("ascii"))
    return headers(part, "Caf\u00e9 news")


def big(store):
    row = ('<tr><td><a href="%s/en-US/html/content/release/detail/%%d">Release %%d</a></td>'
           '<td>Artist name and a longer line of text about the release</td></tr>\n' % store)
    body = "".join(row % (i, i) for i in range(1, 30000))
    html = "<html><body><table>%s</table></body></html>" % body
    while len(html) < 3 * 1024 * 1024:
        html = html.replace("</table>", body + "</table>", 1)
    m = EmailMessage()
    m.set_content(html[: 3 * 1024 * 1024 + 100000], subtype="html")
    return headers(m, "A big one")


def long_header(store):
    # A header past the viewer's bound (64 KB): folded lines of one field.
    m = EmailMessage()
    m.set_content("<html><body>LONG-HEADER</body></html>", subtype="html")
    headers(m, "Long header")
    m["X-Padding"] = "x"
    text = bytes(m)
    padding = b"\r\n ".join([b"y" * 70] * 1200)
    return text.replace(b"X-Padding: x", b"X-Padding: " + padding, 1)


def many_parts(store):
    # More body parts than the viewer reads (1000), the HTML one last.
    m = MIMEMultipart("mixed")
    for i in range(1200):
        m.attach(MIMEText("part %d" % i, "plain"))
    m.attach(MIMEText("<html><body>MANY-PARTS</body></html>", "html"))
    return headers(m, "Many parts")


FIXTURES = {
    "html": html_only, "alternative": alternative, "two-html": two_html, "none": none,
    "nested": nested, "latin1": latin1, "big": big, "long-header": long_header,
    "many-parts": many_parts,
}


def main():
    out, store = sys.argv[1], sys.argv[2].rstrip("/")
    names = sys.argv[3:] or list(FIXTURES)
    for name in names:
        with open("%s/%s.eml" % (out, name), "wb") as f:
            f.write(bytes(FIXTURES[name](store)))


if __name__ == "__main__":
    main()
