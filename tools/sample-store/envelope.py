"""The store's XML answer envelope: a `msg` element and, on success, a `result` element."""

from xml.sax.saxutils import quoteattr

XML_CONTENT_TYPE = "text/xml; charset=utf-8"
JSON_CONTENT_TYPE = "application/json; charset=utf-8"


def attrs(values):
    """Attribute text for an ordered list (or dict) of name/value pairs; None values are left out."""
    items = values.items() if isinstance(values, dict) else values
    return "".join(" %s=%s" % (name, quoteattr(str(value))) for name, value in items
                   if value is not None)


def element(name, attributes=(), children=""):
    if children:
        return "<%s%s>%s</%s>" % (name, attrs(attributes), children, name)
    return "<%s%s/>" % (name, attrs(attributes))


def document(inner):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<response>%s</response>\n' % inner).encode("utf-8")


def success(result_attributes=(), result_children="", with_result=True):
    """A success answer; result_attributes carry the counts (resultCount, resultsPerPage, ...)."""
    inner = element("msg", [("type", "success")])
    if with_result:
        inner += element("result", result_attributes, result_children)
    return document(inner)


def message(type_="error", name=None, internal=None, header=None, display=None, commands=()):
    """A refused request: a msg of another type with the message fields and cmd buttons."""
    cmds = "".join(element("cmd", [("buttonName", button), ("callUrl", url)])
                   for button, url in commands)
    return document(element("msg", [("type", type_), ("name", name), ("internalMsg", internal),
                                    ("displayHeader", header), ("displayMsg", display)], cmds))


def without_msg(result_attributes=()):
    return document(element("result", result_attributes))


def malformed(body):
    """Breaks an XML answer the way a faulty service might: the root is never closed and a
    stray ampersand and a mismatched tag stand before the end."""
    text = body.rstrip()
    closing = b"</response>"
    if text.endswith(closing):
        text = text[: -len(closing)]
    return text + b"<b>broken & unclosed</i>\n"


def paging_attributes(count, per_page, page, short=False):
    if short:
        return [("count", count), ("perPage", per_page), ("page", page)]
    return [("resultCount", count), ("resultsPerPage", per_page), ("pageNumber", page)]
