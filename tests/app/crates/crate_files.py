#!/usr/bin/python3
"""Crate files for the tests, read and written with plistlib as a peer sees them.

    crate_files.py walk FILE          prints a JSON summary of the crate file
    crate_files.py write FILE < SPEC  writes a crate file as the Mac writes one

The summary: {"top", "rootClasses", "itemsClasses", "name", "version", "items": [{"classes",
"keys", "format", "nulls" (keys whose value is "$null"), "objectKey", "objectClasses",
"objectId"}]}.

SPEC (JSON): {"name", "version", "items": [{"kind": "track"|"release"|"chart"|"other",
"id", "name", "format"}], "fault": one of "noVersion", "itemsString", "rootArray",
"unknownClass", "uidCycle", "uidOutOfRange", "truncated", "notPlist", "noArchive"}.
Written the Mac's way: mutable dictionary and array, prices as NSDecimalNumber, one release
shared by every track that names it, unset fields "$null"."""

import json
import plistlib
import struct
import sys


def walk(path):
    with open(path, "rb") as f:
        archive = plistlib.load(f)
    objects = archive["$objects"]
    assert objects[0] == "$null"

    def get(uid):
        return objects[uid.data]

    def classes(record):
        return get(record["$class"])["$classes"]

    root = get(archive["$top"]["root"])
    keys = [get(k) for k in root["NS.keys"]]
    values = dict(zip(keys, root["NS.objects"]))
    items_record = get(values["items"])
    items = []
    object_keys = {"ZVTrackOrderItem": "track", "ZVReleaseOrderItem": "releaseInfo",
                   "ZVChartOrderItem": "chart"}
    for uid in items_record["NS.objects"]:
        record = get(uid)
        names = classes(record)
        object_key = object_keys.get(names[0])
        stored = get(record[object_key]) if object_key else None
        items.append({
            "classes": names,
            "keys": sorted(k for k in record if k != "$class"),
            "format": get(record["format"]),
            "nulls": sorted(k for k, v in record.items()
                            if isinstance(v, plistlib.UID) and v.data == 0),
            "objectKey": object_key,
            "objectClasses": classes(stored) if stored else None,
            "objectId": get(stored["identifier"]) if stored else None,
        })
    print(json.dumps({
        "top": sorted(archive["$top"]),
        "archiver": archive["$archiver"],
        "rootClasses": classes(root),
        "itemsClasses": classes(items_record),
        "name": get(values["name"]),
        "version": get(values["version"]) if "version" in values else None,
        "items": items,
    }))


class Writer:
    def __init__(self):
        self.objects = ["$null"]
        self.classes = {}

    def add(self, value):
        self.objects.append(value)
        return plistlib.UID(len(self.objects) - 1)

    def cls(self, *names):
        if names[0] not in self.classes:
            self.classes[names[0]] = self.add({"$classname": names[0], "$classes": list(names)})
        return self.classes[names[0]]

    def decimal(self, value, exponent):
        return self.add({"$class": self.cls("NSDecimalNumber", "NSNumber", "NSValue", "NSObject"),
                         "NS.mantissa": struct.pack("<Q", abs(value)) + b"\0" * 8,
                         "NS.mantissa.bo": 1, "NS.exponent": exponent, "NS.length": 4,
                         "NS.negative": value < 0, "NS.compact": True})

    def record(self, names, fields):
        uid = self.add(None)
        fields = dict(fields)
        fields["$class"] = self.cls(*names)
        self.objects[uid.data] = fields
        return uid


ITEM_CLASSES = {
    "track": (("ZVTrackOrderItem", "ZVOrderItem", "ZVObject", "NSObject"), "track",
              ("ZVTrack", "ZVItem", "ZVObject", "NSObject")),
    "release": (("ZVReleaseOrderItem", "ZVOrderItem", "ZVObject", "NSObject"), "releaseInfo",
                ("ZVRelease", "ZVTrackContainer", "ZVItem", "ZVObject", "NSObject")),
    "chart": (("ZVChartOrderItem", "ZVOrderItem", "ZVObject", "NSObject"), "chart",
              ("ZVChart", "ZVTrackContainer", "ZVItem", "ZVObject", "NSObject")),
}


def write(path, contents):
    fault = contents.get("fault")
    if fault == "notPlist":
        with open(path, "wb") as f:
            f.write(b"this is no property list\n")
        return
    if fault == "noArchive":
        with open(path, "wb") as f:
            plistlib.dump({"name": "A", "items": []}, f, fmt=plistlib.FMT_BINARY)
        return
    w = Writer()
    null = plistlib.UID(0)
    shared_release = w.record(ITEM_CLASSES["release"][2],
                              {"identifier": w.decimal(5000001, 0), "name": w.add("Shared"),
                               "images": null, "price": w.decimal(999, -2)})
    items = []
    for item in contents.get("items", []):
        kind = item.get("kind", "track")
        if kind == "other":
            items.append(w.record(("ZVGenre", "ZVObject", "NSObject"),
                                  {"identifier": w.decimal(7, 0), "name": w.add("Genre"),
                                   "images": null, "isHidden": False}))
            continue
        line_classes, key, object_classes = ITEM_CLASSES[kind]
        fields = {"identifier": w.decimal(int(item["id"]), 0) if item.get("id") is not None
                  else null,
                  "name": w.add(item.get("name", "Item")), "images": null,
                  "price": w.decimal(149, -2)}
        if kind == "track":
            fields["releaseInfo"] = shared_release
        stored = w.record(object_classes, fields)
        line_name = "ZVUnknownOrderItem" if fault == "unknownClass" else line_classes[0]
        classes = (line_name,) + line_classes[1:] if fault != "unknownClass" else (line_name, "NSObject")
        items.append(w.record(classes, {"identifier": null, "name": null, "images": null,
                                        "format": w.add(item.get("format", "mp3")),
                                        "price": w.decimal(0, 0), key: stored}))
    array = w.record(("NSMutableArray", "NSArray", "NSObject"), {"NS.objects": items})
    keys = [w.add("name"), w.add("items")]
    values = [w.add(contents.get("name", "Imported")),
              w.add("not a list") if fault == "itemsString" else array]
    if fault != "noVersion":
        keys.append(w.add("version"))
        values.append(w.add(contents.get("version", "1.0")))
    if fault == "rootArray":
        root = w.record(("NSMutableArray", "NSArray", "NSObject"), {"NS.objects": values})
    else:
        root = w.record(("NSMutableDictionary", "NSDictionary", "NSObject"),
                        {"NS.keys": keys, "NS.objects": values})
    if fault == "uidCycle":
        # the root's items array holds the root itself
        w.objects[array.data]["NS.objects"] = [root]
    if fault == "uidOutOfRange":
        w.objects[array.data]["NS.objects"] = [plistlib.UID(len(w.objects) + 50)]
    archive = {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": root},
               "$objects": w.objects}
    data = plistlib.dumps(archive, fmt=plistlib.FMT_BINARY)
    if fault == "truncated":
        data = data[: len(data) // 2]
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    if sys.argv[1] == "walk":
        walk(sys.argv[2])
    else:
        write(sys.argv[2], json.load(sys.stdin))
