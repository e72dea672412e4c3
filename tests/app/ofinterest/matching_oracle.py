"""An independent reading of what the update robot should have stored.

Reads a JSON job from standard input: the sample store's base URL, the store file, the account
name, the window's ends as the robot sent them and the four match switches. It reads the same
release and chart pages from the store, the visible entries of interest from the file, works
out which releases and charts match and what each must be linked to, and compares that with
the records and links in the file. Prints a JSON summary; exits 1 on any difference."""

import json
import sqlite3
import sys
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET


def fetch(base, path, params):
    url = base + path + "?" + urllib.parse.urlencode(params, quote_via=urllib.parse.quote)
    with urllib.request.urlopen(url, timeout=30) as answer:
        return ET.fromstring(answer.read())


def pages(base, path, params, tag):
    page, items = 1, []
    while True:
        root = fetch(base, path, dict(params, perPage=100, page=page))
        result = root.find("result")
        items += result.iter(tag) if tag != "release" else result.find("document").findall(tag)
        if page * 100 >= int(result.get("count")):
            return items
        page += 1


def facts(element):
    """(label, genre, [(performer, role)]) of a release or track element."""
    label = element.find("label")
    genre = element.find("genre")
    return (int(label.get("id")) if label is not None else None,
            int(genre.get("id")) if genre is not None else None,
            [(int(p.get("id")), p.get("ref")) for p in element.findall("performer")])


def visible(db, entity, user):
    rows = db.execute('SELECT "_pk", identifier FROM "%s" WHERE ignore = 0 AND '
                      '(user = ? OR user IS NULL) ORDER BY "_pk"' % entity, (user,))
    found = {}
    for pk, identifier in rows:
        found.setdefault(identifier, pk)
    return found


def link_table(entity, relationship, destination, inverse):
    mine, theirs = entity + "_" + relationship, destination + "_" + inverse
    return ("_" + mine, "src", "dst") if mine <= theirs else ("_" + theirs, "dst", "src")


def linked(db, entity, relationship, destination, inverse):
    table, me, other = link_table(entity, relationship, destination, inverse)
    links = {}
    for mine, theirs in db.execute('SELECT %s, %s FROM "%s"' % (me, other, table)):
        links.setdefault(mine, set()).add(theirs)
    return links


def main():
    job = json.load(sys.stdin)
    base, user, switches = job["base"], job["user"], job["switches"]
    db = sqlite3.connect(job["database"])
    criteria = {kind: visible(db, entity, user) for kind, entity in
                (("performer", "PerformerOfInterest"), ("label", "LabelOfInterest"),
                 ("genre", "GenreOfInterest"))}

    def judge(items):
        """Whether any of the (label, genre, performers) facts match, and the links."""
        match, labels, genres, performers = False, set(), set(), set()
        for label, genre, people in items:
            if genre in criteria["genre"]:
                genres.add(criteria["genre"][genre])
                match = match or switches["genre"]
            if label in criteria["label"]:
                labels.add(criteria["label"][label])
                match = match or switches["label"]
            for performer, role in people:
                if performer in criteria["performer"]:
                    performers.add(criteria["performer"][performer])
                    match = match or (role == "Artist" and switches["artist"]) or (
                        role == "Remixer" and switches["remixer"])
        return match, labels, genres, performers

    expected_releases = {}
    for element in pages(base, "/catalog/releases",
                         {"sortBy": "publishDate DESC", "releaseDateStart": job["releasesFrom"],
                          "releaseDateEnd": job["releasesTo"]}, "release"):
        match, labels, genres, performers = judge([facts(element)])
        if match:
            expected_releases[int(element.get("id"))] = (labels, genres, performers)

    expected_charts = {}
    listed = pages(base, "/catalog/charts", {"publishDateStart": job["chartsFrom"],
                                             "publishDateEnd": job["chartsTo"]}, "chart")
    for chart in listed:
        ident = int(chart.get("id"))
        detail = fetch(base, "/catalog/charts/detail/id/%d" % ident, {"format": "xml"})
        tracks = [facts(t) for t in detail.find("result").find("chart").findall("track")]
        match, labels, genres, performers = judge(tracks)
        if match:
            expected_charts[ident] = (labels, genres, performers)

    release_performers = linked(db, "ReleaseOfInterest", "performers", "PerformerOfInterest",
                                "releases")
    stored_releases = {}
    for pk, ident, label, genre in db.execute(
            'SELECT "_pk", identifier, label, genre FROM "ReleaseOfInterest"'):
        stored_releases[ident] = ({label} - {None}, {genre} - {None},
                                  release_performers.get(pk, set()))
    chart_links = [linked(db, "ChartOfInterest", name, destination, "charts")
                   for name, destination in (("labels", "LabelOfInterest"),
                                             ("genres", "GenreOfInterest"),
                                             ("performers", "PerformerOfInterest"))]
    stored_charts = {}
    for pk, ident in db.execute('SELECT "_pk", identifier FROM "ChartOfInterest"'):
        stored_charts[ident] = tuple(links.get(pk, set()) for links in chart_links)

    differences = []
    for kind, expected, stored in (("release", expected_releases, stored_releases),
                                   ("chart", expected_charts, stored_charts)):
        for ident in sorted(set(expected) | set(stored)):
            if expected.get(ident) != stored.get(ident):
                differences.append({"kind": kind, "id": ident,
                                    "expected": [sorted(s) for s in expected.get(ident, ())],
                                    "stored": [sorted(s) for s in stored.get(ident, ())]})
    json.dump({"releases": len(expected_releases), "charts": len(expected_charts),
               "listedCharts": len(listed), "differences": differences[:20]}, sys.stdout)
    sys.exit(1 if differences else 0)


if __name__ == "__main__":
    main()
