#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the event files of this folder (and the web page's, tests/web) with two builds of the
# programs on every adapter profile (run_all.sh) and compares what they leave byte for byte:
# every snapshot (text, attributes, picture, mode facts), the tones log, the recording files and
# the exit code. For changes that must not change what a person sees or hears: build the tree
# before and after the change, then
#
#   tests/video/same_pictures/compare.sh BEFORE/programs AFTER/programs [WORK FOLDER]
#
# It prints one line per difference and a count at the end, and exits 1 when anything differs.
# (The pendulum's own tour of its views at two speeds is tests/pendulum/snapshot_tour.sh; the
# digests of one build's runs against the committed ones, which ctest checks, digests.sh.)
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 BEFORE_PROGRAMS AFTER_PROGRAMS [WORK_FOLDER]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
tests=$(cd "$here/../.." && pwd)
work=${3:-$(mktemp -d)}
mkdir -p "$work"

"$here/run_all.sh" "$1" "$work/before" || exit 2
"$here/run_all.sh" "$2" "$work/after" || exit 2

echo "$(find "$work/before" -name '*.png' | wc -l) snapshots in $work"
# The byte-for-byte comparison of two trees of runs is the pendulum tour's.
exec "$tests/pendulum/snapshot_tour.sh" --compare "$work/before" "$work/after"
