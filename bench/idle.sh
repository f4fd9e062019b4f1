#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Processor time of each program while it waits at its menu and in each clock-paced view, in a
# window on a virtual X server (Xvfb), in a terminal (tmux) and in a real terminal emulator
# (xterm on Xvfb), with the share of what shows it beside it: the X server's, tmux's, or
# xterm's and its X server's. Each case runs in an X server or tmux server of its own, all
# cases at once; processor time (user + system, all threads) comes from /proc/PID/stat over
# the measured seconds, after the program settled.
#
#   bench/idle.sh [--build DIR] [--seconds N] [--settle N] [--rounds N]
#                 [--only window|terminal|xterm]
#
# Prints one line a case: host, case, the program's and the server's percent of one core
# (xterm: xterm's), and for xterm its X server's.
# With --rounds N the same processes are measured N times in a row, --seconds each, and each
# figure is the median with the lowest and highest round beside it (the machine's own load
# moves these figures by a third from minute to minute).
# Needs Xvfb (for the window), tmux (for the terminal) and xterm with Xvfb (for xterm); a host
# whose tool is missing is skipped with a message.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
seconds=30
settle=4
rounds=1
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "idle.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
case "$only" in
  ""|window|terminal|xterm) ;;
  *) echo "idle.sh: --only takes window, terminal or xterm, not '$only'" >&2; exit 2 ;;
esac
build=$(cd "$build" 2>/dev/null && pwd) || { echo "idle.sh: no build folder" >&2; exit 2; }
programs="$build/programs"
[ -x "$programs/zantrell" ] || { echo "idle.sh: no programs in $programs (--build DIR)" >&2; exit 2; }

# label|program|command tail
cases=(
  "zantrell menu|zantrell|"
  "mirbolt menu|mirbolt|"
  "fenwire menu|fenwire|"
  "launcher menu|launcher|R"
  "zantrell real-space view|zantrell|A"
  "zantrell Poincare movie|zantrell|AVVVVV"
  "zantrell potential energy|zantrell|AVVVVVVV"
  "zantrell 3-D view|zantrell|AVVVVVVVV"
  "fenwire reaction test|fenwire|A"
)

hz=$(getconf CLK_TCK)
cpu() {  # processor ticks of a process, or nothing when it is gone
  [ -r "/proc/$1/stat" ] || return
  sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}

work=$(mktemp -d /tmp/brakemoor-idle.XXXXXX)
pids_to_stop=()
sockets=()
cleanup() {
  for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null; done
  for p in "${pids_to_stop[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

hosts=()
if [ -z "$only" ] || [ "$only" = window ]; then
  if command -v Xvfb >/dev/null; then hosts+=(window); else echo "window: skipped, Xvfb is not installed (apt-get install xvfb)"; fi
fi
if [ -z "$only" ] || [ "$only" = terminal ]; then
  if command -v tmux >/dev/null; then hosts+=(terminal); else echo "terminal: skipped, tmux is not installed (apt-get install tmux)"; fi
fi
if [ -z "$only" ] || [ "$only" = xterm ]; then
  if command -v xterm >/dev/null && command -v Xvfb >/dev/null; then hosts+=(xterm); else echo "xterm: skipped, xterm or Xvfb is not installed (apt-get install xterm xvfb)"; fi
fi
[ ${#hosts[@]} -gt 0 ] || exit 0

# Start every case.
declare -a c_host c_label c_prog c_server c_x
display=140
# A virtual X server on the next free display: its pid in $server, its display in $display.
startX() {
  while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  server=$!
  pids_to_stop+=("$server")
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
}
n=0
for host in "${hosts[@]}"; do
  for entry in "${cases[@]}"; do
    IFS='|' read -r label prog tail <<<"$entry"
    dir="$work/$n"
    mkdir -p "$dir"
    cp "$here"/package/README.TXT "$here"/package/BRKDRVR.MNU "$dir"/ 2>/dev/null
    xserver=""
    if [ "$host" = window ]; then
      startX
      (cd "$dir" && DISPLAY=":$display" SDL_AUDIODRIVER=dummy exec "$programs/$prog" --display window $tail >"$dir/out.txt" 2>&1) &
      program=$!
      pids_to_stop+=("$program")
      display=$((display + 1))
    elif [ "$host" = xterm ]; then
      startX
      xserver=$server
      # xterm runs the program as its child, in a 100 x 32 window, as tmux below.
      (cd "$dir" && DISPLAY=":$display" exec xterm -geometry 100x32 -tn xterm-256color \
        -e "$programs/$prog" --display terminal $tail >"$dir/out.txt" 2>&1) &
      server=$!
      pids_to_stop+=("$server")
      program=""
      for _ in $(seq 100); do program=$(pgrep -P "$server" | head -1); [ -n "$program" ] && break; sleep 0.05; done
      display=$((display + 1))
    else
      sock="brakemoor-idle-$$-$n"
      sockets+=("$sock")
      tmux -L "$sock" -f /dev/null new-session -d -x 100 -y 32 \
        "cd '$dir' && TERM=xterm-256color exec '$programs/$prog' --display terminal $tail"
      sleep 0.2
      program=$(tmux -L "$sock" list-panes -F '#{pane_pid}' 2>/dev/null | head -1)
      server=$(tmux -L "$sock" display-message -p '#{pid}' 2>/dev/null)
    fi
    c_host[$n]=$host c_label[$n]=$label c_prog[$n]=$program c_server[$n]=$server c_x[$n]=$xserver
    n=$((n + 1))
  done
done

sleep "$settle"
# One round: every case's program, server and X server percent, "P S X" a line, or "ended".
measure() {
  local i p1 s1 x1 t0 t1
  declare -a p0 s0 x0
  for ((i = 0; i < n; i++)); do
    p0[$i]=$(cpu "${c_prog[$i]}"); s0[$i]=$(cpu "${c_server[$i]}"); x0[$i]=$(cpu "${c_x[$i]}")
  done
  t0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(date +%s.%N)
  for ((i = 0; i < n; i++)); do
    p1=$(cpu "${c_prog[$i]}")
    s1=$(cpu "${c_server[$i]}")
    x1=$(cpu "${c_x[$i]}")
    if [ -z "${p0[$i]}" ] || [ -z "$p1" ]; then echo ended; continue; fi
    awk -v a="${p0[$i]}" -v b="$p1" -v c="${s0[$i]:-0}" -v d="${s1:-0}" -v e="${x0[$i]:-0}" \
      -v f="${x1:-0}" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
      'BEGIN { w = t1 - t0; printf "%.4f %.4f %.4f\n", 100 * (b - a) / hz / w, 100 * (d - c) / hz / w, 100 * (f - e) / hz / w }'
  done
}
for ((r = 0; r < rounds; r++)); do measure >"$work/round-$r.txt"; done

# median (lowest-highest) of one column of a case's rounds
figure() {
  local i=$1 column=$2
  for ((r = 0; r < rounds; r++)); do sed -n "$((i + 1))p" "$work/round-$r.txt"; done |
    awk -v c="$column" -v rounds="$rounds" '
      $1 == "ended" { gone = 1; next }
      { v[++k] = $c }
      END {
        if (gone || k == 0) { printf "%9s", "ended"; exit }
        for (a = 1; a <= k; a++) for (b = a + 1; b <= k; b++) if (v[b] < v[a]) { t = v[a]; v[a] = v[b]; v[b] = t }
        m = k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
        if (rounds > 1) printf "%8.2f%% (%.2f-%.2f)", m, v[1], v[k]; else printf "%8.2f%%", m
      }'
}
width=9
[ "$rounds" -gt 1 ] && width=22
printf "%-9s %-27s %${width}s   %${width}s   %${width}s\n" host case program server "X server"
for ((i = 0; i < n; i++)); do
  x=""
  [ -n "${c_x[$i]}" ] && x=$(figure "$i" 3)
  printf "%-9s %-27s %-${width}s   %-${width}s   %-${width}s\n" "${c_host[$i]}" "${c_label[$i]}" \
    "$(figure "$i" 1)" "$(figure "$i" 2)" "$x"
done
