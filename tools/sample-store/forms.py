"""The XML elements of catalogue objects, written as the store writes them.

Elements are made once per object and kept; URLs that lead back to this server carry the
placeholder HOST_MARK, which `with_host` replaces by the request's host when the answer goes
out."""

import functools
from xml.sax.saxutils import escape, quoteattr

HOST_MARK = "@@HOST@@"
LARGE_HEIGHT = 500
SMALL_HEIGHT = 50
TERRITORY_LIST = ("12", "34")


def with_host(text, host):
    return text.replace(HOST_MARK, host)


def text_element(name, value):
    return "<%s>%s</%s>" % (name, escape(str(value)), name)


def money(cents, sign):
    return "%s%d.%02d" % (sign, cents // 100, cents % 100)


def plain_money(cents):
    return "%d.%02d" % (cents // 100, cents % 100)


def media_folders(file_name):
    """The six folders of an image below /items/imageCatalog/, from its file name."""
    stem = file_name.rsplit("/", 1)[-1]
    if "." in stem:
        stem = stem[: stem.rindex(".")]
    stem = stem.rjust(7, "0")
    return ["0" if c == "0" else c + "0" * (6 - p) for p, c in enumerate(stem[:6])]


def media_url(file_name):
    return "http://%s/items/imageCatalog/%s/%s" % (HOST_MARK, "/".join(media_folders(file_name)),
                                                   file_name)


def images(ref, number):
    """A large image named by its bare file name and a small one by its absolute URL."""
    return ('<image ref=%s height="%d" width="%d" url="%d.png"/>'
            '<image ref=%s height="%d" width="%d" url=%s/>') % (
        quoteattr(ref), LARGE_HEIGHT, LARGE_HEIGHT, number,
        quoteattr(ref), SMALL_HEIGHT, SMALL_HEIGHT, quoteattr(media_url("%d_s.png" % number)))


def prices(usd_cents, discount_cents=None):
    """price and the three currency prices (and their discounts when discounted)."""
    eur, gbp = usd_cents * 90 // 100, usd_cents * 75 // 100
    parts = [text_element("price", money(usd_cents, "$")),
             text_element("priceUSD", money(usd_cents, "$")),
             text_element("priceEUR", money(eur, "€")),
             text_element("priceGBP", money(gbp, "£"))]
    if discount_cents is not None:
        parts += [text_element("discountPriceUSD", money(discount_cents, "$")),
                  text_element("discountPriceEUR", money(discount_cents * 90 // 100, "€")),
                  text_element("discountPriceGBP", money(discount_cents * 75 // 100, "£"))]
    return "".join(parts)


def territories(restricted):
    if not restricted:
        return '<territories restriction_type="WORLDWIDE"/>'
    return '<territories restriction_type="RESTRICTED">%s</territories>' % "".join(
        text_element("territory", t) for t in TERRITORY_LIST)


def dates(date):
    return text_element("dateAdded", date) + text_element("dateReleased", date)


@functools.lru_cache(maxsize=None)
def genre(g):
    return '<genre id="%d">%s</genre>' % (g.id, text_element("name", g.name))


@functools.lru_cache(maxsize=20000)
def label(x):
    return '<label id="%d">%s%s</label>' % (x.id, text_element("name", x.name),
                                           images("label", x.image))


@functools.lru_cache(maxsize=40000)
def performer(p, role="Artist"):
    return '<performer id="%d" ref=%s>%s%s</performer>' % (
        p.id, quoteattr(role), text_element("name", p.name), images("performer", p.image))


def _release_core(r):
    parts = [text_element("name", r.name), images("release", r.image),
             prices(r.cents, r.discount_cents), dates(r.date), label(r.label), genre(r.genre)]
    parts += [performer(a, "Artist") for a in r.artists]
    parts += [performer(x, "Remixer") for x in r.remixers]
    parts += [territories(r.restricted), '<fulfillment type="purchase"/>',
              text_element("discount", money(r.cents - r.discount_cents
                                              if r.discount_cents is not None else 0, "$")),
              text_element("catalogNumber", r.catalog_number)]
    return "".join(parts)


@functools.lru_cache(maxsize=30000)
def release_reference(r):
    """The short release element inside a track."""
    return '<release id="%d">%s%s</release>' % (r.id, text_element("name", r.name),
                                               images("release", r.image))


@functools.lru_cache(maxsize=30000)
def release(r):
    """A release in lists: no tracks."""
    return '<release id="%d" exclusive="%s">%s</release>' % (
        r.id, "yes" if r.exclusive else "no", _release_core(r))


def release_detail(r, catalogue):
    return '<release id="%d" exclusive="%s">%s%s</release>' % (
        r.id, "yes" if r.exclusive else "no", _release_core(r),
        "".join(track(t) for t in catalogue.release_tracks(r)))


@functools.lru_cache(maxsize=20000)
def track(t):
    r = t.release
    discount = t.cents * 3 // 4 if r.discount_cents is not None else None
    parts = [text_element("name", t.title), text_element("mixName", t.mix),
             text_element("trackNumber", t.number),
             text_element("trackLength", "%d:%02d" % divmod(t.seconds, 60)),
             prices(t.cents, discount), dates(r.date), label(r.label), genre(r.genre)]
    parts += [performer(p, role) for p, role in t.performers]
    parts += [territories(r.restricted), '<fulfillment type="purchase"/>',
              release_reference(r), images("release", r.image)]
    return '<track id="%d" url="http://%s/previews/%d.mp3">%s</track>' % (
        t.id, HOST_MARK, t.id, "".join(parts))


def chart_cents(c):
    """A chart sells for four fifths of its tracks."""
    return max(199, sum(t.cents for t in c.tracks) * 8 // 10)


def _chart_core(c):
    parts = [text_element("name", c.name), images("chart", c.image),
             text_element("description", c.description), prices(chart_cents(c)), dates(c.date)]
    if c.genre is not None:
        parts.append(genre(c.genre))
    parts += [performer(c.author, "Artist"), territories(False), '<fulfillment type="purchase"/>']
    return "".join(parts)


@functools.lru_cache(maxsize=None)
def chart(c):
    return '<chart id="%d">%s</chart>' % (c.id, _chart_core(c))


def chart_detail(c):
    return '<chart id="%d">%s%s</chart>' % (c.id, _chart_core(c),
                                           "".join(track(t) for t in c.tracks))


def feature(f):
    items = []
    for item in f.items:
        items.append({"Release": release, "Chart": chart, "Label": label}[f.type](item))
    return '<feature id="%d" type=%s>%s%s</feature>' % (f.id, quoteattr(f.type),
                                                      text_element("name", f.name), "".join(items))
