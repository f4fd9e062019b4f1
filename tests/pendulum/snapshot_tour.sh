#!/bin/sh
# SPDX-License-Identifier: MIT
# A headless tour of the pendulum's nine views on every adapter profile, at the default pace
# and at --speed max, with a snapshot in each view (and after a parameter change, the zoom, a
# new graphics mode and a new colour set). Two builds' tours compare byte for byte:
#
#   tests/pendulum/snapshot_tour.sh BUILD/programs/zantrell DIR     # writes DIR/PROFILE-SPEED/
#   tests/pendulum/snapshot_tour.sh --compare DIR1 DIR2             # cmp of every file
#
# Not run by ctest: it is the check that a change of the drawing code left every pixel, text
# cell and stored point as it was.
set -eu

if [ "${1:-}" = "--compare" ]; then
  [ $# -eq 3 ] || { echo "usage: $0 --compare DIR1 DIR2" >&2; exit 2; }
  files=0 differ=0
  for f in $(cd "$2" && find . -type f | sort); do
    files=$((files + 1))
    if ! cmp -s "$2/$f" "$3/$f"; then
      echo "differs: $f"
      differ=$((differ + 1))
    fi
  done
  missing=$(cd "$3" && find . -type f | sort | while read -r f; do [ -e "$2/$f" ] || echo "$f"; done)
  [ -z "$missing" ] || { echo "only in $3: $missing"; differ=$((differ + 1)); }
  echo "$files files compared, $differ differ"
  [ "$differ" -eq 0 ]
  exit
fi

[ $# -eq 2 ] || { echo "usage: $0 ZANTRELL DIR" >&2; exit 2; }
program=$1
out=$2
mkdir -p "$out"
events="$out/tour.events"
cat >"$events" <<'EOF'
# menu item A: the pendulum, real-space view
1.0 key a
3.0 snapshot v0
# A from 0.4 to 0.6: chaotic motion
3.05 key a
3.06 key a
3.1 key V
5.0 snapshot v1
5.1 key V
7.0 snapshot v2
# B: the damping changes, so views 3..6 clear themselves 5000 steps later
7.1 key b
7.2 key V
17.0 snapshot v3
17.1 key V
20.0 snapshot v4
20.1 key V
24.0 snapshot v5
24.1 key V
27.0 snapshot v6
27.1 key V
29.0 snapshot v7
29.1 key V
31.0 snapshot v8
31.1 key V
31.2 key V
31.3 key V
31.4 key V
33.0 snapshot v3-again
33.1 key z
35.0 snapshot zoom
35.1 key z
35.2 key w
35.3 key c
37.0 snapshot colour
37.1 key g
39.0 snapshot graphics
39.1 key x
40.0 snapshot menu
40.1 quit
EOF

for profile in vga ega cga mcga hercules mda vga,display=mono ega,display=mono \
  cga,display=mono mcga,display=mono; do
  for speed in 60 max; do
    dir="$out/$(echo "$profile" | tr ',=' '--')-$speed"
    mkdir -p "$dir"
    status=0
    "$program" --display headless --machine "adapter=$profile" --speed "$speed" \
      --events "$events" --snapshots "$dir" --until 60 >"$dir/stdout" 2>&1 || status=$?
    echo "$status" >"$dir/status"
  done
done
echo "tour written to $out"
