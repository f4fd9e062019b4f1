#!/bin/sh
# SPDX-License-Identifier: MIT
# The pictures checked by CI: the digest of every file the runs of run_all.sh leave (snapshots,
# tones logs, recordings, output, exit codes), against the committed list digests.txt.
#
#   tests/video/same_pictures/digests.sh BUILD/programs            # check (ctest runs this)
#   tests/video/same_pictures/digests.sh --update BUILD/programs   # write digests.txt anew
#
# A check prints every file whose digest differs, is new or is gone, and exits 1 when any
# does. When pictures or tones change on purpose, --update writes the list again; commit it
# with the change, and its diff shows which runs and snapshots changed.
set -u
update=0
if [ "${1:-}" = "--update" ]; then
  update=1
  shift
fi
if [ $# -ne 1 ]; then
  echo "usage: $0 [--update] BUILD_PROGRAMS" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
programs=$(cd "$1" && pwd) || exit 2
list="$here/digests.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$here/run_all.sh" "$programs" "$work/runs" || exit 2
# One line a file: the first 16 hex digits of its SHA-256, then RUN/FILE. The package's files
# each run starts with are inputs, not results.
(cd "$work/runs" && find . -type f ! -name BRKDRVR.MNU ! -name README.TXT | sed 's|^\./||' \
  | LC_ALL=C sort | xargs sha256sum | awk '{ print substr($1, 1, 16) "  " $2 }') \
  > "$work/digests.txt"

if [ "$update" = 1 ]; then
  cp "$work/digests.txt" "$list"
  echo "wrote $(wc -l < "$list") digests into $list"
  exit 0
fi
if [ ! -f "$list" ]; then
  echo "no $list: write it with $0 --update $1" >&2
  exit 1
fi
# RUN/FILE of the lines only one side has, marked by the side.
LC_ALL=C sort -k2 "$list" > "$work/committed"
LC_ALL=C sort -k2 "$work/digests.txt" > "$work/now"
differ=$(LC_ALL=C join -j 2 -a 1 -a 2 -e - -o 0,1.1,2.1 "$work/committed" "$work/now" \
  | awk '$2 != $3 { if ($2 == "-") print "new:     " $1; else if ($3 == "-") print "gone:    " $1; else print "differs: " $1 }')
if [ -n "$differ" ]; then
  echo "$differ"
  echo "$(echo "$differ" | wc -l) of $(wc -l < "$work/now") files differ from the committed digests."
  echo "If the change is meant, write them again and commit digests.txt with it:"
  echo "  tests/video/same_pictures/digests.sh --update $1"
  exit 1
fi
echo "$(wc -l < "$work/now") files as their committed digests"
