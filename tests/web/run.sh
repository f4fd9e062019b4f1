#!/bin/sh
# SPDX-License-Identifier: MIT
# The browser test of the web page: headless Chromium drives build-web/page/ (built by
# platform/host/web/build.sh) and compares its replays with the headless host of the native
# build. Installs nothing: without Emscripten's page, Chromium, chromedriver or Selenium it
# says "skip:" and exits 0; a failing check exits non-zero.
#
#   tests/web/run.sh [NATIVE_BUILD_DIR]     (default: build/ at the top of the repository)
set -eu
top=$(CDPATH= cd -- "$(dirname -- "$0")/../.." && pwd)
native="${1:-$top/build}/programs"
page="$top/build-web/page"
py=/usr/bin/python3

skip() { echo "skip: $*"; exit 0; }
command -v em++ >/dev/null 2>&1 || skip "Emscripten (em++) is not installed"
command -v chromium >/dev/null 2>&1 || skip "chromium is not installed"
command -v chromedriver >/dev/null 2>&1 || skip "chromedriver is not installed"
[ -x "$py" ] && "$py" -c 'import selenium' 2>/dev/null || skip "python3-selenium is not installed"
[ -x "$native/zantrell" ] || { echo "tests/web: no native programs in $native" >&2; exit 1; }

"$top/platform/host/web/build.sh"
exec "$py" "$top/tests/web/web_test.py" "$page" "$native"
