#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the event files of this folder and the web page's (tests/web) with one build of the
# programs on every adapter profile, each run in a folder of its own under OUT:
#
#   tests/video/same_pictures/run_all.sh BUILD/programs OUT
#
# OUT/EVENTS-PROFILE/ then holds the run's snapshots, its tones log (tones.log), the files it
# recorded, what it wrote on standard output and error, and its exit code (exit-code.txt),
# beside the package's BRKDRVR.MNU and README.TXT it ran with. compare.sh and digests.sh
# read these.
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_PROGRAMS OUT" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
tests=$(cd "$here/../.." && pwd)
package="$tests/../package"
programs=$(cd "$1" && pwd) || exit 2
out=$2
mkdir -p "$out"
# The runs read no settings file, whatever the caller's environment names.
export BRAKEMOOR_CONFIG=none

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

runOne() {  # output-folder program events seconds tail profile
  mkdir -p "$1"
  cp "$package/BRKDRVR.MNU" "$package/README.TXT" "$1/"
  if [ "$5" = "-" ]; then
    (cd "$1" && "$programs/$2" --display headless --machine "adapter=$6" --events "$tests/$3.events" \
      --until "$4" --tones tones.log > stdout.txt 2> stderr.txt; echo $? > exit-code.txt)
  else
    (cd "$1" && "$programs/$2" --display headless --machine "adapter=$6" --events "$tests/$3.events" \
      --until "$4" --tones tones.log -- "$5" > stdout.txt 2> stderr.txt; echo $? > exit-code.txt)
  fi
}

echo "$runs" | while read -r program events seconds tail; do
  for profile in $profiles; do
    name="$(echo "${events#video/same_pictures/}-$profile" | tr '/,=' '---')"
    runOne "$out/$name" "$program" "$events" "$seconds" "$tail" "$profile"
  done
done
