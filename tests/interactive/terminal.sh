# The terminal checks of run.sh (sourced by it): the launcher in tmux.
# shellcheck shell=bash

# ---- the terminal ------------------------------------------------------------------------
terminal_part() {
  if ! command -v tmux >/dev/null 2>&1; then
    say "skip: the terminal checks need tmux"
    return
  fi
  if [ ! -x "$launcher" ]; then
    fail "no launcher at $launcher"
    return
  fi
  local dir="$work/terminal"
  mkdir -p "$dir"
  for f in README.TXT BRKDRVR.MNU; do [ -f "$top/package/$f" ] && cp "$top/package/$f" "$dir/"; done
  if [ ! -f "$dir/README.TXT" ]; then
    # A README of DOS lines, long enough for the pager.
    for i in $(seq 1 40); do printf 'Line %d of the package notes.\r\n' "$i"; done >"$dir/README.TXT"
  fi
  local t=(tmux -L "$tmux_socket")
  # The pane records the terminal's settings before and after the run, and the exit code.
  "${t[@]}" new-session -d -s launcher -x 100 -y 30 \
    "cd '$dir'; stty -g > before.txt; TERM=xterm-256color '$launcher' --display terminal; echo \$? > rc.txt; stty -g > after.txt; sleep 60"
  screen() { "${t[@]}" capture-pane -p -t launcher; }
  if wait_for 10 sh -c "tmux -L '$tmux_socket' capture-pane -p -t launcher | grep -q BRAKEMOOR"; then
    pass "the launcher shows its start screen in the terminal"
  else
    fail "no start screen in the terminal:"; screen | head -30
    return
  fi
  screen >"$dir/start.txt"
  if [ "$("${t[@]}" display -p -t launcher '#{alternate_on}')" = 1 ]; then pass "the launcher draws on the alternate screen"; fi

  "${t[@]}" send-keys -t launcher F1
  sleep 1
  screen >"$dir/f1.txt"
  if ! cmp -s "$dir/start.txt" "$dir/f1.txt"; then pass "F1 reached the launcher (the screen changed)"; else fail "F1 changed nothing"; fi
  "${t[@]}" send-keys -t launcher Escape
  if wait_for 5 sh -c "tmux -L '$tmux_socket' capture-pane -p -t launcher | grep -q 'to exit'"; then
    pass "Esc went back to the start screen"
  else
    fail "Esc did not bring the start screen back"
  fi
  sleep 0.3
  "${t[@]}" send-keys -t launcher Escape
  if wait_for 5 test -s "$dir/rc.txt"; then
    local rc; rc="$(cat "$dir/rc.txt")"
    if [ "$rc" = 0 ]; then pass "Esc ended the launcher with exit code 0"; else fail "the launcher ended with $rc"; fi
  else
    fail "the launcher did not end on Esc"
    return
  fi
  wait_for 3 test -s "$dir/after.txt"
  if cmp -s "$dir/before.txt" "$dir/after.txt"; then pass "the terminal's settings are as they were"; else fail "stty -g differs after the run"; fi
  if [ "$("${t[@]}" display -p -t launcher '#{alternate_on}')" = 0 ]; then pass "the alternate screen was left"; else fail "still on the alternate screen"; fi
  "${t[@]}" kill-session -t launcher

  # A signal: the terminal is restored before the program dies.
  rm -f "$dir/before.txt" "$dir/after.txt" "$dir/rc.txt"
  "${t[@]}" new-session -d -s signal -x 100 -y 30 \
    "cd '$dir'; stty -g > before.txt; sh -c 'echo \$\$ > pid.txt; exec \"\$0\" --display terminal' '$launcher'; echo \$? > rc.txt; stty -g > after.txt; sleep 60"
  if wait_for 10 sh -c "tmux -L '$tmux_socket' capture-pane -p -t signal | grep -q BRAKEMOOR"; then
    kill -TERM "$(cat "$dir/pid.txt")"
    if wait_for 5 test -s "$dir/after.txt"; then
      if cmp -s "$dir/before.txt" "$dir/after.txt"; then pass "after SIGTERM the terminal's settings are as they were"; else fail "SIGTERM left the terminal changed"; fi
      [ "$("${t[@]}" display -p -t signal '#{alternate_on}')" = 0 ] || fail "SIGTERM left the alternate screen on"
      if [ "$(cat "$dir/rc.txt" 2>/dev/null)" = 143 ]; then pass "the launcher died of the SIGTERM it got (exit status 143)"; else fail "exit status after SIGTERM: $(cat "$dir/rc.txt" 2>/dev/null)"; fi
    else
      fail "the launcher did not end on SIGTERM"
    fi
  else
    fail "the launcher did not start for the signal check"
  fi
  "${t[@]}" kill-server 2>/dev/null
}

