#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The programs as a person meets them: zantrell in a real window under Xvfb (keys sent with
# xdotool), and the launcher in a terminal under tmux.
#
#   tests/interactive/run.sh [BUILD_DIR]     (default: build, beside this repository's top)
#
# Exits non-zero when a check fails. A part whose tools are missing (Xvfb / xvfb-run and
# xdotool for the window, tmux for the terminal) is skipped with a message. Pictures are
# checked with the window host's own screenshots (F12: brakemoor-zantrell-N.png) and, when
# xwd is installed, with dumps of the window itself.
set -u

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/../.." && pwd)"
build="${1:-${BUILD_DIR:-$top/build}}"
build="$(cd "$build" 2>/dev/null && pwd || echo "$build")"
pictures="$here/pictures.py"
zantrell="$build/programs/zantrell"
launcher="$build/programs/launcher"
failures=0
# A sanitizer build's programs read the leak suppressions of the system's libraries (SDL
# leaves a block of libdbus behind), unless the caller gave its own.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$top/.ci/lsan.supp:print_suppressions=0}"
work="$(mktemp -d "${TMPDIR:-/tmp}/brakemoor-interactive.XXXXXX")"
xvfb_pid=""
program_pid=""
tmux_socket="brakemoor-interactive-$$"

say() { printf '%s\n' "$*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }
pass() { say "ok: $*"; }

cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  tmux -L "$tmux_socket" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

have_python=0
command -v python3 >/dev/null 2>&1 && have_python=1

# picture_info FILE -> "WIDTH HEIGHT COLOURS" (empty without python3)
picture_info() { [ "$have_python" = 1 ] && python3 "$pictures" info "$1" 2>/dev/null; }
pictures_differ() {
  if [ "$have_python" = 1 ]; then python3 "$pictures" differ "$1" "$2"; else ! cmp -s "$1" "$2"; fi
}

# wait_for SECONDS COMMAND...: retries the command every 0.1 s.
wait_for() {
  local limit=$(( $1 * 10 )); shift
  local i=0
  until "$@" >/dev/null 2>&1; do
    i=$((i + 1))
    [ "$i" -ge "$limit" ] && return 1
    sleep 0.1
  done
}


# Each part lives in a file of its own beside this one and defines one function.
for part in window terminal readme kiosk; do
  # shellcheck source=/dev/null
  . "$here/$part.sh"
done

window_part
terminal_part
readme_part
kiosk_part

if [ "$failures" -gt 0 ]; then
  say "interactive checks: $failures failed"
  exit 1
fi
say "interactive checks: all passed"
