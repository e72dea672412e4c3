"""The sample store's own tests: the catalogue's fixed points, the media paths, and the routes
answered by a server on loopback."""

import datetime
import http.client
import json
import os
import struct
import sys
import threading
import unittest
import xml.etree.ElementTree as ET
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import control  # noqa: E402
import forms  # noqa: E402
import generator  # noqa: E402
import media  # noqa: E402
from server import StoreServer  # noqa: E402

TODAY = datetime.date(2026, 6, 30)


class CatalogueTest(unittest.TestCase):
    def test_same_seed_same_catalogue_and_fixed_points(self):
        for size in (10, 1500):
            with self.subTest(size=size):
                a = generator.Catalogue(size, seed=7, today=TODAY)
                b = generator.Catalogue(size, seed=7, today=TODAY)
                self.assertEqual([(t.id, t.title, t.mix, t.release.id) for t in a.tracks],
                                 [(t.id, t.title, t.mix, t.release.id) for t in b.tracks])
                self.assertEqual(len(a.tracks), size)
                self.assertEqual(a.genres_by_id[1].name, "Drum & Bass")
                self.assertEqual(a.tracks[0].id, 1000001)
                self.assertEqual(a.tracks[0].release.id, 300001)
                self.assertEqual(len(a.charts[0].tracks), min(100, size))
                a.build_search_index()
                found = a.search("Lumen")
                self.assertEqual(len(found), min(1000, size))
                self.assertTrue(all(kind == 4 for kind, _ in found))
                # Every performer has something to show on its page.
                self.assertTrue(all(a.tracks_of_performer(p) for p in a.performers))
        self.assertNotEqual([t.title for t in generator.Catalogue(50, seed=1).tracks],
                            [t.title for t in generator.Catalogue(50, seed=2).tracks])

    def test_dates_run_back_from_today_and_filter_by_window(self):
        c = generator.Catalogue(1500, seed=3, today=TODAY)
        ages = [r.days_ago for r in c.releases]
        self.assertEqual(ages, sorted(ages))
        self.assertEqual(c.releases[0].date, TODAY.isoformat())
        window = c.between(c.releases, "2026-06-20 00:00:00", "2026-06-25 00:00:00")
        self.assertTrue(window)
        self.assertTrue(all("2026-06-20" <= r.date <= "2026-06-25" for r in window))
        self.assertEqual(len(window), sum("2026-06-20" <= r.date <= "2026-06-25"
                                          for r in c.releases))


class MediaTest(unittest.TestCase):
    def test_media_folders_follow_the_image_number(self):
        cases = [("1234567.jpg", "1000000/200000/30000/4000/500/60"),
                 ("987.jpg", "0/0/0/0/900/80"),
                 ("3000001_s.png", "3000000/0/0/0/0/0"),
                 ("2000173.png", "2000000/0/0/0/100/70")]
        for name, folders in cases:
            with self.subTest(name=name):
                self.assertEqual("/".join(forms.media_folders(name)), folders)

    def test_cover_is_a_decodable_png_of_the_size(self):
        for size in (forms.LARGE_HEIGHT, forms.SMALL_HEIGHT):
            data = media.cover_png(3000001, size)
            self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
            width, height = struct.unpack(">II", data[16:24])
            self.assertEqual((width, height), (size, size))
            start = data.index(b"IDAT") + 4
            length = struct.unpack(">I", data[start - 8:start - 4])[0]
            self.assertEqual(len(zlib.decompress(data[start:start + length])),
                             (size * 3 + 1) * size)


class FixedAudio(media.Audio):
    """Previews of fixed bytes, so that no test waits for ffmpeg."""
    LONG = bytes(range(256)) * 4
    SHORT = b"short preview"

    def preview(self, short=False):
        return self.SHORT if short else self.LONG


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        catalogue = generator.Catalogue(300, seed=5, today=TODAY)
        catalogue.build_search_index()
        cls.state = control.State(catalogue, FixedAudio("/nonexistent"))
        cls.server = StoreServer(("127.0.0.1", 0), cls.state)
        cls.state.port = cls.server.server_address[1]
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def setUp(self):
        self.state.reset()

    def send(self, method, target, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.state.port, timeout=10)
        head = {"Content-Type": "application/x-www-form-urlencoded"} if body else {}
        head.update(headers or {})
        connection.request(method, target, body=body, headers=head)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response, data

    def xml(self, target, method="GET", body=None, headers=None):
        response, data = self.send(method, target, body, headers)
        self.assertEqual(response.status, 200, target)
        return ET.fromstring(data)

    def result(self, target, **kw):
        root = self.xml(target, **kw)
        self.assertEqual(root.find("msg").get("type"), "success", target)
        return root.find("result")

    def test_every_route_answers_well_formed_xml(self):
        targets = [
            "/catalog/genres?format=xml&v=1.0&pageNumber=1",
            "/en-US/xml/content/genre/detail/1&pageNumber=1",
            "/catalog/tracks?id=1000001&pageNumber=1",
            "/catalog/tracks?genreId=1&perPage=25&page=1&sortBy=publishDate%20DESC",
            "/catalog/tracks/similar?id=1000003&perPage=5&pageNumber=1",
            "/catalog/most-popular/genre/id/1?format=xml&v=1.0&page=1&perPage=25&status=5",
            "/catalog/featured/releases?perPage=25&page=1&genreId=2",
            "/catalog/releases/detail/id/300001?locale=en_US&format=xml&pageNumber=1",
            "/catalog/featured/charts?perPage=25&page=1",
            "/catalog/charts/detail/id/500001?locale=en_US&format=xml&v=0.5&pageNumber=1",
            "/en-US/xml/content/chart/catalog?currencyId=1&home=1&resultsPerPage=21&pageNumber=1",
            "/catalog/featured/labels?perPage=25&page=1",
            "/en-US/xml/content/label/detail/100001&pageNumber=1",
            "/en-US/xml/content/artist/detail/200001?currencyId=1&pageNumber=1",
            "/en-US/xml/content/release/catalog?performerId=200001&resultsPerPage=5&pageNumber=1",
            "/en-US/xml/content/homes/detail&pageNumber=1",
            "/en-US/xml/content/features/detail?featureId=900001&pageNumber=1",
            "/catalog/search/?v=2.0&page=1&perPage=25&query=drum%20%26%20bass",
        ]
        for target in targets:
            with self.subTest(target=target):
                self.assertIsNotNone(self.result(target), target)
        root = self.xml("/en-US/xml/gui/swf/configuration/7/tm4SwfConfigNoCache&pageNumber=1")
        settings = {s.get("id"): s.text for s in root.iter("setting")}
        self.assertEqual(settings["dataURL"], "http://127.0.0.1:%d" % self.state.port)
        self.assertEqual(root.find("territoryId").text, "42")

    def test_pages_add_up_with_either_count_names(self):
        cases = [("/catalog/most-popular?format=xml&v=1.0&page=%d&perPage=40", "track",
                  ("count", "perPage", "page"), False),
                 ("/en-US/xml/content/chart/catalog?resultsPerPage=2&pageNumber=%d", "chart",
                  ("resultCount", "resultsPerPage", "pageNumber"), False),
                 ("/catalog/releases?perPage=30&page=%d&sortBy=publishDate%%20DESC", "release",
                  ("count", "perPage", "page"), True)]
        for template, name, (count_name, per_name, page_name), in_document in cases:
            with self.subTest(template=template):
                seen, page, count = [], 1, None
                while True:
                    result = self.result(template % page)
                    count = int(result.get(count_name))
                    self.assertEqual(result.get(page_name), str(page))
                    holder = result.find("document") if in_document else result
                    ids = [e.get("id") for e in holder.findall(name)]
                    if not ids:
                        break
                    self.assertLessEqual(len(ids), int(result.get(per_name)))
                    seen += ids
                    page += 1
                self.assertEqual(len(seen), count)
                self.assertEqual(len(set(seen)), count)

    def test_catalogue_filters(self):
        c = self.state.catalogue
        charts = self.result("/catalog/charts?perPage=50&page=1&facets=genreName%3ADrum%20%26"
                             "%20Bass").find("document").findall("chart")
        self.assertTrue(charts)
        self.assertTrue(all(ch.find("genre/name").text == "Drum & Bass" for ch in charts))
        tracks = self.result("/catalog/tracks?perPage=500&page=1&performerId=200002"
                             ).find("document").findall("track")
        self.assertTrue(tracks)
        self.assertTrue(all(any(p.get("id") == "200002" for p in t.findall("performer"))
                            for t in tracks))
        kinds = {"performer": "performer", "label": "label", "release": "release"}
        for facet, element in kinds.items():
            with self.subTest(facet=facet):
                query = {"performer": c.performers[0].name, "label": c.labels[0].name,
                         "release": c.releases[0].name}[facet]
                document = self.result("/catalog/search/?v=2.0&page=1&perPage=100&facets="
                                       "fieldType:%s&query=%s" % (facet, query.replace(" ", "%20"))
                                       ).find("document")
                self.assertTrue(document)
                self.assertEqual({e.tag for e in document}, {element})
        release = self.result("/catalog/releases/detail/id/300001?locale=en_US&format=xml"
                              ).find("release")
        self.assertEqual([t.get("id") for t in release.findall("track")],
                         [str(t.id) for t in c.release_tracks(c.releases[0])])
        self.assertEqual(len(self.result("/catalog/releases/detail/id/399999").findall("release")),
                         0)

    def test_cart_refuses_items_as_the_store_does(self):
        self.state.require_session = False
        c = self.state.catalogue
        restricted = next(r for r in c.releases if r.restricted)
        holding_bought = next(r for r in c.releases
                              if any(t.id == 1000001 for t in c.release_tracks(r)))
        add = "/en-US/xml/purchase/orders/addOrderItem&pageNumber=1"
        self.result(add, method="POST", body="trackId=1000020")
        self.result(add, method="POST", body="releaseId=300003")
        cases = [
            ("trackId=1000020", "orderItemExists", "Already in order"),
            ("releaseId=300003", "itemsFoundInOrderForm", "itemsFoundInOrderForm"),
            ("releaseId=%d" % holding_bought.id, "alreadyPurchasedForm", "alreadyPurchasedForm"),
            ("releaseId=%d" % restricted.id, "territoryRestrictedForm",
             "territoryRestrictedForm"),
            ("trackId=%d" % c.release_tracks(restricted)[0].id, "territoryRestrictedForm",
             "territoryRestrictedForm"),
        ]
        for body, name, internal in cases:
            msg = self.xml(add, "POST", body).find("msg")
            self.assertEqual((msg.get("name"), msg.get("internalMsg")), (name, internal), body)
        self.assertEqual(len(self.state.account.lines), 2)
        # Seeded lines follow the added ones, with their own formats; a bad line seeds nothing.
        response, data = self.send("POST", "/__control/cart", json.dumps(
            {"lines": [{"kind": "chart", "itemId": 500001, "format": "wav"},
                       {"kind": "track", "itemId": 1000021, "format": "m4a"}]}))
        self.assertEqual(json.loads(data), {"lineIds": [700003, 700004]})
        response, data = self.send("POST", "/__control/cart", json.dumps(
            {"lines": [{"kind": "track", "itemId": 1}]}))
        self.assertEqual(response.status, 400)
        self.assertEqual([(x["kind"], x["format"]) for x in self.state.account.lines],
                         [("track", "mp3"), ("release", "mp3"), ("chart", "wav"),
                          ("track", "m4a")])

    def test_cart_follows_the_session_and_the_forms(self):
        refused = self.xml("/en-US/xml/purchase/orders/addOrderItem&pageNumber=1", "POST",
                           "trackId=1000020")
        self.assertEqual(refused.find("msg").get("name"), "registrationAlertForm")
        response, data = self.send("POST", "/en-US/xml/account/authentication/login&pageNumber=1",
                                   "username=dj&password=secret")
        session = [v for k, v in response.getheaders()
                   if k == "Set-Cookie" and v.startswith("PHPSESSID=")][0].split(";")[0][10:]
        cookie = {"Cookie": "PHPSESSID=" + session}
        for body in ("trackId=1000020", "releaseId=300003", "chartId=500002"):
            self.result("/en-US/xml/purchase/orders/addOrderItem&pageNumber=1", method="POST",
                        body=body, headers=cookie)
        # Only the form's sid carries the session here.
        lines = self.result("/en-US/xml/purchase/orderItems/track?orderBy=orderItemAddDate%20DESC"
                            "&pageNumber=1&resultsPerPage=8&sid=" + session)
        self.assertEqual([e.find("track").get("id") for e in lines.findall("orderItem")],
                         ["1000020"])
        line_id = lines.find("orderItem").get("id")
        self.result("/en-US/xml/purchase/orderItems/updateAudioFormat&pageNumber=1", method="POST",
                    body="audioFormat=m4a&home=1&orderItemId=%s&sid=%s" % (line_id, session))
        order = self.result("/en-US/xml/purchase/orders/detail&pageNumber=1", headers=cookie)
        totals = {t.get("type"): t.get("value") for t in order.find("order").findall("total")}
        self.assertEqual(totals, {"track": "1", "release": "1", "chart": "1"})
        self.assertEqual(self.state.account.lines[0]["format"], "m4a")
        bought = self.xml("/en-US/xml/purchase/orders/addOrderItem&pageNumber=1", "POST",
                          "trackId=1000001", cookie).find("msg")
        self.assertEqual(bought.get("name"), "alreadyPurchasedForm")
        self.assertEqual(bought.find("cmd").get("buttonName"), "Continue")
        confirm = bought.find("cmd").get("callUrl")
        self.result(confirm.split(str(self.state.port), 1)[1], headers=cookie)
        self.result("/purchase/orders/clear&pageNumber=1", method="POST",
                    body="confirmClearCrateForm=1&sid=" + session)
        order = self.result("/en-US/xml/purchase/orders/detail&pageNumber=1", headers=cookie)
        self.assertEqual({t.get("value") for t in order.iter("total")}, {"0"})

    def test_download_file_matches_its_listing_and_moves_to_downloaded(self):
        control.handle(type("R", (), {"path": "/__control/account", "method": "POST",
                                      "body": b'{"requireSession": false}'})(), self.state)
        listed = self.result("/en-US/xml/user/downloads/available?resultsPerPage=45&pageNumber=1")
        first = listed.find("download")
        url = first.find("downloadUrl").text
        response, data = self.send("GET", url.split(str(self.state.port), 1)[1])
        self.assertEqual(response.status, 200)
        self.assertEqual(len(data), int(first.get("fileSize")))
        self.assertEqual(data[:3], b"ID3")
        downloaded = self.result("/en-US/xml/user/downloads/downloaded?pageNumber=1")
        self.assertIn(first.get("id"), [d.get("id") for d in downloaded.findall("download")])
        redownload = self.result("/en-US/xml/user/downloads/redownload?pageNumber=1")
        self.assertNotIn("800008", [d.get("id") for d in redownload.findall("download")])

    def test_preview_answers_range_requests(self):
        track = "/previews/%d.mp3" % self.state.catalogue.tracks[0].id
        whole = FixedAudio.LONG
        total = len(whole)
        cases = [  # Range header, status, body, Content-Range
            (None, 200, whole, None),
            ("bytes=0-", 206, whole, "bytes 0-1023/1024"),
            ("bytes=100-199", 206, whole[100:200], "bytes 100-199/1024"),
            ("bytes=1000-5000", 206, whole[1000:], "bytes 1000-1023/1024"),
            ("bytes=-24", 206, whole[-24:], "bytes 1000-1023/1024"),
            ("bytes=1024-", 416, b"", "bytes */1024"),
            ("bytes=9-3", 416, b"", "bytes */1024"),
            ("bytes=0-1,5-6", 200, whole, None),  # several ranges: the whole file
            ("lines=0-3", 200, whole, None),
        ]
        for header, status, body, content_range in cases:
            with self.subTest(header=header):
                response, data = self.send("GET", track, headers={"Range": header} if header
                                           else None)
                self.assertEqual(response.status, status)
                self.assertEqual(data, body)
                self.assertEqual(response.getheader("Content-Range"), content_range)
                self.assertEqual(response.getheader("Accept-Ranges"), "bytes")
        self.assertEqual(total, 1024)

        switch = {"path": "/previews/*", "ignoreRange": True, "shortPreview": True, "count": 1}
        self.send("POST", "/__control/switch", json.dumps(switch))
        response, data = self.send("GET", track, headers={"Range": "bytes=2-"})
        self.assertEqual((response.status, data), (200, FixedAudio.SHORT))
        self.assertIsNone(response.getheader("Accept-Ranges"))
        response, data = self.send("GET", track, headers={"Range": "bytes=2-"})
        self.assertEqual((response.status, data), (206, whole[2:]))
        # A download file takes ranges too.
        control.handle(type("R", (), {"path": "/__control/account", "method": "POST",
                                      "body": b'{"requireSession": false}'})(), self.state)
        listed = self.result("/en-US/xml/user/downloads/available?resultsPerPage=45&pageNumber=1")
        url = listed.find("download").find("downloadUrl").text
        response, data = self.send("GET", url.split(str(self.state.port), 1)[1],
                                   headers={"Range": "bytes=0-2"})
        self.assertEqual((response.status, data), (206, b"ID3"))

    def test_control_catalogue_names_real_objects(self):
        response, data = self.send("GET", "/__control/catalogue")
        fixtures = json.loads(data)
        self.assertEqual(fixtures["drumAndBassGenre"], 1)
        search = self.result("/catalog/search/?v=2.0&page=1&perPage=1&query="
                             + fixtures["search1000"]["query"])
        self.assertEqual(int(search.get("count")), fixtures["search1000"]["count"])
        chart = self.result("/catalog/charts/detail/id/%d" % fixtures["chart100"]).find("chart")
        self.assertEqual(len(chart.findall("track")), fixtures["chart100Tracks"])
        response, _ = self.send("GET", "/items/imageCatalog/3000000/0/0/0/0/0/3000001_s.png")
        self.assertEqual(response.getheader("Content-Type"), "image/png")
        response, _ = self.send("GET", "/items/imageCatalog/300000/0/0/0/0/0/3000001.png")
        self.assertEqual(response.status, 404)

    def test_matching_fixtures_hold_what_they_promise(self):
        fixtures = json.loads(self.send("GET", "/__control/catalogue")[1])
        remix = fixtures["remixerOnlyRelease"]
        release = self.result("/catalog/releases/detail/id/%d" % remix["release"]).find("release")
        roles = {(int(p.get("id")), p.get("ref")) for p in release.findall("performer")}
        self.assertIn((remix["performer"], "Remixer"), roles)
        self.assertNotIn((remix["performer"], "Artist"), roles)
        third = fixtures["chartMatchedAtThirdTrack"]
        chart = self.result("/catalog/charts/detail/id/%d" % third["chart"]).find("chart")
        tracks = chart.findall("track")
        on = [{int(p.get("id")) for p in t.findall("performer")} for t in tracks[:3]]
        self.assertNotIn(third["performer"], on[0] | on[1])
        self.assertIn(third["performer"], on[2])


if __name__ == "__main__":
    unittest.main()
