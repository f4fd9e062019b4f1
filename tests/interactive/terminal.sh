# SPDX-License-Identifier: MIT
# The terminal checks of run.sh (sourced by it): the launcher and zantrell in tmux, as a
# person meets them in a terminal: the start screen and the terminal given back, a terminal
# a row too small and then resized, clicks (SGR mouse reports, as a terminal sends them) and
# the cursor keys at zantrell's menu, and the quit key of repeat mode in the encodings of
# rxvt, xterm and the keypad.
# shellcheck shell=bash

# ---- the terminal ------------------------------------------------------------------------
terminal_part() {
  if ! command -v tmux >/dev/null 2>&1; then
    say "skip: the terminal checks need tmux"
    return
  fi
  terminal_launcher
  terminal_hang_up
  if [ -x "$zantrell" ]; then
    terminal_size
    terminal_menu_mouse_and_keys
    terminal_quit_key
    terminal_stop_and_continue
  else
    fail "no zantrell at $zantrell"
  fi
  tmux -L "$tmux_socket" kill-server 2>/dev/null
}

# tz_start NAME COLUMNS ROWS ARGS...: zantrell in a tmux session of its own, in a folder of
# its own ($work/NAME, also its home, so no settings of the user's count); its exit code goes
# to rc.txt there. 256 colours, so that the colours of a cell can be read back.
tz_start() {
  local name="$1" columns="$2" rows="$3"; shift 3
  local dir="$work/$name"
  mkdir -p "$dir"
  rm -f "$dir/rc.txt"
  tmux -L "$tmux_socket" new-session -d -s "$name" -x "$columns" -y "$rows" \
    "cd '$dir'; HOME='$dir' XDG_CONFIG_HOME='' COLORTERM='' TERM=xterm-256color '$zantrell' --display terminal $*; echo \$? > rc.txt; sleep 60"
}
tz_screen() { tmux -L "$tmux_socket" capture-pane -p -t "$1"; }
# tz_shows NAME TEXT: the pane shows TEXT.
tz_shows() { tz_screen "$1" | grep -qF -- "$2"; }
# tz_wait NAME SECONDS TEXT: waits until the pane shows TEXT.
tz_wait() { wait_for "$2" tz_shows "$1" "$3"; }
# tz_gone NAME TEXT: the pane does not show TEXT.
tz_gone() { ! tz_shows "$1" "$2"; }
# tz_click NAME COLUMN ROW: a press and a release of the left button in the cell, 1-based,
# as an xterm-compatible terminal reports it in SGR form.
tz_click() {
  tmux -L "$tmux_socket" send-keys -t "$1" -l "$(printf '\033[<0;%d;%dM\033[<0;%d;%dm' "$2" "$3" "$2" "$3")"
}
# tz_rc NAME: the exit code, once the program has ended (waits up to 5 s).
tz_rc() { wait_for 5 test -s "$work/$1/rc.txt" && cat "$work/$1/rc.txt"; }
# tz_highlight NAME: "ROW COLUMN" of the menu's highlight (the mouse driver's text cursor,
# black on brown over the menu's white on blue), from the pane's colours.
tz_highlight() {
  tmux -L "$tmux_socket" capture-pane -e -p -t "$1" | python3 -c '
import re, sys
for row, line in enumerate(sys.stdin.read().split("\n"), 1):
    column = 0
    for part in re.split(r"(\x1b\[[0-9;]*m)", line):
        if part.startswith("\x1b["):
            if part == "\x1b[48;5;130m":
                print(row, column + 1)
                sys.exit(0)
        else:
            column += len(part)
sys.exit(1)'
}

# A terminal of 80 x 24, the usual default of SSH and tmux: zantrell says what it needs, and
# goes on when the terminal is resized, with the whole menu; the pendulum's labels are text.
terminal_size() {
  local s=size
  tz_start "$s" 80 24
  if tz_wait "$s" 10 "needs 80 x 25" && tz_shows "$s" "80 x 24" && tz_shows "$s" "Resize"; then
    pass "80 x 24: the terminal's size, the size needed and that a resize goes on are shown"
  else
    fail "80 x 24: no size message:"; tz_screen "$s"
  fi
  tz_gone "$s" "MENU OF ZANTRELL" || fail "80 x 24: a menu cut short is shown"
  tmux -L "$tmux_socket" resize-window -t "$s" -x 80 -y 25
  if tz_wait "$s" 5 "MENU OF ZANTRELL"; then
    local last
    last="$(tz_screen "$s" | sed -n 25p)"
    case "$last" in
      *"Esc: Exit"*"F1: Help"*"F5: Auto"*) pass "resized to 80 x 25: the whole menu, row 25 too: $last" ;;
      *) fail "resized to 80 x 25: row 25 is \"$last\"" ;;
    esac
  else
    fail "resized to 80 x 25: no menu:"; tz_screen "$s"
  fi
  # The pendulum's 640 x 480 screen has 30 text rows: in 25 its labels stay text.
  tmux -L "$tmux_socket" send-keys -t "$s" a
  if tz_wait "$s" 5 "Parameters"; then
    local label missing=""
    for label in "Driven Pendulum" "Commands" "E: Explain" "X: Exit" "W: Freq w" "A = " "B = " "w = "; do
      tz_shows "$s" "$label" || missing="$missing '$label'"
    done
    if [ -z "$missing" ]; then pass "80 x 25: the pendulum's labels are text"; else fail "80 x 25: the pendulum lacks$missing"; tz_screen "$s"; fi
  else
    fail "80 x 25: the pendulum screen shows no labels:"; tz_screen "$s"
  fi
  tmux -L "$tmux_socket" resize-window -t "$s" -x 80 -y 24
  tz_wait "$s" 5 "needs 80 x 25" && pass "back to 80 x 24 in graphics: the size message again" \
    || fail "back to 80 x 24 in graphics: no size message"
  tmux -L "$tmux_socket" resize-window -t "$s" -x 80 -y 25
  tz_wait "$s" 5 "Parameters" || fail "80 x 25 again: the pendulum did not come back"
  tmux -L "$tmux_socket" send-keys -t "$s" x
  tz_wait "$s" 5 "MENU OF ZANTRELL" || fail "X did not lead back to the menu"
  tmux -L "$tmux_socket" send-keys -t "$s" Escape
  local rc; rc="$(tz_rc "$s")"
  [ "$rc" = 0 ] && pass "Esc ended zantrell with 0 after the resizes" || fail "zantrell ended with '$rc'"
  tmux -L "$tmux_socket" kill-session -t "$s"

  # Ctrl+C at the size message ends the program.
  s=interrupt
  tz_start "$s" 60 20
  tz_wait "$s" 10 "needs 80 x 25" || fail "60 x 20: no size message"
  tmux -L "$tmux_socket" send-keys -t "$s" C-c
  rc="$(tz_rc "$s")"
  [ "$rc" = 130 ] && pass "Ctrl+C at the size message ends the program (130)" || fail "Ctrl+C at the size message: '$rc'"
  tmux -L "$tmux_socket" kill-session -t "$s"
}

# zantrell's menu in 80 x 25: a click on each item row picks that row (item A shows the
# pendulum, the others the notice); a click beside the list picks nothing; the cursor keys
# move a highlight that can be seen, and Enter picks what it is on.
terminal_menu_mouse_and_keys() {
  local s=menu
  tz_start "$s" 80 25
  if ! tz_wait "$s" 10 "MENU OF ZANTRELL"; then
    fail "no zantrell menu in the terminal:"; tz_screen "$s"
    return
  fi
  local row column letter bad="" left=ABCDEFGHIJK right=LMNOPQRSTUV
  for row in $(seq 5 15); do
    for column in 6 42; do
      if [ "$column" = 6 ]; then letter="${left:row-5:1}"; else letter="${right:row-5:1}"; fi
      tz_click "$s" "$column" "$row"
      if [ "$letter" = A ]; then
        if tz_wait "$s" 5 "Parameters"; then
          tmux -L "$tmux_socket" send-keys -t "$s" x
        else
          bad="$bad A(row $row)"
        fi
      elif tz_wait "$s" 5 "Press any key to return"; then
        tmux -L "$tmux_socket" send-keys -t "$s" Space
      else
        bad="$bad $letter(row $row)"
      fi
      tz_wait "$s" 5 "MENU OF ZANTRELL" || { fail "the menu did not come back after a click on row $row"; return; }
      sleep 0.2
    done
  done
  if [ -z "$bad" ]; then pass "a click on each of the 21 menu rows picks that row"; else fail "clicks that did not pick their row:$bad"; fi
  # Beside the list: the row above the first item and the row below the last pick nothing.
  tz_click "$s" 6 4
  tz_click "$s" 6 16
  tz_click "$s" 42 16
  sleep 1
  if tz_shows "$s" "MENU OF ZANTRELL" && tz_gone "$s" "Press any key to return"; then
    pass "clicks beside the list pick nothing"
  else
    fail "a click beside the list picked something:"; tz_screen "$s"
  fi

  if [ "$have_python" = 1 ]; then
    local at before
    before="$(tz_highlight "$s")"
    tmux -L "$tmux_socket" send-keys -t "$s" Home
    sleep 0.5
    at="$(tz_highlight "$s")"
    if [ "$at" = "5 4" ]; then pass "Home: the highlight is seen on item A (row 5, column 4)"; else fail "after Home the highlight is at '$at' (before: '$before')"; fi
    tmux -L "$tmux_socket" send-keys -t "$s" Down Down
    sleep 0.5
    at="$(tz_highlight "$s")"
    if [ "$at" = "7 4" ]; then pass "Down twice: the highlight moved to item C (row 7)"; else fail "after Down Down the highlight is at '$at'"; fi
    tmux -L "$tmux_socket" send-keys -t "$s" Right
    sleep 0.5
    at="$(tz_highlight "$s")"
    if [ "$at" = "7 40" ]; then pass "Right: the highlight moved to item N (row 7, column 40)"; else fail "after Right the highlight is at '$at'"; fi
    tmux -L "$tmux_socket" send-keys -t "$s" Home Enter
    if tz_wait "$s" 5 "Parameters"; then pass "Home, Enter: the highlighted item A starts"; else fail "Enter on the highlight did not start item A"; fi
    tmux -L "$tmux_socket" send-keys -t "$s" x
    tz_wait "$s" 5 "MENU OF ZANTRELL"
  else
    say "skip: the highlight is read with python3"
  fi
  tmux -L "$tmux_socket" send-keys -t "$s" Escape
  local rc; rc="$(tz_rc "$s")"
  [ "$rc" = 0 ] || fail "zantrell ended with '$rc' after the menu checks"
  tmux -L "$tmux_socket" kill-session -t "$s"
}

# Repeat mode (zantrell R): the tour opens with the title screen; Esc alone cancels the tour
# and leaves the program at its menu; Ctrl+Home, then Esc, ends the program, in each
# terminal's encoding of Ctrl+Home.
terminal_quit_key() {
  local encoding s=repeat n=0 rc
  for encoding in 'rxvt ESC [ 7 ^' 'xterm ESC [ 1 ; 5 H' 'Ctrl+keypad 7 ESC O 5 w' 'tmux C-Home'; do
    n=$((n + 1))
    s="repeat$n"
    tz_start "$s" 80 25 R
    if ! tz_wait "$s" 10 "IBM PC Version 2.0"; then
      fail "repeat mode: no title screen"; tz_screen "$s"
      continue
    fi
    tmux -L "$tmux_socket" send-keys -t "$s" Escape
    if ! tz_wait "$s" 5 "MENU OF ZANTRELL"; then
      fail "repeat mode: Esc at the title screen did not show the menu"; tz_screen "$s"
      continue
    fi
    if [ -s "$work/$s/rc.txt" ]; then fail "repeat mode: Esc alone ended the program"; continue; fi
    case "$encoding" in
      rxvt*) tmux -L "$tmux_socket" send-keys -t "$s" -l "$(printf '\033[7^')" ;;
      xterm*) tmux -L "$tmux_socket" send-keys -t "$s" -l "$(printf '\033[1;5H')" ;;
      Ctrl+keypad*) tmux -L "$tmux_socket" send-keys -t "$s" -l "$(printf '\033O5w')" ;;
      tmux*) tmux -L "$tmux_socket" send-keys -t "$s" C-Home ;;
    esac
    sleep 0.3
    tmux -L "$tmux_socket" send-keys -t "$s" Escape
    rc="$(tz_rc "$s")"
    if [ "$rc" = 0 ]; then pass "repeat mode: Ctrl+Home ($encoding), then Esc, ends zantrell with 0"; else fail "repeat mode: Ctrl+Home ($encoding) then Esc: '$rc'"; fi
    tmux -L "$tmux_socket" kill-session -t "$s" 2>/dev/null
  done
}

terminal_launcher() {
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
  "${t[@]}" kill-session -t signal 2>/dev/null
}


# descendants PID: the pids of the processes below PID, children first.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}

# cpu_ticks PID: the processor time (user + system, in clock ticks) the process has used.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }

# The terminal goes away: the tmux session is killed, or the tmux server itself (then only
# the system's hang-up comes, as when an SSH connection drops, and only to the session's
# first process). The launcher, under brakemoor or under a shell that traps SIGHUP and waits
# for it (bash defers the trap until the program ends), is gone within a second, and the
# shell or script above it too, instead of polling a dead terminal for ever. Each case on a
# tmux server of its own.
terminal_hang_up() {
  local script="$top/package/brakemoor" n=0 how what
  if [ ! -f "$script" ] || [ ! -x "$launcher" ]; then
    fail "hang-up: no start script or launcher"
    return
  fi
  local env="HOME='\$PWD' XDG_CONFIG_HOME='' BRAKEMOOR_PROGRAMS='$(dirname "$launcher")' TERM=xterm-256color"
  for how in "session|brakemoor|$env sh '$script' --display terminal" \
             "server|brakemoor|$env sh '$script' --display terminal" \
             "server|bash that traps SIGHUP|$env bash -c 'trap \"echo hang-up\" HUP; \"\$0\" --display terminal' '$launcher'"; do
    n=$((n + 1))
    local way="${how%%|*}" rest="${how#*|}"
    what="${rest%%|*}"
    local command="${rest#*|}"
    local sock="$tmux_socket-hangup-$n" s=hangup dir="$work/hangup-$n"
    local t=(tmux -L "$sock")
    mkdir -p "$dir"
    cp "$top/package/BRKDRVR.MNU" "$top/package/README.TXT" "$dir/" 2>/dev/null
    "${t[@]}" new-session -d -s "$s" -x 80 -y 25 "cd '$dir'; $command"
    if ! wait_for 10 sh -c "tmux -L '$sock' capture-pane -p -t $s | grep -q BRAKEMOOR"; then
      fail "hang-up: the launcher did not start under $what:"; "${t[@]}" capture-pane -p -t "$s"
      "${t[@]}" kill-server
      continue
    fi
    local pane pids pid program="" server
    pane="$("${t[@]}" display -p -t "$s" '#{pane_pid}')"
    server="$("${t[@]}" display -p -t "$s" '#{pid}')"
    pids="$pane $(descendants "$pane")"
    for pid in $pids; do
      case "$(cat "/proc/$pid/comm" 2>/dev/null)" in launcher) program=$pid ;; esac
    done
    if [ -z "$program" ]; then
      fail "hang-up: no launcher process under the tmux pane ($pids)"
      "${t[@]}" kill-server
      continue
    fi
    if [ "$way" = session ]; then "${t[@]}" kill-session -t "$s"; else kill -KILL "$server"; fi
    sleep 1
    local alive=""
    for pid in $pids; do
      # A zombie has ended (where the container's first process reaps nobody it stays one).
      case "$(ps -o stat= -p "$pid" 2>/dev/null)" in
        "" | Z*) ;;
        *) alive="$alive $pid($(cat "/proc/$pid/comm" 2>/dev/null))" ;;
      esac
    done
    if [ -z "$alive" ]; then
      pass "hang-up (tmux $way killed, the launcher under $what): all gone within a second"
    else
      local before after
      before="$(cpu_ticks "$program")"; sleep 1; after="$(cpu_ticks "$program")"
      fail "hang-up (tmux $way killed, the launcher under $what): still running after a second:$alive (the launcher used $(( ${after:-0} - ${before:-0} )) of 100 ticks in the next second)"
      for pid in $alive; do kill -KILL "${pid%%(*}" 2>/dev/null; done
    fi
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
  done
}

# A job stopped from outside (kill -TSTP) gives the terminal back: the shell's line mode,
# the main screen, no mouse reports; fg takes it again: the alternate screen, the mouse
# reports, a screen drawn anew, and keys that reach the program without Enter.
terminal_stop_and_continue() {
  local s=stop dir="$work/stop" t=(tmux -L "$tmux_socket")
  mkdir -p "$dir"
  "${t[@]}" new-session -d -s "$s" -x 80 -y 25 "cd '$dir'; HOME='$dir' PS1='prompt$ ' bash --norc --noprofile -i"
  wait_for 5 tz_shows "$s" 'prompt$' || { fail "stop: no shell prompt"; return; }
  "${t[@]}" send-keys -t "$s" "XDG_CONFIG_HOME='' COLORTERM='' TERM=xterm-256color sh -c 'echo \$\$ > pid.txt; exec \"\$0\" --display terminal' '$zantrell'" Enter
  if ! tz_wait "$s" 10 "MENU OF ZANTRELL"; then
    fail "stop: no zantrell menu"; tz_screen "$s"
    return
  fi
  local flags
  flags() { "${t[@]}" display -p -t "$s" '#{alternate_on} #{mouse_any_flag}'; }
  [ "$(flags)" = "1 1" ] || fail "stop: before the stop the pane is '$(flags)' (alternate screen, mouse reports)"
  kill -TSTP "$(cat "$dir/pid.txt")"
  if wait_for 5 tz_shows "$s" "Stopped"; then
    if [ "$(flags)" = "0 0" ]; then
      pass "kill -TSTP: the main screen and no mouse reports again"
    else
      fail "kill -TSTP: the pane is '$(flags)' (alternate screen, mouse reports)"
    fi
    "${t[@]}" send-keys -t "$s" "echo typed-\$((20 + 22))" Enter
    if wait_for 5 tz_shows "$s" "typed-42"; then pass "kill -TSTP: the shell has its line mode (echo, Enter)"; else fail "kill -TSTP: the shell cannot be used:"; tz_screen "$s"; fi
  else
    fail "kill -TSTP: the job did not stop:"; tz_screen "$s"
  fi
  # fg gives the job's exit code when it ends.
  "${t[@]}" send-keys -t "$s" "fg; echo \"rc=\$?\" > rc.txt" Enter
  if tz_wait "$s" 5 "MENU OF ZANTRELL" && tz_gone "$s" "typed-42"; then
    pass "fg: the menu drawn anew"
  else
    fail "fg: the menu is not drawn again:"; tz_screen "$s"
  fi
  [ "$(flags)" = "1 1" ] && pass "fg: the alternate screen and the mouse reports again" || fail "fg: the pane is '$(flags)'"
  "${t[@]}" send-keys -t "$s" a
  if tz_wait "$s" 5 "Parameters"; then pass "fg: a key reaches zantrell without Enter (raw mode again)"; else fail "fg: the key A did not reach zantrell:"; tz_screen "$s"; fi
  "${t[@]}" send-keys -t "$s" x
  tz_wait "$s" 5 "MENU OF ZANTRELL"
  "${t[@]}" send-keys -t "$s" Escape
  if wait_for 5 test -s "$dir/rc.txt" && [ "$(cat "$dir/rc.txt")" = rc=0 ]; then pass "after the stop Esc ends zantrell with 0"; else fail "after the stop: $(cat "$dir/rc.txt" 2>/dev/null)"; fi
  "${t[@]}" kill-session -t "$s"
}
