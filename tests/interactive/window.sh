# The window checks of run.sh (sourced by it): zantrell in a real window under Xvfb.
# shellcheck shell=bash

# ---- the window --------------------------------------------------------------------------
window_part() {
  if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
    say "skip: the window checks need Xvfb and xdotool"
    return
  fi
  if [ ! -x "$zantrell" ]; then
    fail "no zantrell at $zantrell"
    return
  fi
  # A display of our own: Xvfb picks a free number and writes it to the pipe.
  local fifo="$work/display"
  mkfifo "$fifo"
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 9>"$fifo" &
  xvfb_pid=$!
  local number=""
  read -r -t 10 number <"$fifo" || true
  if [ -z "$number" ]; then
    fail "Xvfb did not start ($(tail -1 "$work/xvfb.log"))"
    return
  fi
  export DISPLAY=":$number"
  say "window: Xvfb on $DISPLAY"

  local dir="$work/window"
  mkdir -p "$dir"
  (cd "$dir" && exec "$zantrell" --display window) >"$dir/out.txt" 2>"$dir/err.txt" &
  program_pid=$!
  local wid=""
  if wait_for 30 xdotool search --name '^zantrell'; then
    wid="$(xdotool search --name '^zantrell' | head -1)"
    pass "zantrell opened a window ($wid)"
  else
    fail "zantrell opened no window: $(head -3 "$dir/err.txt")"
    return
  fi
  timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null || true
  sleep 1.5

  # shot N: the host's screenshot number N (and an xwd dump of the window beside it).
  shot() {
    xdotool key --window "$wid" F12 2>/dev/null || xdotool key F12
    command -v xwd >/dev/null 2>&1 && xwd -id "$wid" -silent >"$dir/window-$1.xwd" 2>/dev/null
    wait_for 5 test -s "$dir/brakemoor-zantrell-$1.png"
  }
  key() { xdotool key "$@"; }

  if shot 1; then pass "F12 wrote a screenshot of the menu"; else fail "no screenshot after F12"; return; fi
  local menu; menu="$(picture_info "$dir/brakemoor-zantrell-1.png")"
  say "window: menu picture $menu"
  if [ -n "$menu" ]; then
    set -- $menu
    if [ "$3" -ge 2 ]; then pass "the menu screen shows something ($3 colours)"; else fail "the menu screen is one colour"; fi
  fi

  key a
  sleep 2.5
  shot 2 || fail "no screenshot of the demonstration"
  if pictures_differ "$dir/brakemoor-zantrell-1.png" "$dir/brakemoor-zantrell-2.png"; then
    pass "key A changed the picture (the pendulum opened)"
  else
    fail "key A left the picture as it was"
  fi
  local demo; demo="$(picture_info "$dir/brakemoor-zantrell-2.png")"
  say "window: demonstration picture $demo"
  if [ -n "$demo" ] && [ -n "$menu" ]; then
    set -- $demo
    if [ "$2" != "400" ]; then pass "the demonstration runs in a graphics mode (${1}x${2})"; else fail "the demonstration screen is still 640x400 text"; fi
  fi

  key v
  sleep 1.5
  shot 3 || fail "no screenshot after V"
  if pictures_differ "$dir/brakemoor-zantrell-2.png" "$dir/brakemoor-zantrell-3.png"; then
    pass "key V changed the view"
  else
    fail "key V left the view as it was"
  fi
  if command -v xwd >/dev/null 2>&1 && [ -s "$dir/window-1.xwd" ] && [ -s "$dir/window-3.xwd" ]; then
    if pictures_differ "$dir/window-1.xwd" "$dir/window-3.xwd"; then
      pass "the window itself shows the change (xwd)"
    else
      fail "the window's contents did not change (xwd)"
    fi
    [ "$have_python" = 1 ] && python3 "$pictures" png "$dir/window-3.xwd" "$dir/window-3.png" 2>/dev/null
  fi

  # Resizing keeps the window drawn; closing it ends the program cleanly.
  xdotool windowsize "$wid" 900 500 2>/dev/null
  sleep 0.5
  kill -0 "$program_pid" 2>/dev/null && pass "zantrell survives a resize" || fail "zantrell died on a resize"
  kill -TERM "$program_pid"   # SDL turns it into the window's quit request
  local rc=0
  wait "$program_pid" || rc=$?
  program_pid=""
  if [ "$rc" = 0 ]; then pass "closing the window ended zantrell with exit code 0"; else fail "zantrell ended with $rc on close"; fi
  if grep -qi "error\|abort" "$dir/err.txt"; then fail "zantrell wrote errors: $(head -3 "$dir/err.txt")"; fi

  # The pointer: a click on the menu's first entry (text row 5, column 8) opens it too.
  local mdir="$work/mouse"
  mkdir -p "$mdir"
  # Xvfb runs with -noreset, so the display stays up when the first program leaves; one more
  # start is still allowed before the check counts as failed.
  local attempt opened=0
  for attempt in 1 2; do
    (cd "$mdir" && exec "$zantrell" --display window) >"$mdir/out.txt" 2>"$mdir/err.txt" &
    program_pid=$!
    if wait_for 30 xdotool search --name '^zantrell'; then
      opened=1
      break
    fi
    if kill -0 "$program_pid" 2>/dev/null; then
      say "window: attempt $attempt: zantrell is running but no window appeared"
    else
      say "window: attempt $attempt: zantrell ended without a window"
    fi
    kill -KILL "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
    program_pid=""
  done
  if [ "$opened" = 1 ]; then
    wid="$(xdotool search --name '^zantrell' | head -1)"
    sleep 1.5
    local ww wh
    local geometry
    geometry="$(xdotool getwindowgeometry "$wid" 2>/dev/null | awk '/Geometry:/ {print $2}')"
    ww="${geometry%x*}"
    wh="${geometry#*x}"
    if [ -n "$ww" ] && [ -n "$wh" ]; then
      # Where the window host puts the picture: the largest 4:3 area, less 1/64 on each side.
      local ow=$ww oh=$((ww * 3 / 4))
      if [ "$oh" -gt "$wh" ]; then oh=$wh; ow=$((wh * 4 / 3)); fi
      local pw=$((ow * 64 / 66)) ph=$((oh * 64 / 66))
      local px=$(((ww - pw) / 2)) py=$(((wh - ph) / 2))
      # Driver cell (8, 5) of 640 x 200: x = 60, y = 36.
      local cx=$((px + 60 * pw / 640)) cy=$((py + 36 * ph / 200))
      timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null || true
      xdotool mousemove --window "$wid" "$cx" "$cy"
      sleep 0.3
      xdotool click 1
      sleep 2.5
      dir="$mdir" shot 1
      local clicked; clicked="$(picture_info "$mdir/brakemoor-zantrell-1.png")"
      say "window: after the click $clicked"
      if [ -n "$clicked" ]; then
        set -- $clicked
        if [ "$2" != "400" ]; then pass "a click on entry A opened the pendulum"; else fail "the click on entry A left the menu"; fi
      fi
    else
      fail "no window geometry for the mouse check"
    fi
    kill -TERM "$program_pid"
    wait "$program_pid" 2>/dev/null
  else
    fail "zantrell opened no window for the mouse check: $(head -3 "$mdir/err.txt")"
  fi
  program_pid=""

  [ -n "${KEEP_SHOTS:-}" ] && cp "$dir"/*.png "$KEEP_SHOTS"/ 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}

