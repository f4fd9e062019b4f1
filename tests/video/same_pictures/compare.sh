#!/bin/sh
# Runs the event files of this folder (and the web page's, tests/web) with two builds of the
# programs on every adapter profile and compares what they leave byte for byte: every snapshot
# (text, attributes, picture, mode facts), the tones log, the recording files and the exit
# code. For changes that must not change what a person sees or hears: build the tree before
# and after the change, then
#
#   tests/video/same_pictures/compare.sh BEFORE/programs AFTER/programs [WORK FOLDER]
#
# It prints one line per difference and a count at the end, and exits 1 when anything differs.
# (The pendulum's own tour of its views at two speeds is tests/pendulum/snapshot_tour.sh.)
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 BEFORE_PROGRAMS AFTER_PROGRAMS [WORK_FOLDER]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
tests=$(cd "$here/../.." && pwd)
package="$tests/../package"
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
work=${3:-$(mktemp -d)}
mkdir -p "$work"

profiles="vga ega cga mcga hercules mda vga,display=mono ega,display=mono"
# program  events file (under tests/, without .events)  seconds  command tail (- for none)
runs="mirbolt video/same_pictures/mirbolt_graph 43 -
mirbolt video/same_pictures/mirbolt_record 21 ,{REC}B5V6V6X
zantrell video/same_pictures/zantrell_views 36 -
zantrell video/same_pictures/zantrell_record 17 {REC}a5V5X
fenwire video/same_pictures/fenwire_screen 14 -
launcher video/same_pictures/launcher_screens 11 -
zantrell web/menu 2 -
zantrell web/phase 7 -
fenwire web/fenwire 3 -"

runOne() {  # build-folder output-folder program events seconds tail profile
  mkdir -p "$2"
  cp "$package/BRKDRVR.MNU" "$package/README.TXT" "$2/"
  if [ "$6" = "-" ]; then
    (cd "$2" && "$1/$3" --display headless --machine "adapter=$7" --events "$tests/$4.events" \
      --until "$5" --tones tones.log > stdout.txt 2> stderr.txt; echo $? > exit-code.txt)
  else
    (cd "$2" && "$1/$3" --display headless --machine "adapter=$7" --events "$tests/$4.events" \
      --until "$5" --tones tones.log -- "$6" > stdout.txt 2> stderr.txt; echo $? > exit-code.txt)
  fi
}

echo "$runs" | while read -r program events seconds tail; do
  for profile in $profiles; do
    name="$(echo "$events-$profile" | tr '/,=' '---')"
    runOne "$before" "$work/before/$name" "$program" "$events" "$seconds" "$tail" "$profile"
    runOne "$after" "$work/after/$name" "$program" "$events" "$seconds" "$tail" "$profile"
  done
done

echo "$(find "$work/before" -name '*.png' | wc -l) snapshots in $work"
# The byte-for-byte comparison of two trees of runs is the pendulum tour's.
exec "$tests/pendulum/snapshot_tour.sh" --compare "$work/before" "$work/after"
