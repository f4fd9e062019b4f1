#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Set-up, build and start of the package on a Debian or Ubuntu machine.
#
#   ./build.sh run [ARGS...]   install missing build packages, build, start the package
#   ./build.sh test            install missing build packages, build, run every test
#   ./build.sh build           install missing build packages and build only
#   ./build.sh web             install Emscripten when missing, build the web page into
#                              build-web/page/
#   ./build.sh serve [PORT]    the same, then serve the page on localhost (default port 8014)
#   ./build.sh deb             install missing build packages, build with Debian's build
#                              flags into build-deb/ (DEB_BUILD_DIR overrides it) and make
#                              the package build-deb/brakemoor_VERSION_ARCH.deb (and a .tar.gz)
#
# Missing packages are installed with apt-get when this runs as root or sudo is at hand;
# otherwise their names are printed and the script stops. The build goes to ./build
# (BUILD_DIR overrides it; an existing build there is only brought up to date).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
[[ "$build_dir" == /* ]] || build_dir="$PWD/$build_dir"

packages=(cmake ninja-build g++ clang pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libpng-dev libgif-dev zlib1g-dev libxtst-dev console-data python3 xvfb xdotool
          x11-apps tmux)
# The package's checks (desktop-file-validate, appstreamcli) and the .deb (dpkg-buildflags and
# dpkg-shlibdeps from dpkg-dev, lintian, and gzip, file and fakeroot for them).
packages+=(desktop-file-utils appstream dpkg-dev file)
# The window's icon, read by the interactive checks (xprop).
packages+=(x11-utils)
# The processes under a tmux pane and their state, for the interactive hang-up checks (ps).
packages+=(procps)
deb_packages=(lintian fakeroot gzip)
# The web page: Debian's Emscripten (and Ninja and CMake, as above).
web_packages=(cmake ninja-build emscripten python3)

usage() {
  echo "usage: ./build.sh run [ARGS...] | test | build | deb | web | serve [PORT]" >&2
  exit 2
}

# missing_packages NAME...: the names of the packages that are not installed.
missing_packages() {
  local p status
  for p in "$@"; do
    status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
    if [[ "$status" != *"install ok installed"* ]]; then
      printf '%s\n' "$p"
    fi
  done
}

# install_packages NAME...: installs those of the packages that are missing.
install_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "build.sh: not a Debian or Ubuntu system; make sure these are installed:" >&2
    echo "  $*" >&2
    return 0
  fi
  local missing
  mapfile -t missing < <(missing_packages "$@")
  if ((${#missing[@]} == 0)); then
    return 0
  fi
  local sudo=()
  if [[ "$(id -u)" != 0 ]]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "build.sh: these packages are missing; install them as root, then run again:" >&2
      echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
      exit 1
    fi
  fi
  echo "build.sh: installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}"
}

build() {
  install_packages "${packages[@]}"
  if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$build_dir"
}

# deb: the Debian package, from a build of its own with Debian's build flags (hardening
# included), no tests and no benchmarks; lintian's verdict follows when lintian is there.
deb() {
  install_packages "${packages[@]}" "${deb_packages[@]}"
  local deb_dir="${DEB_BUILD_DIR:-$here/build-deb}"
  [[ "$deb_dir" == /* ]] || deb_dir="$PWD/$deb_dir"
  export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
  cmake -S "$here" -B "$deb_dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_STRIP="$here/package/strip-binary" \
    -DBRAKEMOOR_TESTS=OFF -DBRAKEMOOR_BENCH=OFF
  cmake --build "$deb_dir"
  (cd "$deb_dir" && rm -f ./*.deb ./*.tar.gz && cpack -G DEB && cpack -G TGZ)
  local file
  file="$(ls "$deb_dir"/*.deb)"
  if command -v lintian >/dev/null 2>&1; then
    echo "build.sh: lintian $file"
    lintian --fail-on error,warning "$file"
  fi
  echo "build.sh: made $file; install it with: apt install $file"
}

cmd="${1:-}"
[[ -n "$cmd" ]] || usage
shift

case "$cmd" in
  build)
    build
    ;;
  test)
    build
    ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
    ;;
  run)
    build
    # The start script runs the launcher and the programs it chooses from the build's
    # programs folder (BRAKEMOOR_PROGRAMS; it never searches the PATH). The folder is also put
    # first on the PATH, for commands typed or scripted by hand.
    export BRAKEMOOR_PROGRAMS="$build_dir/programs"
    export PATH="$build_dir/programs:$PATH"
    if [[ -x "$here/package/brakemoor" ]]; then
      exec "$here/package/brakemoor" "$@"
    fi
    # No start script: the launcher alone, in the package folder (it reads BRKDRVR.MNU and
    # README.TXT from its current directory).
    cd "$here/package"
    exec "$build_dir/programs/launcher" "$@"
    ;;
  deb)
    deb
    ;;
  web)
    install_packages "${web_packages[@]}"
    exec "$here/platform/host/web/build.sh"
    ;;
  serve)
    install_packages "${web_packages[@]}"
    exec "$here/platform/host/web/build.sh" serve "$@"
    ;;
  *)
    usage
    ;;
esac
