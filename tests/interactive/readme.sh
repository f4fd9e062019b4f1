# SPDX-License-Identifier: MIT
# The README's run command as a new user meets it (sourced by run.sh): `./build.sh run` from
# the top of the repository in an 80x25 terminal (tmux) without a display, with BUILD_DIR set
# to the build under test so that only what changed is built again. It must show the
# launcher's start screen and end with exit code 0 after Esc.
# shellcheck shell=bash

# ---- the README's run command ------------------------------------------------------------
readme_part() {
  if ! command -v tmux >/dev/null 2>&1; then
    say "skip: the README check needs tmux"
    return
  fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    fail "the README check needs a configured build at $build"
    return
  fi
  local dir="$work/readme"
  mkdir -p "$dir"
  local t=(tmux -L "$tmux_socket")
  # A terminal without a display, as over SSH. The run waits until the terminal is set up (no
  # status line: the pane is the whole 80x25 terminal), and the pane stays open after it so
  # that what it printed can be read.
  "${t[@]}" new-session -d -s readme -x 80 -y 25 \
    "while [ ! -f '$dir/go' ]; do sleep 0.1; done; cd '$top' && env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color BUILD_DIR='$build' ./build.sh run; echo \$? > '$dir/rc.txt'; sleep 600"
  "${t[@]}" set-option -t readme status off >/dev/null
  "${t[@]}" resize-window -t readme -x 80 -y 25 2>/dev/null
  local size
  size="$("${t[@]}" display -p -t readme '#{pane_width}x#{pane_height}')"
  [ "$size" = 80x25 ] || fail "the README check's terminal is $size, not 80x25"
  touch "$dir/go"
  # The build may have something to do first.
  local limit="${BRAKEMOOR_README_SECONDS:-900}"
  if wait_for "$limit" sh -c "tmux -L '$tmux_socket' capture-pane -p -t readme | grep -q 'to run program' || test -s '$dir/rc.txt'" &&
    [ ! -s "$dir/rc.txt" ]; then
    pass "./build.sh run shows the launcher's start screen in an 80x25 terminal"
  else
    fail "./build.sh run showed no start screen (exit code $(cat "$dir/rc.txt" 2>/dev/null)):"
    "${t[@]}" capture-pane -p -t readme -S -40 | sed -e '/^$/d' | tail -25
    "${t[@]}" kill-session -t readme 2>/dev/null
    return
  fi
  "${t[@]}" capture-pane -p -t readme >"$dir/start.txt"
  grep -q 'BRAKEMOOR' "$dir/start.txt" || fail "the start screen has no BRAKEMOOR heading"
  grep -q 'to exit' "$dir/start.txt" || fail "the start screen has no Esc label"
  sleep 0.5
  "${t[@]}" send-keys -t readme Escape
  if wait_for 10 test -s "$dir/rc.txt"; then
    local rc
    rc="$(cat "$dir/rc.txt")"
    if [ "$rc" = 0 ]; then
      pass "Esc on the start screen ended ./build.sh run with exit code 0"
    else
      fail "./build.sh run ended with $rc after Esc:"
      "${t[@]}" capture-pane -p -t readme | sed -e '/^$/d' | tail -10
    fi
  else
    fail "Esc did not end ./build.sh run"
  fi
  "${t[@]}" kill-session -t readme 2>/dev/null
}
