# SPDX-License-Identifier: MIT
# The window checks of run.sh (sourced by it): zantrell in a real window under Xvfb, a bare
# X server of 1920 x 1080 with no window manager, as an exhibit runs it; keys and clicks sent
# with xdotool, pictures taken with the program's own F12 and with xwd; faults of the X
# connection and of the session file.
# shellcheck shell=bash

# ---- the window --------------------------------------------------------------------------
window_part() {
  # A display named in DISPLAY that does not answer is named in the message.
  if [ -x "$zantrell" ]; then
    local why
    why="$(DISPLAY=:9873 WAYLAND_DISPLAY='' "$zantrell" --display window 2>&1 </dev/null)"
    case "$why" in
      *":9873"*) pass "a display that does not answer is named: $why" ;;
      *) fail "the message for a display that does not answer does not name it: $why" ;;
    esac
  fi

  if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
    say "skip: the window checks need Xvfb and xdotool"
    return
  fi
  if [ ! -x "$zantrell" ]; then
    fail "no zantrell at $zantrell"
    return
  fi
  local have_xwd=0
  command -v xwd >/dev/null 2>&1 && [ "$have_python" = 1 ] && have_xwd=1
  [ "$have_xwd" = 1 ] || say "window: no xwd or python3: the pictures of the screen are not checked"

  # A display of our own: Xvfb picks a free number and writes it to the pipe.
  local fifo="$work/display"
  mkfifo "$fifo"
  Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 9>"$fifo" &
  xvfb_pid=$!
  local number=""
  read -r -t 10 number <"$fifo" || true
  if [ -z "$number" ]; then
    fail "Xvfb did not start ($(tail -1 "$work/xvfb.log"))"
    return
  fi
  export DISPLAY=":$number"
  say "window: Xvfb on $DISPLAY, 1920x1080, no window manager"

  local wid="" dir="" pictures_dir=""

  # start_zantrell DIR [OPTIONS...]: zantrell in a window, with DIR as its home and current
  # folder; sets wid. Xvfb runs with -noreset, so the display stays up between programs; a
  # second start is allowed on a loaded machine before the check counts as failed.
  start_zantrell() {
    dir="$1"; shift
    mkdir -p "$dir"
    local attempt
    for attempt in 1 2; do
      (cd "$dir" && HOME="$dir" XDG_CONFIG_HOME="" XDG_PICTURES_DIR="" exec "$zantrell" --display window "$@") \
        >"$dir/out.txt" 2>"$dir/err.txt" &
      program_pid=$!
      if wait_for 30 window_or_end && xdotool search --name '^zantrell' >/dev/null 2>&1; then
        wid="$(xdotool search --name '^zantrell' | head -1)"
        timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null || true
        sleep 1.5
        return 0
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
    fail "zantrell $* opened no window: $(head -3 "$dir/err.txt")"
    return 1
  }
  # window_or_end: true when zantrell's window is there or zantrell has ended.
  window_or_end() { xdotool search --name '^zantrell' >/dev/null 2>&1 || ! kill -0 "$program_pid" 2>/dev/null; }
  title_is_the_name() { [ "$(title)" = zantrell ]; }
  # stop_zantrell [term]: closes the window as a window manager does (without python3, or
  # with "term", SIGTERM ends it at once instead); sets rc.
  stop_zantrell() {
    rc=0
    if [ "$have_python" = 1 ] && [ "${1:-}" != term ]; then
      python3 "$here/close_request.py" "$wid"
      wait_for 5 sh -c "! kill -0 $program_pid 2>/dev/null" || kill -TERM "$program_pid" 2>/dev/null
    else
      kill -TERM "$program_pid" 2>/dev/null
    fi
    wait "$program_pid" || rc=$?
    program_pid=""
    wait_for 5 sh -c '! xdotool search --name "^zantrell"' || true
  }
  key() { xdotool key --window "$wid" "$@" 2>/dev/null || xdotool key "$@"; }
  title() { xdotool getwindowname "$wid" 2>/dev/null; }
  geometry() { xdotool getwindowgeometry "$wid" 2>/dev/null | awk '/Geometry:/ {print $2}'; }
  # shot NAME: F12, then the picture it wrote (brakemoor-zantrell-1.png in the pictures
  # folder, the first free number) moved to $dir/NAME.png.
  shot() {
    key F12
    if wait_for 5 test -s "$pictures_dir/brakemoor-zantrell-1.png"; then
      sleep 0.2
      mv "$pictures_dir/brakemoor-zantrell-1.png" "$dir/$1.png"
    else
      return 1
    fi
  }
  # dump NAME [root]: xwd of the window (or of the whole screen) as $dir/NAME.xwd.
  dump() {
    [ "$have_xwd" = 1 ] || return 1
    if [ "${2:-}" = root ]; then xwd -root -silent >"$dir/$1.xwd"; else xwd -id "$wid" -silent >"$dir/$1.xwd"; fi
    [ -n "${KEEP_SHOTS:-}" ] && python3 "$pictures" png "$dir/$1.xwd" "$KEEP_SHOTS/window-$1.png" 2>/dev/null
    [ -s "$dir/$1.xwd" ]
  }
  # corners_shown SHOT DUMP WHAT: the frame's four corners of SHOT are where they belong in DUMP.
  corners_shown() {
    local report
    if report="$(python3 "$pictures" corners "$1" "$2" 2>&1)"; then
      pass "$3 shows the whole picture (the frame's four corners)"
    else
      fail "$3 does not show the whole picture: $(echo "$report" | tr '\n' ';')"
    fi
  }
  # menu_shown NAME: the shot NAME shows the menu (its rows 5 to 15 are those of menu.png).
  menu_shown() {
    local info; info="$(picture_info "$dir/menu.png")"
    set -- "$1" $info
    ! python3 "$pictures" differ "$dir/menu.png" "$dir/$1.png" $(($3 * 4 / 25)) $(($3 * 15 / 25))
  }
  # back_to_menu NAME: from the screen of shot NAME back to the menu (Esc would end it there).
  back_to_menu() {
    menu_shown "$1" && return
    key Escape
    sleep 1.5
  }
  # is_graphics NAME: the screenshot's comment names a graphics mode (F12 writes every
  # screen at 4:3, so its size does not tell).
  is_graphics() {
    grep -aq "screen mode [1-9]" "$dir/$1.png"
  }

  # ---- a window at 1920x1080: size, screenshots, keys, fullscreen and back -------------
  local rc=0
  local home="$work/window"
  mkdir -p "$home/.config"
  printf 'XDG_PICTURES_DIR="$HOME/Bilder"\n' >"$home/.config/user-dirs.dirs"
  pictures_dir="$home/Bilder"
  # No sound device here (SDL is asked for one it does not have): the title says so once.
  SDL_AUDIODRIVER=none start_zantrell "$home" || return
  pass "zantrell opened a window ($wid)"
  # The package's icon, as the build put it beside the programs (xprop: x11-utils).
  if command -v xprop >/dev/null 2>&1; then
    if xprop -id "$wid" _NET_WM_ICON 2>/dev/null | head -1 | grep -q 'Icon (64 x 64)'; then
      pass "the window carries the package's 64 x 64 icon"
    else
      fail "the window has no 64 x 64 icon: $(xprop -id "$wid" _NET_WM_ICON 2>&1 | head -1)"
    fi
  fi
  local size; size="$(geometry)"
  if [ "$size" = 990x743 ]; then
    pass "the window opened at a whole-number scale that fits 80% of the screen (990x743)"
  else
    fail "the window opened at $size, not 990x743 (the picture at 960x720 with its border)"
  fi

  if shot menu; then pass "F12 wrote a screenshot into the pictures folder"; else fail "no screenshot in $pictures_dir after F12"; return; fi
  local named; named="$(title)"
  case "$named" in
    *"$pictures_dir/brakemoor-zantrell-1.png"*) pass "the title names the screenshot: $named" ;;
    *) fail "the title does not name the screenshot: $named" ;;
  esac
  if wait_for 8 title_is_the_name; then
    pass "the title is the program's name again a few seconds later"
  else
    fail "the title still says: $(title)"
  fi
  local menu; menu="$(picture_info "$dir/menu.png")"
  say "window: menu picture $menu"
  if [ -n "$menu" ]; then
    set -- $menu
    if [ "$3" -ge 2 ]; then pass "the menu screen shows something ($3 colours)"; else fail "the menu screen is one colour"; fi
  fi
  dump window && corners_shown "$dir/menu.png" "$dir/window.xwd" "the window"

  key F11
  sleep 1.5
  size="$(geometry)"
  if [ "$size" = 1920x1080 ]; then pass "F11 made the window cover the screen"; else fail "after F11 the window is $size, not 1920x1080"; fi
  dump fullscreen root && corners_shown "$dir/menu.png" "$dir/fullscreen.xwd" "the screen after F11"
  key F11
  sleep 1.5
  size="$(geometry)"
  if [ "$size" = 990x743 ]; then pass "F11 again gave the window back at its size"; else fail "after F11 again the window is $size, not 990x743"; fi
  dump back && corners_shown "$dir/menu.png" "$dir/back.xwd" "the window after F11 again"

  key a
  sleep 2.5
  shot demo || fail "no screenshot of the demonstration"
  if pictures_differ "$dir/menu.png" "$dir/demo.png"; then
    pass "key A changed the picture (the pendulum opened)"
  else
    fail "key A left the picture as it was"
  fi
  if is_graphics demo; then pass "the demonstration runs in a graphics mode ($(picture_info "$dir/demo.png"))"; else fail "the demonstration screen is still in text mode"; fi
  key v
  sleep 1.5
  shot view || fail "no screenshot after V"
  if pictures_differ "$dir/demo.png" "$dir/view.png"; then pass "key V changed the view"; else fail "key V left the view as it was"; fi
  key q  # not a command: the warning sound
  sleep 1
  case "$(title)" in
    *"no sound device"*) pass "the title says that there is no sound device: $(title)" ;;
    *) fail "no word of the missing sound device in the title: $(title)" ;;
  esac

  # Resizing keeps the window drawn; closing it ends the program cleanly.
  xdotool windowsize "$wid" 900 500 2>/dev/null
  sleep 0.5
  kill -0 "$program_pid" 2>/dev/null && pass "zantrell survives a resize" || fail "zantrell died on a resize"
  stop_zantrell
  if [ "$rc" = 0 ]; then pass "closing the window ended zantrell with exit code 0"; else fail "zantrell ended with $rc on close"; fi
  if grep -qi "error\|abort" "$dir/err.txt"; then fail "zantrell wrote errors: $(head -3 "$dir/err.txt")"; fi

  # ---- the pointer: a click anywhere in a menu row picks that row ----------------------
  pictures_dir="$work/mouse"
  if start_zantrell "$work/mouse"; then
    shot menu || fail "no screenshot of the menu for the mouse check"
    local px py pw ph
    read -r px py pw ph <<<"$(python3 "$pictures" layout $(geometry | tr x ' '))"
    # click ROW COLUMN FX FY: at the fraction (FX, FY) of the whole window pixels of the
    # text cell (ROW, COLUMN): 0 is its first pixel, 1 its last.
    click() {
      local x y
      x="$(python3 -c "import math; a=math.ceil(($2-1)*$pw/80); b=math.ceil($2*$pw/80)-1; print($px+a+int($3*(b-a)))")"
      y="$(python3 -c "import math; a=math.ceil(($1-1)*$ph/25); b=math.ceil($1*$ph/25)-1; print($py+a+int($4*(b-a)))")"
      xdotool mousemove --window "$wid" "$x" "$y"
      sleep 0.3
      xdotool click 1
      sleep 2
    }
    local spot n=0
    # Entry A is row 5: its top pixel row, its middle, the lower half and its last pixel row,
    # at the left, the middle and the last pixel column of its cells.
    for spot in "8 0.5 0" "8 0.5 0.5" "8 0 0.7" "12 1 0.8" "20 0.5 1"; do
      n=$((n + 1))
      set -- $spot
      click 5 "$1" "$2" "$3"
      shot "a$n" || { fail "no screenshot after the click on row 5 at $spot"; continue; }
      if is_graphics "a$n"; then
        pass "a click on row 5 (entry A) at column $1, fraction $2 $3 of the cell opened the pendulum"
      else
        fail "a click on row 5 (entry A) at column $1, fraction $2 $3 of the cell did not open the pendulum"
      fi
      back_to_menu "a$n"
    done
    # Row 4 is blank: a click in its lower half leaves the menu as it was.
    click 4 8 0.5 0.8
    shot row4 || fail "no screenshot after the click on row 4"
    if is_graphics row4; then
      fail "a click in the lower half of the blank row 4 opened entry A of row 5"
    elif menu_shown row4; then
      pass "a click in the lower half of the blank row 4 left the menu"
    else
      fail "a click in the lower half of the blank row 4 left the menu screen"
    fi
    back_to_menu row4
    # The keys move the mouse driver's cursor, which the window draws as its cell inverted
    # whether or not the desktop's pointer is over the window (here it is outside it).
    if [ "$have_xwd" = 1 ]; then
      local moves expect keys other
      xdotool mousemove 0 0
      for moves in "Home|5 4|6 4" "Down Down|7 4|5 4" "Right|7 40|7 4"; do
        IFS='|' read -r keys expect other <<<"$moves"
        key $keys
        sleep 0.6
        dump keys && shot keys || { fail "no dump or screenshot after $keys"; continue; }
        if python3 "$pictures" cell "$dir/keys.png" "$dir/keys.xwd" $expect >/dev/null &&
          ! python3 "$pictures" cell "$dir/keys.png" "$dir/keys.xwd" $other >/dev/null; then
          pass "$keys with the desktop pointer outside the window: the window shows the highlight at row/column $expect"
        else
          fail "$keys: the window does not show the highlight at $expect alone ($(python3 "$pictures" cell "$dir/keys.png" "$dir/keys.xwd" $expect))"
        fi
      done
    fi
    # Row 6 is entry B (its notice): a click on the top pixel row of its cells picks it.
    click 6 8 0.5 0
    shot row6 || fail "no screenshot after the click on row 6"
    if is_graphics row6; then
      fail "a click at the top of row 6 (entry B) opened entry A"
    elif menu_shown row6; then
      fail "a click at the top of row 6 (entry B) left the menu"
    else
      pass "a click at the top of row 6 (entry B) opened its notice"
    fi
    stop_zantrell
  fi

  # ---- repeat mode (zantrell R): Ctrl+Home, then Esc, ends it, with the grey Home key and
  # with the keypad's (Num Lock off, as the X server starts)
  local combination
  for combination in ctrl+Home ctrl+KP_Home; do
    pictures_dir="$work/repeat-$combination"
    start_zantrell "$work/repeat-$combination" R || continue
    key Escape
    sleep 1
    if ! kill -0 "$program_pid" 2>/dev/null; then
      fail "repeat mode: Esc alone ended zantrell"
      program_pid=""
      continue
    fi
    key "$combination"
    sleep 0.3
    key Escape
    if wait_for 10 sh -c "! kill -0 $program_pid"; then
      rc=0
      wait "$program_pid" || rc=$?
      program_pid=""
      if [ "$rc" = 0 ]; then pass "repeat mode: $combination, then Esc, ended zantrell with 0"; else fail "repeat mode: $combination, then Esc: exit code $rc"; fi
    else
      fail "repeat mode: $combination, then Esc, did not end zantrell"
      stop_zantrell
    fi
  done

  # ---- the size handed on between the programs of a run (BRAKEMOOR_SESSION) ------------
  local session="$work/session/window.session"
  mkdir -p "$work/session"
  printf 'width = 800\nheight = 600\nfullscreen = no\n' >"$session"
  pictures_dir="$work/session"
  if BRAKEMOOR_SESSION="$session" start_zantrell "$work/session"; then
    size="$(geometry)"
    if [ "$size" = 800x600 ]; then pass "the window opened at the size the session file hands on"; else fail "with a session file of 800x600 the window opened at $size"; fi
    xdotool windowsize "$wid" 1000 760 2>/dev/null
    sleep 1
    stop_zantrell
    if grep -qx 'width = 1000' "$session" && grep -qx 'height = 760' "$session" && grep -qx 'fullscreen = no' "$session"; then
      pass "closing the window wrote its size into the session file"
    else
      fail "the session file after the close: $(tr '\n' ';' <"$session")"
    fi
  fi

  # ---- --fullscreen on the bare server ---------------------------------------------------
  pictures_dir="$work/fullscreen"
  if start_zantrell "$work/fullscreen" --fullscreen; then
    size="$(geometry)"
    if [ "$size" = 1920x1080 ]; then pass "--fullscreen covers the screen"; else fail "--fullscreen opened a window of $size"; fi
    if shot menu && dump screen root; then corners_shown "$dir/menu.png" "$dir/screen.xwd" "the screen with --fullscreen"; fi
    stop_zantrell
  fi

  # ---- --kiosk: fullscreen, and F11, F12 and Ctrl+F12 do nothing -------------------------
  pictures_dir="$work/kiosk"
  if start_zantrell "$work/kiosk" --kiosk; then
    size="$(geometry)"
    if [ "$size" = 1920x1080 ]; then pass "--kiosk covers the screen"; else fail "--kiosk opened a window of $size"; fi
    key F11
    key F12
    key ctrl+F12
    sleep 1.5
    size="$(geometry)"
    if [ "$size" = 1920x1080 ]; then pass "--kiosk ignores F11"; else fail "--kiosk: F11 made the window $size"; fi
    if ls "$pictures_dir"/brakemoor-*.png >/dev/null 2>&1; then fail "--kiosk: F12 wrote a screenshot"; else pass "--kiosk ignores F12"; fi
    if [ "$(title)" = zantrell ]; then pass "--kiosk ignores Ctrl+F12 (the title names no speed)"; else fail "--kiosk: the title says $(title)"; fi
    # A window manager's close request (WM_DELETE_WINDOW, as for Alt+F4) does nothing in a
    # kiosk; SIGTERM (systemctl stop) still ends it at once, as SIGTERM does (143).
    if [ "$have_python" = 1 ]; then
      python3 "$here/close_request.py" "$wid"
      sleep 1.5
      if kill -0 "$program_pid" 2>/dev/null; then
        pass "--kiosk ignores a window manager's close request"
      else
        fail "--kiosk: a close request ended zantrell"
      fi
    fi
    local before after
    before=$(date +%s%N)
    stop_zantrell term
    after=$(date +%s%N)
    if [ "$rc" = 143 ] && [ $(((after - before) / 1000000)) -lt 1000 ]; then
      pass "--kiosk: SIGTERM ends it at once ($(((after - before) / 1000000)) ms)"
    else
      fail "--kiosk: SIGTERM ended it with $rc after $(((after - before) / 1000000)) ms"
    fi
  fi

  if [ -n "${KEEP_SHOTS:-}" ]; then
    local d
    for d in window mouse fullscreen kiosk; do
      for f in "$work/$d"/*.png; do [ -e "$f" ] && cp "$f" "$KEEP_SHOTS/$d-$(basename "$f")"; done
    done
  fi
  window_faults
  window_under_sanitizers
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}

# Faults as a person meets them: the X server goes away under the launcher that brakemoor
# started (the launcher ends with 70 and one line, the script with it, no program is
# started: Xlib's default would have ended it with 1, entry A); the X server kills the
# window's connection (xdotool windowkill, as xkill); another client destroys the window
# (xdotool windowclose: the server refuses the next request, BadWindow); a session file that is a device is
# refused in one line, and SIGTERM ends the program at once.
window_faults() {
  local script="$top/package/brakemoor" way
  for way in "the X server ended" "the connection killed (xkill)" "the window destroyed"; do
    local fdir="$work/xfault-${way%% *}-$RANDOM" fifo number="" xpid
    mkdir -p "$fdir"
    fifo="$fdir/display"
    mkfifo "$fifo"
    Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset >"$fdir/xvfb.log" 2>&1 9>"$fifo" &
    xpid=$!
    read -r -t 10 number <"$fifo" || true
    if [ -z "$number" ]; then
      fail "X fault ($way): no second Xvfb"
      kill "$xpid" 2>/dev/null
      continue
    fi
    (cd "$fdir" && DISPLAY=":$number" HOME="$fdir" XDG_CONFIG_HOME="" BRAKEMOOR_CONFIG=none \
      BRAKEMOOR_PROGRAMS="$(dirname "$zantrell")" exec sh "$script" --display window) \
      >"$fdir/out.txt" 2>"$fdir/err.txt" </dev/null &
    local spid=$! lwid=""
    if wait_for 30 sh -c "DISPLAY=:$number xdotool search --name '^launcher' >/dev/null"; then
      lwid="$(DISPLAY=":$number" xdotool search --name '^launcher' | head -1)"
      sleep 1
      local expected="launcher: lost the connection to the X display :$number"
      case "$way" in
        *ended) kill "$xpid" ;;
        *xkill*) DISPLAY=":$number" xdotool windowkill "$lwid" ;;
        *)
          DISPLAY=":$number" xdotool windowclose "$lwid"
          expected="launcher: the X server :$number refused a request of the window (BadWindow, request *)"
          ;;
      esac
      local rc=""
      if wait_for 5 sh -c "! kill -0 $spid 2>/dev/null"; then
        rc=0
        wait "$spid" || rc=$?
      else
        kill -KILL "$spid" 2>/dev/null
        rc=timeout
      fi
      local said
      said="$(cat "$fdir/err.txt")"
      # shellcheck disable=SC2254
      if [ "$rc" = 70 ] && case "$said" in $expected) true ;; *) false ;; esac; then
        pass "X fault ($way): brakemoor ended with 70 and the launcher's one line, no program started"
      else
        fail "X fault ($way): brakemoor ended with '$rc', saying: $said"
      fi
    else
      fail "X fault ($way): no launcher window: $(cat "$fdir/err.txt")"
      kill "$spid" 2>/dev/null
    fi
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
  done

  # A session file that is a device that never ends: refused at once, the window opens, and
  # SIGTERM ends zantrell at once (SDL would have taken SIGTERM for a close request, and
  # the window never came while the file was read).
  local sdir="$work/session-device" limit=(prlimit --as=4000000000)
  mkdir -p "$sdir"
  # AddressSanitizer reserves more address space than any such limit allows.
  grep -q __asan_init "$zantrell" && limit=()
  (cd "$sdir" && HOME="$sdir" XDG_CONFIG_HOME="" BRAKEMOOR_CONFIG=none BRAKEMOOR_SESSION=/dev/zero \
    exec timeout -s KILL 60 "${limit[@]}" "$zantrell" --display window) \
    >"$sdir/out.txt" 2>"$sdir/err.txt" </dev/null &
  local zpid=$!
  if wait_for 20 sh -c "xdotool search --name '^zantrell' >/dev/null"; then
    local before after rc=0
    before=$(date +%s%N)
    kill -TERM "$zpid"
    wait "$zpid" || rc=$?
    after=$(date +%s%N)
    if [ "$rc" = 143 ] && [ $(((after - before) / 1000000)) -lt 1000 ]; then
      pass "BRAKEMOOR_SESSION=/dev/zero: the window opens; SIGTERM ends it at once ($(((after - before) / 1000000)) ms)"
    else
      fail "BRAKEMOOR_SESSION=/dev/zero: SIGTERM ended zantrell with $rc after $(((after - before) / 1000000)) ms"
    fi
    case "$(cat "$sdir/err.txt")" in
      "zantrell: the session file /dev/zero is not a regular file; the window opens at its own size") pass "BRAKEMOOR_SESSION=/dev/zero is refused in one line" ;;
      *) fail "BRAKEMOOR_SESSION=/dev/zero: $(cat "$sdir/err.txt")" ;;
    esac
  else
    fail "BRAKEMOOR_SESSION=/dev/zero: no window in 20 s: $(cat "$sdir/err.txt")"
    kill -KILL "$zpid" 2>/dev/null
  fi
}

# The sanitizer build's zantrell (build-asan beside the build, as CI makes it), closed as a
# window manager closes it: exit code 0 and no leak report, the leaks of the system's
# libraries (libdbus through SDL) suppressed by .ci/lsan.supp.
window_under_sanitizers() {
  local asan="$top/build-asan/programs/zantrell" adir="$work/asan"
  if [ ! -x "$asan" ] || [ "$have_python" != 1 ]; then
    say "skip: no sanitizer build at $top/build-asan (or no python3) for a window run under it"
    return
  fi
  mkdir -p "$adir"
  (cd "$adir" && HOME="$adir" XDG_CONFIG_HOME="" BRAKEMOOR_CONFIG=none exec "$asan" --display window) \
    >"$adir/out.txt" 2>"$adir/err.txt" </dev/null &
  local apid=$! awid="" rc=0
  if wait_for 30 sh -c "xdotool search --name '^zantrell' >/dev/null"; then
    awid="$(xdotool search --name '^zantrell' | head -1)"
    sleep 1
    python3 "$here/close_request.py" "$awid"
    if wait_for 20 sh -c "! kill -0 $apid 2>/dev/null"; then
      wait "$apid" || rc=$?
      if [ "$rc" = 0 ] && ! grep -q "Sanitizer" "$adir/err.txt"; then
        pass "under the sanitizers a window run ends with 0 and no leak report"
      else
        fail "under the sanitizers the window run ended with $rc: $(grep -m3 -E 'Sanitizer|SUMMARY|#[0-9] ' "$adir/err.txt")"
      fi
    else
      fail "under the sanitizers a close request did not end zantrell"
      kill -KILL "$apid" 2>/dev/null
    fi
  else
    fail "under the sanitizers no zantrell window: $(head -3 "$adir/err.txt")"
    kill -KILL "$apid" 2>/dev/null
  fi
}
