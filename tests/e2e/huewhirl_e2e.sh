#!/usr/bin/env bash
# The shipped program in a real X server with a window manager, driven with keys and clicks as a
# person would, and checked by what the screen shows.
#
#   HUEWHIRL=... HUEWHIRL_SNAPSHOT=... E2E_REFERENCE_BOX=... huewhirl_e2e.sh CASE
#
# CASE is one of: window resize maximize about-f10 about-alt-space about-button close-button
# close-menu close-alt-f4 sigterm sigint scale2 minimize covered withdrawn (under i3)
# fullscreen-escape fullscreen-maximized
# fullscreen-restore fullscreen-mutter fullscreen-scale2 fullscreen-keys-even fullscreen-keys-odd memory no-display
# display-lost startup-lost startup-cut depth8 depth16 gl-fails no-gl-driver streams-closed uploads (GL only). Files go to ./CASE/ (./gl-CASE/ with E2E_PRESENTER=gl).
# The minimize case needs PRESENT_PROBE, the preload that notes each picture a program hands to
# the display server.
set -uo pipefail
# shellcheck source=session.sh
source "$(dirname "$0")/session.sh"
# shellcheck source=mutter_session.sh
source "$(dirname "$0")/mutter_session.sh"

: "${HUEWHIRL:?the program to test}" "${HUEWHIRL_SNAPSHOT:?the snapshot tool}"
CASE=${1:?a case name}
prepare_work "$CASE"

# The program's window appears with its title, names itself by the application id, and shows the
# figure at its client's size; a later look shows the ring turned further.
case_window() {
  start_x
  start_program
  wait_main_window
  local class
  class=$(xprop -id "$WIN" WM_CLASS)
  say "$class"
  grep -q '"org.huewhirl.Huewhirl"' <<<"$class" || fail "WM_CLASS does not name org.huewhirl.Huewhirl: $class"
  expect_figure first
  expect_turning later
}

# xdotool windowsize: the client gets the new size and shows the figure drawn for it.
case_resize() {
  start_x
  start_program
  wait_main_window
  expect_figure before
  window_size "$WIN"
  local frame_w=$((WIN_W - CLIENT_W)) frame_h=$((WIN_H - CLIENT_H))
  local size
  for size in 500x360 333x517 801x403; do
    local w=${size%x*} h=${size#*x}
    xdotool windowsize "$WIN" $((w + frame_w)) $((h + frame_h))
    expect_figure "resized-$size" "$size"
  done
}

net_state() { xprop -id "$WIN" _NET_WM_STATE; }
is_maximized() { net_state | grep -q _NET_WM_STATE_MAXIMIZED_VERT && net_state | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
is_normal() { ! net_state | grep -q _NET_WM_STATE_MAXIMIZED; }
is_minimized() { net_state | grep -q _NET_WM_STATE_HIDDEN; }

# Maximize and Restore from the system menu (F10, then keys): the window fills the screen and
# back, and the figure follows the client's size both times. Maximized, the menu's Move and Size
# are greyed.
case_maximize() {
  start_x
  start_program
  wait_main_window
  expect_figure normal
  local normal="${CLIENT_W}x${CLIENT_H}"
  # The last item is About...; above it, past the separator, Close, then Maximize.
  open_system_menu F10
  choose End Up Up Return
  wait_for 10 "the window manager to maximize the window" is_maximized || {
    shoot_screen not-maximized
    fail "the window is not maximized: $(net_state)"
  }
  wait_for 10 "the client to grow" eval 'shoot grown && locate grown && ((CLIENT_W > ${normal%x*}))' ||
    fail "the client did not grow past $normal ($SHOT)"
  expect_figure maximized
  window_size "$WIN"
  say "maximized: window ${WIN_W}x${WIN_H}"
  local root_w
  root_w=$(xdotool getdisplaygeometry | cut -d' ' -f1)
  ((WIN_W >= root_w - 10)) || fail "a maximized window ${WIN_W} wide on a screen ${root_w} wide"
  # Move and Size do not apply to a maximized window: greyed, the keys pass them by, and the item
  # after Restore is Minimize.
  open_system_menu F10
  choose Home Down Return
  wait_for 10 "the window to be minimized" is_minimized || {
    shoot_screen not-minimized
    fail "Home, Down in the maximized window's menu did not choose Minimize: $(net_state)"
  }
  xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowmap --sync "$WIN"
  wait_for 10 "the window to show again" eval '! is_minimized' || fail "the window stays minimized"
  is_maximized || fail "shown again, the window is no longer maximized: $(net_state)"
  # As a person would, look before opening the menu: the program's menu greys by the state it
  # has heard of, and a slow program may not have heard yet that the window shows again (its
  # Restore would then only show it).
  expect_figure shown-again
  # The first item is Restore.
  open_system_menu F10
  choose Home Return
  wait_for 10 "the window manager to restore the window" is_normal || fail "still maximized: $(net_state)"
  expect_figure restored "$normal"
}

is_fullscreen() { net_state | grep -q _NET_WM_STATE_FULLSCREEN; }
not_fullscreen() { ! is_fullscreen; }

# fullscreen FROM LEAVE [VAR=value...]: F11 from the FROM state (normal or maximized) makes the
# window the screen and the client all of it in device pixels, with the figure drawn for that size;
# LEAVE (Escape, F11, or the system menu's Restore) brings back the state and the client size from
# before, with the figure for it. The program runs with the environment given.
case_fullscreen() {
  local from=$1 leave=$2
  shift 2
  start_x
  start_program "$@"
  wait_main_window
  expect_figure normal
  if [ "$from" = maximized ]; then
    open_system_menu F10
    choose End Up Up Return
    wait_running 10 "the window manager to maximize the window" is_maximized || fail "not maximized: $(net_state)"
    wait_running 10 "the maximized client" eval 'shoot grown && locate grown && ((CLIENT_W > 700))' ||
      fail "the client did not grow ($SHOT)"
    expect_figure maximized
  fi
  local before="${CLIENT_W}x${CLIENT_H}" screen
  screen=$(xdotool getdisplaygeometry | tr ' ' x)
  focus_main
  xdotool key F11
  # A program that died of the key has no window to be full screen: said at once, as such.
  wait_running 10 "F11 to make the window full screen" is_fullscreen || {
    shoot_screen not-fullscreen
    fail "F11 did not make the window full screen: $(net_state)"
  }
  expect_figure fullscreen "$screen"
  geometry "$WIN"
  [ "$GEO_X,$GEO_Y,${GEO_W}x$GEO_H" = "0,0,$screen" ] ||
    fail "in full screen the window is ${GEO_W}x$GEO_H at $GEO_X,$GEO_Y, not the screen $screen"
  [ "$CLIENT_X,$CLIENT_Y" = 0,0 ] || fail "in full screen the client starts at $CLIENT_X,$CLIENT_Y: a header bar is left"
  shoot_screen fullscreen-screen
  expect_turning fullscreen-later
  case $leave in
    Restore)
      open_system_menu F10
      choose Home Return
      ;;
    *)
      focus_main
      xdotool key "$leave"
      ;;
  esac
  wait_running 10 "$leave to end full screen" not_fullscreen || fail "$leave did not leave full screen: $(net_state)"
  expect_figure left "$before"
  if [ "$from" = maximized ]; then
    is_maximized || fail "after full screen the window is no longer maximized: $(net_state)"
  else
    is_normal || fail "after full screen the window is maximized: $(net_state)"
  fi
  say "full screen from $from, left with $leave: back to $before"
}

# fullscreen_keys COUNT: COUNT presses of F11 as fast as xdotool sends them end, within a second of
# the last, in the state their count says (full screen when odd, the window as it was when even),
# and stay there, with the figure drawn for that client. A spy on the window's state shows that the
# presses did reach the window manager.
case_fullscreen_keys() {
  local count=$1
  start_x
  start_program
  wait_main_window
  expect_figure before
  local before="${CLIENT_W}x${CLIENT_H}" screen
  geometry "$WIN"
  local place="$GEO_X,$GEO_Y,${GEO_W}x$GEO_H"
  screen=$(xdotool getdisplaygeometry | tr ' ' x)
  focus_main
  timeout $((60 * DEADLINE_SCALE)) xprop -spy -id "$WIN" _NET_WM_STATE >"$WORK/state-spy.log" 2>&1 &
  STARTED+=($!)
  sleep 0.2
  xdotool key --repeat "$count" --delay 0 F11 || fail "xdotool could not send the keys"
  sleep "$DEADLINE_SCALE"
  local want=normal
  ((count % 2 == 1)) && want=fullscreen
  local state=normal
  is_fullscreen && state=fullscreen
  [ "$state" = "$want" ] ||
    fail "1 s after $count presses of F11 the window is $state, not $want: $(net_state)"
  sleep 1
  state=normal
  is_fullscreen && state=fullscreen
  [ "$state" = "$want" ] || fail "2 s after $count presses of F11 the window is $state, not $want"
  grep -q _NET_WM_STATE_FULLSCREEN "$WORK/state-spy.log" ||
    fail "the window never went full screen: the presses did not arrive"
  say "$count presses of F11: the window is $state ($(grep -c FULLSCREEN "$WORK/state-spy.log") full-screen states seen on the way)"
  if [ "$want" = fullscreen ]; then
    expect_figure after "$screen"
  else
    expect_figure after "$before"
    is_normal || fail "after $count presses of F11 the window is maximized: $(net_state)"
    geometry "$WIN"
    [ "$GEO_X,$GEO_Y,${GEO_W}x$GEO_H" = "$place" ] ||
      fail "after $count presses of F11 the window is $GEO_X,$GEO_Y,${GEO_W}x$GEO_H, not $place as before"
  fi
}

# The pels of screenshot NAME in the rectangle X,Y,W,H are all one colour; sets COLOURS to how many.
one_colour() {
  local x y w h
  IFS=, read -r x y w h <<<"$2"
  COLOURS=$(convert "$WORK/$1.png" -crop "${w}x${h}+${x}+${y}" +repage -format '%k' info: 2>>"$WORK/import.log")
  [ "$COLOURS" = 1 ]
}

# Memory runs out for a new size: under an address-space limit a little above what the program
# maps at its first size, a client of 3850x2216 (its pels and its shared image take 43 MB) cannot
# be had. The program says so in one line for that size (not one a tick), stays alive and shows no
# picture of the old size; the next size that fits shows the figure again, exactly.
case_memory() {
  need prlimit
  start_x 4096x2400x24
  start_program
  wait_main_window
  expect_figure before
  local frame_w frame_h
  window_size "$WIN"
  frame_w=$((WIN_W - CLIENT_W)) frame_h=$((WIN_H - CLIENT_H))
  local header_x=$CLIENT_X header_y=$CLIENT_Y mapped
  mapped=$(sed -n 's/^VmSize:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$APP_PID/status")
  [ -n "$mapped" ] || fail "cannot read the program's address space size"
  local limit=$(((mapped + 24 * 1024) * 1024))
  prlimit --pid "$APP_PID" --as="$limit" || fail "prlimit could not limit the program's address space"
  say "the program maps $((mapped / 1024)) MB; its address space is now limited to $((limit >> 20)) MB"
  local big=3850x2216 line
  line="huewhirl: cannot allocate the picture for $big: Cannot allocate memory"
  xdotool windowsize "$WIN" $((3850 + frame_w)) $((2216 + frame_h))
  said() { alive "$APP_PID" || return 2; grep -qxF "$line" "$WORK/program.err"; }
  wait_for 10 "the line about $big on stderr" said ||
    fail "no line '$line' on stderr (program $(program_state)): $(cat "$WORK/program.err")"
  sleep 1
  alive "$APP_PID" || fail "the program $(program_state) when memory ran out"
  window_size "$WIN"
  [ "${WIN_W}x$WIN_H" = "$((3850 + frame_w))x$((2216 + frame_h))" ] ||
    fail "the window is ${WIN_W}x$WIN_H, not the size asked for"
  shoot large || fail "cannot take a screenshot"
  one_colour large "$header_x,$header_y,3850,2216" ||
    fail "the client of $big shows $COLOURS colours, not the blank of a client without a picture ($SHOT)"
  say "$big: blank ($SHOT), and stderr says: $(cat "$WORK/program.err")"
  local size
  for size in 800x600 1200x700; do
    xdotool windowsize "$WIN" $((${size%x*} + frame_w)) $((${size#*x} + frame_h))
    expect_figure "fits-$size" "$size"
  done
  expect_turning fits-later
  local lines
  lines=$(wc -l <"$WORK/program.err")
  [ "$lines" -eq 1 ] || fail "stderr has $lines lines, not the one for $big: $(cat "$WORK/program.err")"
}

about_visible() {
  BOX=$(program_windows '^Winter 2026$' | head -n 1)
  [ -n "$BOX" ]
}

about_gone() { ! about_visible && [ -z "$(program_windows '^Winter 2026$')" ]; }

# The box's rectangle in the main window's coordinates, its frame and a margin included; sets
# BOX_RECT.
box_rect() {
  local wx wy left right top bottom
  geometry "$WIN"
  wx=$GEO_X wy=$GEO_Y
  geometry "$BOX"
  read -r left right top bottom < <(xprop -id "$BOX" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
  BOX_RECT="$((GEO_X - wx - ${left:-0} - 2)),$((GEO_Y - wy - ${top:-0} - 2))"
  BOX_RECT+=",$((GEO_W + ${left:-0} + ${right:-0} + 4)),$((GEO_H + ${top:-0} + ${bottom:-0} + 4))"
}

# GTK's own box with the text TEXT (default "Huewhirl"), drawn in the same server, gives the pels
# that a box whose text starts so shows; sets REF_SIZE for reference.rgb.
reference_text() {
  "$E2E_REFERENCE_BOX" "${1:-Huewhirl}" reference >"$WORK/reference.log" 2>&1 &
  local ref_pid=$! ref
  STARTED+=("$ref_pid")
  find_ref() { ref=$(xdotool search --all --onlyvisible --pid "$ref_pid" --name '^reference$' 2>/dev/null | head -n 1) && [ -n "$ref" ]; }
  wait_for 20 "the reference box" find_ref || fail "the reference box did not open"
  sleep 0.3
  shoot reference "$ref" || fail "cannot take a screenshot of the reference box"
  REF_SIZE="${SHOT_W}x${SHOT_H}"
  kill "$ref_pid"
  wait_for 10 "the reference box to close" eval '! alive "$ref_pid"' || fail "the reference box stays"
}

# check_box_text [NAME]: the box BOX shows the reference's text; its screenshot is NAME.png.
check_box_text() {
  local name=${1:-about-box}
  shoot "$name" "$BOX" || fail "cannot take a screenshot of the box ($name)"
  local out
  out=$(python3 "$E2E_HERE/figure_match.py" text --reference "$WORK/reference.rgb" --reference-size "$REF_SIZE" \
    --image "$WORK/$name.rgb" --image-size "${SHOT_W}x${SHOT_H}") ||
    fail "the box does not show the reference's text: $out (box: $WORK/$name.png, reference: $WORK/reference.png)"
  say "$name: $out ($WORK/$name.png)"
}

# about HOW [alone]: the system menu's last item opens the About box with its caption and text,
# the colours keep moving behind it, and Return closes it. With "alone", no window manager runs:
# Alt+Space reaches the program only where the window manager leaves it (stock openbox, xfwm4,
# metacity and icewm all take it for their own menu).
case_about() {
  if [ "${2:-}" = alone ]; then
    start_x_alone
  else
    start_x
  fi
  reference_text
  start_program
  wait_main_window
  expect_figure before
  open_system_menu "$1"
  choose End Return
  wait_for 10 "the About box" about_visible || {
    shoot_screen no-about-box
    fail "no window titled 'Winter 2026' appeared"
  }
  say "About box $BOX: '$(xdotool getwindowname "$BOX")'"
  local state
  state=$(xprop -id "$BOX" _NET_WM_STATE WM_TRANSIENT_FOR)
  grep -q _NET_WM_STATE_MODAL <<<"$state" || fail "the About box is not modal: $state"
  grep -q "window id # $(printf '0x%x' "$WIN")\$" <<<"$state" || fail "the About box does not belong to the window $WIN: $state"
  shoot_screen about-open
  check_box_text
  box_rect
  expect_turning behind-box "$BOX_RECT"
  about_visible || fail "the About box closed by itself"
  xdotool key Return
  wait_for 10 "the About box to close" about_gone || {
    shoot_screen box-stays
    fail "Return did not close the About box"
  }
  alive "$APP_PID" || fail "the program $(program_state) when the About box closed"
  expect_figure after-box
}

# close HOW: each way of closing the window ends the program with status 1.
case_close() {
  start_x
  start_program
  wait_main_window
  expect_figure before
  case $1 in
    button)
      # The close button is the header bar's last, as high as the header bar is tall.
      local header=$((CLIENT_Y - CLIENT_X))
      focus_main
      xdotool mousemove --window "$WIN" $((CLIENT_X + CLIENT_W - header / 2)) $((CLIENT_X + header / 2)) click 1
      ;;
    menu)
      open_system_menu F10
      choose End Up Return
      ;;
    alt-f4)
      focus_main
      xdotool key alt+F4
      ;;
    TERM | INT) kill -"$1" "$APP_PID" ;;
  esac
  wait_exit 15
  [ "$STATUS" -eq 1 ] || fail "closing ($1) ended the program with status $STATUS, not 1"
}

# GDK_SCALE=2: the client has twice the logical size in device pixels and the figure is drawn for
# that size, pel for pel.
case_scale2() {
  start_x
  start_program
  wait_main_window
  expect_figure scale1
  local logical="${CLIENT_W}x${CLIENT_H}"
  kill -TERM "$APP_PID"
  wait_exit 15
  start_program GDK_SCALE=2
  wait_main_window
  expect_figure scale2
  [ "${CLIENT_W}x${CLIENT_H}" = "$((${logical%x*} * 2))x$((${logical#*x} * 2))" ] ||
    fail "with GDK_SCALE=2 the client is ${CLIENT_W}x${CLIENT_H} device pixels; at scale 1 it was $logical"
  say "scale 2: client ${CLIENT_W}x${CLIENT_H} = 2 x $logical"
}

# GNOME on Xorg: F11, long enough full screen for mutter to take a window that changes all of its
# pels at every picture out of compositing (it does after about a hundred such pictures), then F11
# again. The screen where the window lies, as mutter composites it (not only the window's own
# pels), shows the client where it was in the window, at its size, pel for pel the figure.
case_fullscreen_mutter() {
  start_x_alone 1024x768x24
  start_mutter_x11
  : >"$WORK/probe.log"
  start_program LD_PRELOAD="${PRESENT_PROBE:?the preload that notes pictures}" \
    HUEWHIRL_PROBE_LOG="$WORK/probe.log" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
  wait_main_window
  expect_figure normal
  local normal="${CLIENT_W}x${CLIENT_H}" at="$CLIENT_X,$CLIENT_Y" t
  SHOOT_FROM=screen expect_figure normal-screen "$normal"
  [ "$CLIENT_X,$CLIENT_Y" = "$at" ] || fail "on the screen the client shows at $CLIENT_X,$CLIENT_Y of the window, not at $at"
  focus_main
  xdotool key F11
  wait_running 10 "F11 to make the window full screen" is_fullscreen || fail "not full screen: $(net_state)"
  t=$EPOCHREALTIME
  # Counted in pictures, not seconds: a loaded machine makes them more slowly.
  wait_for 120 "500 pictures in full screen" eval '(($(pictures_after "$t") >= 500))' ||
    fail "only $(pictures_after "$t") pictures in full screen"
  xdotool key F11
  wait_running 10 "F11 to bring the window back" not_fullscreen || fail "still full screen: $(net_state)"
  expect_figure restored "$normal"
  [ "$CLIENT_X,$CLIENT_Y" = "$at" ] || fail "back from full screen the client is at $CLIENT_X,$CLIENT_Y of the window, not at $at"
  SHOOT_FROM=screen expect_figure restored-screen "$normal"
  [ "$CLIENT_X,$CLIENT_Y" = "$at" ] || fail "back from full screen the screen shows the client at $CLIENT_X,$CLIENT_Y of the window, not at $at"
}

# Pictures the probe saw handed to the server after time T (seconds since the epoch).
pictures_after() { awk -v t="$1" '$1 == "P" && $2 > t { n++ } END { print n + 0 }' "$WORK/probe.log"; }
# The cycler's ticks the probe saw between times A and B.
ticks_between() { awk -v a="$1" -v b="$2" '$1 == "S" && $2 > a && $2 < b { n++ } END { print n + 0 }' "$WORK/probe.log"; }

# Minimized, the program hands the server no pictures (and the GL no uploads), and nothing of it
# wakes: the ring stands still (its ticks are not made up later). The first picture when it shows
# again is the figure in the colours as they stood, and they move on at once. Resized while
# minimized, it still hands over none, and shows the figure for the new size once it is restored.
# A preload notes each picture the program puts on the screen, and each tick of the cycler.
case_minimize() {
  start_x
  : >"$WORK/probe.log"
  # (A sanitizer's runtime would rather come first; the preload does not need it.)
  start_program LD_PRELOAD="${PRESENT_PROBE:?the preload that notes pictures}" \
    HUEWHIRL_PROBE_LOG="$WORK/probe.log" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
  wait_main_window
  expect_figure first
  # How far the ring turned between the looks before minimizing and after restoring is known only
  # modulo a whole turn (about 3 s); the cycler's ticks the probe saw between them say which
  # turn, however slowly a loaded machine minimizes and restores.
  local shot0=$EPOCHREALTIME
  shoot before || fail "cannot take a screenshot"
  local shot1=$EPOCHREALTIME
  xdotool windowminimize --sync "$WIN" || fail "cannot minimize the window"
  local t
  # A picture already on its way may still arrive; none may follow it.
  sleep 0.1
  t=$EPOCHREALTIME
  sleep 0.3
  local hidden uploads
  hidden=$(pictures_after "$t")
  [ "$hidden" -eq 0 ] || fail "minimized, the program still put $hidden pictures on the screen"
  uploads=$(awk -v t="$t" '$1 == "B" && $2 > t { n++ } END { print n + 0 }' "$WORK/probe.log")
  [ "$uploads" -eq 0 ] || fail "minimized, the program still uploaded $uploads times (textures, images)"
  say "minimized: no pictures and no uploads for 0.3 s"
  expect_quiet minimized "$APP_PID"
  t=$EPOCHREALTIME
  xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowmap --sync "$WIN"
  local restored=$EPOCHREALTIME
  local stood
  stood=$(ticks_between "$QUIET_SINCE" "$t")
  ((stood == 0)) || fail "minimized, the cycler still took $stood ticks in the quiet seconds"
  wait_for 10 "a picture after restoring" eval '[ "$(pictures_after "$t")" -gt 0 ]' ||
    fail "no picture after the window was restored"
  # The first picture of the client shown again (not the toolkit's of its title bar's buttons) is
  # the figure; then the colours move on at once.
  local first turned
  client_picture() {
    awk -v t="$t" -v w="$CLIENT_W" -v h="$CLIENT_H" '$1 == "P" && $2 > t && $3 == w && $4 == h { print $2, $5, $6; found = 1; exit } END { exit !found }' "$WORK/probe.log"
  }
  wait_for 10 "a picture of the client after restoring" client_picture >/dev/null ||
    fail "no picture of the client after the window was restored"
  first=$(client_picture)
  read -r _ figure _ <<<"$first"
  [ "$figure" = 1 ] || fail "the first picture after restoring does not show the figure"
  turned_after() {
    awk -v t="$1" -v c="$2" -v w="$CLIENT_W" -v h="$CLIENT_H" '$1 == "P" && $2 > t && $3 == w && $4 == h && $6 != c { print $2; found = 1; exit } END { exit !found }' "$WORK/probe.log"
  }
  wait_for 10 "the colours to move after restoring" turned_after "${first%% *}" "${first##* }" >/dev/null ||
    fail "after restoring the colours stand still (middle pel ${first##* })"
  turned=$(turned_after "${first%% *}" "${first##* }")
  say "restored: the first picture $(awk -v a="$restored" -v b="${first%% *}" 'BEGIN { printf "%.0f", 1000 * (b - a) }') ms" \
    "after the window manager said so, the colours moved $(awk -v a="${first%% *}" -v b="$turned" 'BEGIN { printf "%.0f", 1000 * (b - a) }') ms later"
  local shot2=$EPOCHREALTIME
  shoot restored || fail "cannot take a screenshot"
  local shot3=$EPOCHREALTIME
  match before || fail "$WORK/before.png: $MISMATCH"
  local before=$K
  match restored || fail "$WORK/restored.png: $MISMATCH"
  ring_facts
  local step=$(((K - before + RING_PERIOD) % RING_PERIOD))
  # Each look shows the ticks up to its moment, or one fewer while a picture is on its way.
  local fewest=$(($(ticks_between "$shot1" "$shot2") - 1)) most=$(($(ticks_between "$shot0" "$shot3") + 1))
  local ticks=$step
  while ((ticks < fewest)); do ticks=$((ticks + RING_PERIOD)); done
  # (The ring stood while minimized: as few as none may come between the looks.)
  ((ticks <= most)) ||
    fail "after restoring the window shows rotation $K, before minimizing $before: not the" \
      "$fewest to $most ticks the cycler took between the looks"
  say "restored: rotation $before before minimizing, $K after ($ticks ticks later, of $fewest to $most)"
  expect_turning restored-turning
  minimized_resizes
}

# Covered whole by another window (the test's own, the screen's size), the program wakes for
# nothing; uncovered, it shows the figure and turns.
case_covered() {
  [ -n "${E2E_FOREIGN_WINDOW:-}" ] || skip "no window to cover the program's with (the display hack's tests are not built)"
  start_x
  start_program
  wait_main_window
  expect_figure first
  open_foreign "${SCREEN%x*}"
  expect_quiet covered "$APP_PID"
  echo destroy >&"${FOREIGN_IO[1]}"
  local answer
  read -r -t $((20 * DEADLINE_SCALE)) answer <&"${FOREIGN_IO[0]}" && [ "$answer" = destroyed ] ||
    fail "the test's window did not go"
  expect_figure uncovered
  expect_turning uncovered-turning
}

# Under i3, a window on another workspace stays mapped: i3 unmaps only its own frame around it
# and says so in WM_STATE (Withdrawn). The program wakes for nothing there; back on its workspace
# it shows the figure and turns.
case_withdrawn() {
  need i3 i3-msg
  start_x_alone
  printf 'font pango:monospace 8\n' >"$WORK/i3.config"
  i3 -c "$WORK/i3.config" >"$WORK/i3.log" 2>&1 &
  STARTED+=($!)
  wait_for 20 "i3 to manage the screen" i3-msg -t get_version >/dev/null 2>&1 ||
    fail "i3 did not start (see $WORK/i3.log)"
  start_program
  wait_main_window
  expect_figure first
  i3-msg workspace 2 >/dev/null || fail "i3 did not switch to workspace 2"
  withdrawn() { xprop -id "$WIN" WM_STATE | grep -q 'window state: Withdrawn'; }
  wait_for 10 "i3 to withdraw the window" withdrawn || fail "i3 said $(xprop -id "$WIN" WM_STATE)"
  expect_quiet "on another workspace" "$APP_PID"
  i3-msg workspace 1 >/dev/null || fail "i3 did not switch back to workspace 1"
  expect_figure back
  expect_turning back-turning
}

window_is() { window_size "$WIN" && [ "${WIN_W}x${WIN_H}" = "$1" ]; }

# Each resize of a minimized window tells the program of a new size (a script's, or a panel's),
# which must not bring out a picture the window cannot show.
minimized_resizes() {
  window_size "$WIN"
  local frame_w=$((WIN_W - CLIENT_W)) frame_h=$((WIN_H - CLIENT_H)) size t hidden
  xdotool windowminimize --sync "$WIN" || fail "cannot minimize the window"
  sleep 0.1
  t=$EPOCHREALTIME
  for size in 500x360 420x300; do
    local window=$((${size%x*} + frame_w))x$((${size#*x} + frame_h))
    xdotool windowsize "$WIN" "${window%x*}" "${window#*x}"
    wait_running 10 "the minimized window to become $window" window_is "$window" ||
      fail "the minimized window is ${WIN_W}x${WIN_H}, not $window"
  done
  net_state | grep -q _NET_WM_STATE_HIDDEN || fail "resizing showed the window again: $(net_state)"
  sleep 0.3
  hidden=$(pictures_after "$t")
  [ "$hidden" -eq 0 ] || fail "minimized and resized twice, the program put $hidden pictures on the screen"
  say "minimized and resized twice: no pictures"
  xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowmap --sync "$WIN"
  expect_figure restored-resized "$size"
}

# No display at all: one line on stderr and the refusal's status, 0.
case_no_display() {
  unset DISPLAY GDK_BACKEND
  local status=0
  timeout $((30 * DEADLINE_SCALE)) "$HUEWHIRL" >"$WORK/program.out" 2>"$WORK/program.err" || status=$?
  say "status $status, stderr: $(cat "$WORK/program.err")"
  [ "$status" -eq 0 ] || fail "without a display the program ended with status $status, not 0"
  local lines
  lines=$(wc -l <"$WORK/program.err")
  [ "$lines" -eq 1 ] || fail "without a display the program printed $lines lines on stderr, not 1"
  # The line names the display that was tried (Wayland alone asked for: its default socket, not
  # the X display), and the user's bytes stay on it, escaped. A runtime directory of no
  # compositor, so that nothing answers at wayland-0.
  mkdir -p -m 700 "$WORK/runtime"
  local backend display expected err
  while IFS='|' read -r backend display expected; do
    status=0
    env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$WORK/runtime" ${backend:+GDK_BACKEND="$backend"} \
      DISPLAY="$(printf '%b' "$display")" timeout $((30 * DEADLINE_SCALE)) "$HUEWHIRL" \
      >"$WORK/program.out" 2>"$WORK/program.err" || status=$?
    err=$(cat "$WORK/program.err")
    say "GDK_BACKEND=$backend DISPLAY=$display: status $status, stderr: $err"
    [ "$status" -eq 0 ] || fail "GDK_BACKEND=$backend DISPLAY=$display: status $status, not 0"
    [ "$err" = "$expected" ] || fail "GDK_BACKEND=$backend DISPLAY=$display: stderr is not the one line '$expected'"
  done <<'LIST'
wayland|:174|huewhirl: cannot open the display (Wayland's default "wayland-0", WAYLAND_DISPLAY being unset) with GDK_BACKEND="wayland"
|:174\n\033[2J\0377|huewhirl: cannot open the display (DISPLAY=":174\n\x1B[2J\xFF")
LIST
}

# The X server ends under the running program: within a second, one line naming the display, and
# status 3, which is neither a refusal (0) nor a close (1). Ten times, as a hang need not come
# every time (a GL driver's swap caught on the dead connection).
display_lost_try() {
  start_x
  start_program
  wait_main_window
  expect_figure "before-$1"
  lose_display huewhirl
}
case_display_lost() { tries 10 display_lost_try; }

# The X server killed in the program's start-up, at random: every try ends as a lost display or,
# where the server was gone first, as none (session.sh, lose_display_in_startup).
startup_lost_try() {
  start_x_alone
  start_program
  lose_display_in_startup huewhirl 0 "huewhirl: cannot open the display (DISPLAY=\"$DISPLAY\") with GDK_BACKEND=\"x11\""
}
case_startup_lost() { tries 15 startup_lost_try; }

# The server hangs up on the program at chosen moments of its start-up (session.sh,
# cut_connection_at): right after connecting, while GDK still sets the display up (first with
# Xlib's own handler, then with GDK's), while the window and its presenter are made, around the
# first frames.
case_startup_cut() {
  start_x_alone
  SERVER_DISPLAY=$DISPLAY
  local requests
  for requests in 0 12 60 120 170 190 260; do
    cut_connection_at huewhirl "$requests"
    start_program
    cut_ended huewhirl
  done
}

# A display that cannot show the ring's colours (8 bits, a colour map): the refusal box alone, and
# status 0 once it is closed. GTK draws no pels on such a display (its windows stay black), so the
# box's text is checked by its size: GTK's own box with the same text is exactly as large.
REFUSAL='The program cycles the palette.  You have no Palette, pff...'
refusal_visible() {
  alive "$APP_PID" || return 2
  BOX=$(program_windows '^Huewhirl$' | head -n 1)
  [ -n "$BOX" ]
}

case_depth8() {
  start_x 1280x1024x8
  reference_text "$REFUSAL"
  start_program
  wait_for 30 "the refusal box" refusal_visible || {
    shoot_screen no-refusal
    fail "no box titled 'Huewhirl' appeared (program $(program_state))"
  }
  sleep 0.3
  shoot refusal-box "$BOX" || fail "cannot take a screenshot of the refusal box"
  say "refusal box $BOX: ${SHOT_W}x${SHOT_H}, GTK's box with its text: $REF_SIZE"
  [ "${SHOT_W}x${SHOT_H}" = "$REF_SIZE" ] ||
    fail "the box is ${SHOT_W}x${SHOT_H}, GTK's box with the text '$REFUSAL' is $REF_SIZE"
  [ -z "$(program_windows "^${TITLE}\$")" ] || fail "the program opened its window on an 8-bit display"
  focus_main "$BOX"
  xdotool key Return
  wait_exit 15
  [ "$STATUS" -eq 0 ] || fail "the refusal ended the program with status $STATUS, not 0"
  [ ! -s "$WORK/program.err" ] || fail "the refusal printed on stderr: $(cat "$WORK/program.err")"
}

# 16 bits a pel (5, 6 and 5 a primary) show the figure and its turning within the display's levels.
case_depth16() {
  start_x 1280x1024x16
  FIGURE_BITS=5
  start_program
  wait_main_window
  expect_figure first
  expect_turning later
  kill -TERM "$APP_PID"
  wait_exit 15
  [ "$STATUS" -eq 1 ] || fail "SIGTERM ended the program with status $STATUS, not 1"
}

# GL asked for where no EGL vendor loads (its description names a library that is not there): one
# line on stderr says so, and the figure shows and turns through shared memory.
case_gl_fails() {
  start_x
  printf '{"file_format_version": "1.0.0", "ICD": {"library_path": "%s"}}\n' \
    "$WORK/no-such-libEGL.so" >"$WORK/vendor.json"
  start_program HUEWHIRL_PRESENTER=gl __EGL_VENDOR_LIBRARY_FILENAMES="$WORK/vendor.json"
  wait_main_window
  expect_figure first
  expect_turning later
  local err
  err=$(cat "$WORK/program.err")
  say "stderr: $err"
  [[ $err == "huewhirl: cannot present with GL: "*"; presenting through shared memory" ]] ||
    fail "stderr is not the one line saying that GL failed: $err"
}

# A presenter that cannot start and one that fails at its second picture each give way to the
# next: GL asked for to shared memory, that to the toolkit's drawing, which shows the figure
# turning.
case_presenter_fails() {
  start_x
  start_program "${PRESENTER_FAULTS[@]}"
  wait_main_window
  expect_figure first
  expect_turning later
  presenters_took_over
}

# With GL, a tick hands the GL the 256 colours alone: the indices go up only after a drawing pass
# changed them, not with every picture.
case_uploads() {
  [ "${E2E_PRESENTER:-}" = gl ] || skip "a case of the GL presenter: run with E2E_PRESENTER=gl"
  start_x
  : >"$WORK/probe.log"
  start_program LD_PRELOAD="${PRESENT_PROBE:?the preload that notes pictures}" \
    HUEWHIRL_PROBE_LOG="$WORK/probe.log"
  wait_main_window
  expect_figure first
  local t0=$EPOCHREALTIME
  sleep 1
  local t1=$EPOCHREALTIME line frames colours others first
  line=$(awk -v t0="$t0" -v t1="$t1" '
    $2 >= t0 && $2 < t1 && $1 == "P" { f++ }
    $2 >= t0 && $2 < t1 && $1 == "B" && $4 == "texture" { if ($3 == 1024) c++; else if (!o++) s = $3 }
    END { printf "%d %d %d %d\n", f, c, o, s }' "$WORK/probe.log")
  read -r frames colours others first <<<"$line"
  say "in 1 s: $frames pictures, $colours uploads of the 256 colours, $others others"
  [ "$frames" -ge 10 ] || fail "only $frames pictures in a second: nothing to look at"
  [ "$others" -eq 0 ] ||
    fail "while nothing was drawn the GL got $others uploads besides the colours (the first $first bytes)"
  # A picture's colours go up just before it: the second's first picture may have had them before
  # the second began.
  [ "$colours" -ge $((frames - 1)) ] || fail "$frames pictures, but the colours went up only $colours times"
}

# Left to choose on a machine whose GL is software only, the program declines GL without loading
# a GL driver: after start no Mesa driver (a *_dri.so, libgallium, libLLVM) is mapped. The same
# look at a program with GL forced finds one, so the look can see them. With shared memory asked
# for, not even EGL's vendor (libEGL_mesa, which the choice's look at the devices loads) is.
gl_drivers_mapped() { grep -E '_dri\.so|libgallium|libLLVM' "/proc/$1/maps" | awk '{print $6}' | sort -u; }
egl_vendors_mapped() { grep -E 'libEGL_' "/proc/$1/maps" | awk '{print $6}' | sort -u; }
case_no_gl_driver() {
  [ -z "${E2E_PRESENTER:-}" ] || skip "the choice's own case: not with E2E_PRESENTER"
  start_x
  start_program
  wait_main_window
  expect_figure first
  local mapped
  mapped=$(gl_drivers_mapped "$APP_PID")
  [ -z "$mapped" ] || fail "GL was declined, yet these stay mapped: $mapped"
  mapped=$(egl_vendors_mapped "$APP_PID")
  say "left to choose, EGL's vendors: ${mapped:-none}"
  kill -TERM "$APP_PID"
  wait_exit 15
  E2E_PRESENTER=shm start_program
  E2E_PRESENTER=shm wait_main_window
  E2E_PRESENTER=shm expect_figure first
  mapped=$(egl_vendors_mapped "$APP_PID")$(gl_drivers_mapped "$APP_PID")
  [ -z "$mapped" ] || fail "with shared memory asked for, these are mapped: $mapped"
  kill -TERM "$APP_PID"
  wait_exit 15
  E2E_PRESENTER=gl start_program
  E2E_PRESENTER=gl wait_main_window
  E2E_PRESENTER=gl expect_figure first
  mapped=$(gl_drivers_mapped "$APP_PID")
  say "with GL forced: $mapped"
  [ -n "$mapped" ] || fail "with GL forced no driver shows in /proc/$APP_PID/maps: the look sees nothing"
}

# ThreadSanitizer builds: a race of ours in a widget's draw or size-allocate handler is reported
# under a real X server, past the toolkit's suppressions.
case_tsan_callbacks() {
  : "${TSAN_CALLBACK_RACE:?the race program}"
  start_x
  local out status=0
  out=$(timeout $((60 * DEADLINE_SCALE)) "$TSAN_CALLBACK_RACE" 2>&1) || status=$?
  echo "$out" | head -n 40
  [ "$status" -eq 0 ] || fail "a race from a callback went unreported (status $status)"
  ! grep -q skipped <<<"$out" || fail "cases were skipped although a display is there"
}

# An error in an expansion ends a case's function early, with status 0: only a case that ran to
# its end passes.
finished=
{
# Started with its standard streams closed: it runs, /dev/null in their place.
case_streams_closed() {
  start_x_alone 800x600x24
  start_closed "$HUEWHIRL"
  # Found as wait_main_window finds it, which would also look for the debug line on stdout.
  wait_for 30 "a visible window titled '$TITLE'" find_main_window ||
    fail "no window titled '$TITLE' appeared (program $(program_state))"
  expect_null_streams
}

case $CASE in
  window) case_window ;;
  resize) case_resize ;;
  maximize) case_maximize ;;
  about-f10) case_about F10 ;;
  about-alt-space) case_about alt+space alone ;;
  about-button) case_about button ;;
  close-button) case_close button ;;
  close-menu) case_close menu ;;
  close-alt-f4) case_close alt-f4 ;;
  sigterm) case_close TERM ;;
  sigint) case_close INT ;;
  scale2) case_scale2 ;;
  minimize) case_minimize ;;
  covered) case_covered ;;
  withdrawn) case_withdrawn ;;
  fullscreen-escape) case_fullscreen normal Escape ;;
  fullscreen-mutter) case_fullscreen_mutter ;;
  fullscreen-maximized) case_fullscreen maximized F11 ;;
  fullscreen-restore) case_fullscreen normal Restore ;;
  fullscreen-scale2) case_fullscreen normal Escape GDK_SCALE=2 ;;
  fullscreen-keys-even) case_fullscreen_keys 200 ;;
  fullscreen-keys-odd) case_fullscreen_keys 201 ;;
  memory) case_memory ;;
  no-display) case_no_display ;;
  display-lost) case_display_lost ;;
  startup-lost) case_startup_lost ;;
  startup-cut) case_startup_cut ;;
  depth8) case_depth8 ;;
  depth16) case_depth16 ;;
  gl-fails) case_gl_fails ;;
  presenter-fails) case_presenter_fails ;;
  no-gl-driver) case_no_gl_driver ;;
  uploads) case_uploads ;;
  tsan-callbacks) case_tsan_callbacks ;;
  streams-closed) case_streams_closed ;;
  *) fail "no case named $CASE" ;;
esac
finished=1
}
[ -n "$finished" ] || fail "the case ended early (see the error above)"
say "passed: $CASE"
