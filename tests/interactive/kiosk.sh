# SPDX-License-Identifier: MIT
# The exhibit's watchdog checks of run.sh (sourced by it): `brakemoor --kiosk` in a terminal
# under a stand-in for the service manager's watchdog (watchdog_manager.py: no user manager
# runs on a test machine), as systemd runs the unit: the programs say READY=1 and then
# WATCHDOG=1 from their waits; a launcher that hangs (SIGSTOP) goes silent and the package is
# ended and started again.
# shellcheck shell=bash

kiosk_part() {
  if ! command -v tmux >/dev/null 2>&1 || [ "$have_python" != 1 ]; then
    say "skip: the watchdog checks need tmux and python3"
    return
  fi
  if [ ! -x "$launcher" ] || [ ! -x "$top/package/brakemoor" ]; then
    fail "no launcher at $launcher or no start script"
    return
  fi
  local dir="$work/kiosk-watchdog" log="$work/kiosk-watchdog/manager.log"
  mkdir -p "$dir"
  # A watchdog of 2 s (the unit's is 90 s), restarts after 0.5 s (the unit's 3 s).
  tmux -L "$tmux_socket" new-session -d -s watchdog -x 80 -y 25 \
    "cd '$dir'; HOME='$dir' XDG_CONFIG_HOME='' XDG_CONFIG_DIRS='$dir' TERM=xterm-256color \
     BRAKEMOOR_PROGRAMS='$(dirname "$launcher")' python3 '$here/watchdog_manager.py' \
     --watchdog 2 --restart 0.5 --starts 2 --log '$log' -- \
     '$top/package/brakemoor' --kiosk --display terminal; sleep 60"
  if wait_for 20 sh -c "[ \$(grep -c WATCHDOG=1 '$log') -ge 2 ]"; then
    pass "watchdog: the launcher says READY=1, then WATCHDOG=1 from its waits"
  else
    fail "watchdog: no READY=1 and WATCHDOG=1 from the launcher: $(tr '\n' ';' <"$log" 2>/dev/null)"
    tmux -L "$tmux_socket" kill-session -t watchdog 2>/dev/null
    return
  fi
  # The launcher: the program that the start script (the manager's child) runs.
  local script pid
  script=$(awk '/ start / {print $3; exit}' "$log")
  pid=$(ps -o pid= --ppid "$script" | head -1 | tr -d ' ')
  local before after
  before=$(date +%s%N)
  kill -STOP "$pid"
  if wait_for 10 sh -c "[ \$(grep -c READY=1 '$log') -ge 2 ]"; then
    after=$(date +%s%N)
    pass "watchdog: a launcher that hangs is ended and the package started again ($(((after - before) / 1000000)) ms with a watchdog of 2 s)"
  else
    fail "watchdog: the hanging launcher was not started again: $(tr '\n' ';' <"$log")"
  fi
  grep -q '^[0-9.]* watchdog$' "$log" || fail "watchdog: the manager's watchdog did not fire"
  kill -CONT "$pid" 2>/dev/null
  tmux -L "$tmux_socket" kill-session -t watchdog 2>/dev/null
  wait_for 5 sh -c "! kill -0 $script 2>/dev/null" || true
}
