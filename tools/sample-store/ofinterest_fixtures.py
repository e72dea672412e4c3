"""Search words for the of-interest manager's tests: one that matches more than 50 performers
and one that matches more than 50 labels (when the catalogue is big enough)."""

import string

import generator


def _best_prefix(objects):
    """The letter that starts a word of the most names (as the search matches prefixes)."""
    best = ("", 0)
    for letter in string.ascii_lowercase:
        count = sum(1 for o in objects
                    if any(w.startswith(letter) for w in generator.tokens(o.name)))
        if count > best[1]:
            best = (letter, count)
    return {"query": best[0], "count": best[1]}


def fixtures(catalogue):
    return {"manyPerformers": _best_prefix(catalogue.performers),
            "manyLabels": _best_prefix(catalogue.labels)}
