#!/usr/bin/python3
"""The sample store: a local stand-in for the store's web services, on loopback only.

    /usr/bin/python3 tools/sample-store/sample_store.py --port 0

prints "PORT <n>" as its first line once it listens. See README.md."""

import argparse
import datetime
import os
import ssl
import sys
import threading

# No bytecode caches in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import control  # noqa: E402
import generator  # noqa: E402
import media  # noqa: E402
from server import StoreServer  # noqa: E402

LOOPBACK = "127.0.0.1"


def default_cache_dir():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "zarvel-sample-store")


def main(argv=None):
    parser = argparse.ArgumentParser(description="Sample store on loopback.")
    parser.add_argument("--port", type=int, default=0, help="port to listen on; 0 picks a free one")
    parser.add_argument("--exit-on-stdin-close", action="store_true",
                        help="stop when standard input closes (the test launcher's lifeline)")
    parser.add_argument("--verbose", action="store_true", help="log every request to stderr")
    parser.add_argument("--tls-cert", help="serve HTTPS with this certificate (PEM)")
    parser.add_argument("--tls-key", help="the certificate's private key (PEM)")
    parser.add_argument("--tracks", type=int, default=2000,
                        help="catalogue size in tracks (10 to 100000)")
    parser.add_argument("--seed", type=int, default=1, help="catalogue seed")
    parser.add_argument("--date", type=datetime.date.fromisoformat,
                        help="the catalogue's today (YYYY-MM-DD; default: the current UTC date)")
    parser.add_argument("--cache-dir", help="folder for the preview MP3")
    parser.add_argument("--currency", default="1", help="currencyId of the configuration")
    parser.add_argument("--territory", default="42", help="territoryId of the configuration")
    parser.add_argument("--share-key",
                        help="signing key of the crate-sharing stand-in (40 hex characters)")
    args = parser.parse_args(argv)
    if not 10 <= args.tracks <= 100000:
        parser.error("--tracks takes 10 to 100000")

    catalogue = generator.Catalogue(args.tracks, args.seed, args.date)
    # The search index builds while the first requests are answered; a search waits for it.
    threading.Thread(target=catalogue.build_search_index, daemon=True).start()
    audio = media.Audio(args.cache_dir or default_cache_dir())
    state = control.State(catalogue, audio, currency=args.currency, territory=args.territory)
    state.share_key = args.share_key
    server = StoreServer((LOOPBACK, args.port), state, verbose=args.verbose)
    state.port = server.server_address[1]
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)

    if args.exit_on_stdin_close:
        def watch_stdin():
            try:
                while sys.stdin.buffer.read(4096):
                    pass
            finally:
                server.shutdown()
        threading.Thread(target=watch_stdin, daemon=True).start()

    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
