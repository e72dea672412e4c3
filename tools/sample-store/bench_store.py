#!/usr/bin/python3
"""Start-up and answer times of the sample store, small against large catalogue:

    /usr/bin/python3 tools/sample-store/bench_store.py [--sizes 2000,100000] [--rounds 5]

Prints, per size, the seconds until the PORT line and the median seconds of each request."""

import argparse
import http.client
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REQUESTS = [
    "/catalog/most-popular?format=xml&v=1.0&page=3&perPage=25",
    "/catalog/tracks?genreId=1&perPage=25&page=2&sortBy=publishDate%20DESC",
    "/catalog/releases?perPage=25&page=1&releaseDateStart=2000-01-01%2000:00:00"
    "&releaseDateEnd=2100-01-01%2000:00:00",
    "/catalog/releases/detail/id/300001?locale=en_US&format=xml",
    "/catalog/charts/detail/id/500001?locale=en_US&format=xml",
    "/en-US/xml/content/label/detail/100001",
    "/en-US/xml/content/artist/detail/200001",
    "/catalog/tracks/similar?id=1000005&perPage=25",
    "/catalog/search/?v=2.0&page=2&perPage=25&query=deep",
    "/items/imageCatalog/3000000/0/0/0/0/0/3000001.png",
]


def run(size, rounds):
    started = time.monotonic()
    process = subprocess.Popen([sys.executable, os.path.join(HERE, "sample_store.py"),
                                "--port", "0", "--tracks", str(size), "--exit-on-stdin-close"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    line = process.stdout.readline().decode()
    startup = time.monotonic() - started
    port = int(line.split()[1])
    print("%6d tracks: PORT after %.2f s" % (size, startup))
    try:
        # The search index builds after start; the first search waits for it.
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        begin = time.monotonic()
        connection.request("GET", "/catalog/search/?v=2.0&page=1&perPage=1&query=lumen")
        connection.getresponse().read()
        connection.close()
        print("    search index ready after %.2f s more" % (time.monotonic() - begin))
        for target in REQUESTS:
            times = []
            for _ in range(rounds):
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
                begin = time.monotonic()
                connection.request("GET", target)
                connection.getresponse().read()
                times.append(time.monotonic() - begin)
                connection.close()
            print("    %.4f s  (first %.4f s)  %s" % (statistics.median(times), times[0], target))
    finally:
        process.stdin.close()
        process.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="2000,100000")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    for size in args.sizes.split(","):
        run(int(size), args.rounds)


if __name__ == "__main__":
    main()
