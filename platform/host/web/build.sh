#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the package's web page with Debian's Emscripten into build-web/ at the top of the
# repository (the page itself: build-web/page/), or serves it.
#
#   platform/host/web/build.sh          build (Debian package: emscripten)
#   platform/host/web/build.sh serve [PORT]
#                                       build, then serve build-web/page on localhost
#                                       (default port 8014, with the page's cache headers:
#                                       serve.py) and print the address
set -eu
top=$(CDPATH= cd -- "$(dirname -- "$0")/../../.." && pwd)
out="$top/build-web"
# Debian's em++ finds its acorn module in Debian's Node.js folder, also under another Node.js.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

if ! command -v emcmake >/dev/null 2>&1; then
  echo "web build: emcmake not found: install Debian's emscripten package (apt-get install emscripten)" >&2
  exit 1
fi
if [ ! -f "$out/CMakeCache.txt" ]; then
  emcmake cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$out" --target brakemoor_site

case "${1:-}" in
  serve)
    port=${2:-8014}
    exec python3 "$top/platform/host/web/serve.py" "$out/page" "$port"
    ;;
  "") ;;
  *) echo "usage: $0 [serve [PORT]]" >&2; exit 2 ;;
esac
