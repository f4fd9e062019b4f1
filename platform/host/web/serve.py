#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Serves the page's folder on localhost with the cache headers the page is built for: the
page itself (index.html, the service worker, the manifest) always asked again (no-cache: the
browser revalidates it, a cheap 304 when nothing changed), the module under its hashed names
kept for a year (a new build has new names).

  serve.py FOLDER PORT"""
import sys
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer


class PageHandler(SimpleHTTPRequestHandler):
    extensions_map = dict(SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                             ".svg": "image/svg+xml"})

    def end_headers(self):
        name = self.path.split("?", 1)[0].rsplit("/", 1)[-1]
        if name.startswith("brakemoor-") and name.endswith((".js", ".wasm")):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit():
        print("usage: serve.py FOLDER PORT", file=sys.stderr)
        return 2
    port = int(sys.argv[2])
    try:
        server = ThreadingHTTPServer(("127.0.0.1", port), partial(PageHandler, directory=sys.argv[1]))
    except OSError as e:
        print("serve.py: cannot serve on port %d: %s" % (port, e.strerror), file=sys.stderr)
        return 1
    print("Serving the page at http://localhost:%d/  (Ctrl+C stops)" % port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
