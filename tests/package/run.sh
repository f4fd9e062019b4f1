#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package as a school's technician meets it, without installing it on the machine:
#   tests/package/run.sh [BUILD_DIR]      (default build-deb; ./build.sh deb makes it)
# Unpacks BUILD_DIR/brakemoor_*.deb with dpkg -x into a temporary folder and runs from there
# `brakemoor --version`, a headless run of each program and of the start script; validates
# the installed desktop entries and metadata; and installs the build into a temporary prefix
# with cmake --install, then removes it with the uninstall target, which must leave no file.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$here/build-deb}"
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAILED: $*" >&2; }
check() {  # check DESCRIPTION COMMAND...: passes when the command succeeds
  local what="$1"
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

deb="$(ls "$build"/brakemoor_*.deb 2>/dev/null | head -1)"
if [[ -z "$deb" ]]; then
  echo "tests/package/run.sh: no brakemoor_*.deb in $build (./build.sh deb makes it)" >&2
  exit 1
fi
version="$(sed -n 's/^.*kPackageVersion\[\] = "\(.*\)";/\1/p' "$build/generated/brakemoor_version.h")"
work="$(mktemp -d "${TMPDIR:-/tmp}/brakemoor-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
root="$work/root"
dpkg -x "$deb" "$root"
export BRAKEMOOR_CONFIG=none

check "the package is $(basename "$deb"), version $version" \
  test "$(dpkg-deb -f "$deb" Version)" = "$version"
check "brakemoor --version from the unpacked package says brakemoor $version" \
  test "$("$root/usr/bin/brakemoor" --version)" = "brakemoor $version"
check "zantrell --version names its version and the package's" \
  test "$("$root/usr/bin/zantrell" --version)" = "zantrell 2.0 (Brakemoor $version)"
check "no launcher on the PATH, the launcher in libexec" \
  test ! -e "$root/usr/bin/launcher" -a -x "$root/usr/libexec/brakemoor/launcher"

# A headless run of each program, ended by --until (exit code 124), with a snapshot.
headless() {  # headless NAME PROGRAM [TAIL]
  local name="$1" program="$2"
  shift 2
  local dir="$work/$name"
  mkdir -p "$dir"
  printf '1 snapshot screen\n' >"$dir/events"
  (cd "$root/usr/share/brakemoor" &&
    "$program" --display headless --until 2 --events "$dir/events" --snapshots "$dir" "$@")
  local code=$?
  [[ $code == 124 && -s "$dir/screen.png" && -s "$dir/screen.txt" ]] ||
    { echo "  $name: exit code $code, snapshot: $(ls "$dir")" >&2; return 1; }
}
for program in zantrell mirbolt fenwire; do
  check "$program runs headless from the unpacked package" headless "$program" "$root/usr/bin/$program"
done
check "the launcher runs headless from the unpacked package" \
  headless launcher "$root/usr/libexec/brakemoor/launcher"
check "the launcher's start screen shows the package's README.TXT" \
  grep -q 'to run program\.' "$work/launcher/screen.txt"

# The start script: the launcher's start screen, then Esc ends the package with 0.
mkdir -p "$work/script"
printf '0.5 snapshot start\n1.0 key Esc\n' >"$work/script/1.events"
check "brakemoor runs the package headless and Esc ends it with 0" \
  env -u BRAKEMOOR_PROGRAMS BRAKEMOOR_EVENTS="$work/script" timeout 60 \
  "$root/usr/bin/brakemoor" --display headless --until 30 --snapshots "$work/script"
check "the start script showed the launcher's start screen" \
  grep -q 'to run program\.' "$work/script/start.txt"

# What the desktop and the software centres read.
for entry in "$root"/usr/share/applications/*.desktop; do
  check "desktop-file-validate $(basename "$entry")" desktop-file-validate "$entry"
  icon="$(sed -n 's/^Icon=//p' "$entry")"
  for size in 48x48 64x64 128x128 256x256; do
    check "icon $icon at $size" test -s "$root/usr/share/icons/hicolor/$size/apps/$icon.png"
  done
  check "icon $icon scalable" test -s "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg"
done
check "appstreamcli validate --no-net the metainfo" \
  appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
# Each screenshot the metadata names is one the build drew, at the size it says.
screenshots_match() {
  local line name want got ok=0
  while IFS= read -r line; do
    name="$(sed -n 's|.*/\([^/<]*\.png\)</image>.*|\1|p' <<<"$line")"
    want="$(sed -n 's|.*width="\([0-9]*\)" height="\([0-9]*\)".*|\1 x \2|p' <<<"$line")"
    got="$(file -b "$build/package/screenshots/$name" 2>/dev/null | sed -n 's/^PNG image data, \([0-9]* x [0-9]*\),.*/\1/p')"
    if [[ -z "$name" || "$got" != "$want" ]]; then
      echo "  screenshot ${name:-?}: the metadata says ${want:-?}, the build drew ${got:-none}" >&2
      ok=1
    fi
  done < <(grep '<image' "$root"/usr/share/metainfo/*.metainfo.xml)
  return $ok
}
check "the metadata's screenshots are drawn by the build, at their sizes" screenshots_match
check "the manual pages are compressed and carry the version" \
  bash -c "gzip -dc '$root/usr/share/man/man6/zantrell.6.gz' | grep -m1 '^\\.TH' | grep -q '\"Brakemoor $version\"'"
check "the copyright file names the console fonts' licence" \
  grep -q 'License: GPL-2' "$root/usr/share/doc/brakemoor/copyright"

# cmake --install and the uninstall target: every installed file goes again, the kiosk unit
# among them.
prefix="$work/prefix"
if cmake --install "$build" --prefix "$prefix" >/dev/null; then
  check "install_manifest.txt lists the kiosk unit" \
    grep -qx "$prefix/lib/systemd/user/brakemoor-kiosk.service" "$build/install_manifest.txt"
  cmake --build "$build" --target uninstall >/dev/null
  left="$(find "$prefix" ! -type d)"
  check "the uninstall target removed every installed file" test -z "$left"
  [[ -z "$left" ]] || printf '  left: %s\n' $left >&2
else
  fail "cmake --install $build --prefix $prefix"
fi

echo "package: $passed passed, $failed failed"
((failed == 0))
