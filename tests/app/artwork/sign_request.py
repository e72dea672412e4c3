#!/usr/bin/python3
"""The signed product-search URL, computed independently of the application.

Reads a JSON object from stdin: host, path, key, keyId, tag, timestamp, params (object).
Prints the URL.
"""
import base64
import hashlib
import hmac
import json
import sys
from urllib.parse import quote

job = json.load(sys.stdin)
params = dict(job["params"])
params.update({"Service": "AWSECommerceService", "AWSAccessKeyId": job["keyId"],
               "AssociateTag": job["tag"], "Timestamp": job["timestamp"]})
names = sorted(params, key=lambda name: name.encode("utf-8"))
query = "&".join("%s=%s" % (n, quote(params[n], safe="-_.~")) for n in names)
text = "\n".join(["GET", job["host"], job["path"], query])
digest = hmac.new(job["key"].encode("utf-8"), text.encode("utf-8"), hashlib.sha256).digest()
signature = base64.b64encode(digest).decode("ascii")
print("https://%s%s?%s&Signature=%s" % (job["host"], job["path"], query,
                                         quote(signature, safe="-_.~")))
