#!/usr/bin/env bash
# The Windows program under Wine on Xvfb, as a user meets it: each case in a copy of the test
# run's prefix (made once, by the "prefix" case), on an X server of its own.
#
#   wine_e2e.sh BUILD_DIR prefix     makes BUILD_DIR/e2e-prefix afresh (Wine draws the frames:
#                                    there is no window manager)
#   wine_e2e.sh BUILD_DIR CASE       window | resize | about | close | dpi-120 | dpi-144 |
#                                    saver-key | saver-move | saver-speed | saver-two-monitors |
#                                    preview | refusal
#
# Exit 77 (skipped) when a tool is missing, except under CI=true.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
case_name=$2
wine=${HUEWHIRL_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
template=$build/e2e-prefix
scale=${E2E_DEADLINE_SCALE:-1}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in "$wine" Xvfb xdotool import python3; do
  if ! type -P "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed"
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
unset DBUS_SESSION_BUS_ADDRESS

if [ "$case_name" = prefix ]; then
  rm -rf "$template" "$template.new"
  WINEPREFIX=$template.new "$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot -i failed"
  # Without a window manager Wine draws the caption, border and menus itself, and closes at once.
  WINEPREFIX=$template.new "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    >/dev/null 2>&1 || fail "cannot set Managed=N"
  WINEPREFIX=$template.new "$wineserver" -w
  mv "$template.new" "$template"
  exit 0
fi

[ -f "$template/system.reg" ] || fail "no prefix at $template (the prefix case makes it)"
work=$(mktemp -d "${TMPDIR:-/tmp}/huewhirl-wine-e2e.XXXXXX")
export WINEPREFIX=$work/prefix
xvfb=
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$template" "$WINEPREFIX"

screen=1920x1200
heads=()
case $case_name in
  saver-two-monitors)
    # Wine finds Xvfb's two Xinerama heads (stacked at 0,0) only without XRandR.
    screen=1024x768
    heads=(+xinerama -screen 1 800x600x24 -fbdir "$work")  # each head's pels in a file
    ;;
  saver-*) screen=1024x768 ;;  # the whole screen is matched pel by pel: a small one
esac
depth=24
[ "$case_name" = refusal ] && depth=8  # a colour-mapped screen: no room for the ring
Xvfb -displayfd 5 -screen 0 ${screen}x$depth "${heads[@]}" -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display")

dpi=96
case $case_name in
  dpi-*) dpi=${case_name#dpi-} ;;
esac
# After the X server is up: the first Wine process starts the prefix's desktop, on that display.
if [ "$dpi" != 96 ]; then
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
    fail "cannot set LogPixels $dpi"
fi

if [ ${#heads[@]} -gt 0 ]; then
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f >/dev/null 2>&1 ||
    fail "cannot set UseXRandR=N"
  # The display driver reads it as it starts: a fresh start of the prefix's processes.
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
fi

title='Huewhirl - by the Huewhirl team'
probe() { "$wine" "$build/tests/e2e_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }

# waits SECONDS COMMAND...: until the command succeeds, or fails the case.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds * scale))
  until "$@"; do
    ((SECONDS < end)) || fail "$what: not within $((seconds * scale)) s"
    sleep 0.1
  done
}

# start_program [PROGRAM ARG...]: the window program, or the one given, until its window shows.
start_program() {
  local binary=${1:-huewhirl.exe}
  [ $# -gt 0 ] && shift
  "$wine" "$build/$binary" "$@" >"$work/out" 2>&1 &
  program=$!
  wait_for 30 "the window" probe window "$title"
}

# client: sets X Y W H to the client area's place on the screen.
client() {
  read -r X Y W H < <(probe client "$title") || fail "no client area"
}

# turn NAME W H: the turn of the ring the client shows, exact, at size W x H; fails otherwise.
turn() {
  local name=$1 width=$2 height=$3 tries
  [ -f "$work/ref-$width-$height" ] || probe figure "$width" "$height" "$(winepath_of "$work/ref-$width-$height")" ||
    fail "no reference for ${width}x$height"
  client
  [ "$W" = "$width" ] && [ "$H" = "$height" ] || fail "$name: the client is ${W}x$H, not ${width}x$height"
  # A look may fall between a pass and the picture it brings: a few looks at most.
  for tries in 1 2 3 4 5; do
    # When the look was taken: between these two (ns).
    SHOT_START=$(date +%s%N)
    import -window root -crop "${W}x${H}+${X}+${Y}" -depth 8 "rgb:$work/$name.rgb" 2>/dev/null
    SHOT_END=$(date +%s%N)
    if TURN=$(python3 "$here/match_figure.py" "$work/ref-$width-$height" "$work/$name.rgb" "$X" "$Y" 2>"$work/match.err"); then
      return 0
    fi
    sleep 0.2
  done
  fail "$name: $(cat "$work/match.err")"
}

winepath_of() { echo "Z:${1//\//\\}"; }

# The program's end, within seconds, and its status.
ended_with() {
  local expected=$1 status
  local end=$((SECONDS + 10 * scale))
  while kill -0 "$program" 2>/dev/null; do
    ((SECONDS < end)) || fail "the program did not end"
    sleep 0.1
  done
  wait "$program"
  status=$?
  program=
  [ "$status" = "$expected" ] || fail "the program ended with $status, not $expected: $(cat "$work/out")"
}

focus() {
  local x_window
  x_window=$(xdotool search --name "^$title\$" | head -1)
  [ -n "$x_window" ] || fail "no X window named $title"
  xdotool windowfocus --sync "$x_window"
}

# ticks_between R1 R2: how many ticks of 5 entries turn the ring from turn R1 to R2 (mod its
# 147 entries; 59 is 5's inverse).
ticks_between() { echo $(((($2 - $1 + 147) % 147) * 59 % 147)); }

# The full-screen saver, exact on the whole screen, then still there after a move of 2 pels.
start_saver() {
  start_program huewhirl.scr /s
  read -r sw sh < <(echo "${screen/x/ }")
  turn full "$sw" "$sh"
  xdotool mousemove_relative 2 2
  sleep 0.5
  kill -0 "$program" 2>/dev/null || fail "a move of 2 pels ended the saver"
}

case $case_name in
  saver-key)
    start_saver
    # Windows may start /s again while one shows: the second ends at once, the first stays.
    timeout $((20 * scale)) "$wine" "$build/huewhirl.scr" /s >/dev/null 2>&1 ||
      fail "a second /s did not end at once with status 0 (status $?)"
    kill -0 "$program" 2>/dev/null || fail "a second /s ended the first"
    focus
    xdotool key a
    ended_with 0
    echo "-- /s exact at $screen; a second /s ended at once; a key ended the first with status 0"
    exit 0
    ;;
  saver-move)
    start_saver
    xdotool mousemove_relative 20 20
    ended_with 0
    echo "-- /s exact at $screen; a move of 20 pels ended it with status 0, one of 2 did not"
    exit 0
    ;;
  refusal)
    # The refusal is a box of its own, no frame window; OK ends the program with 0.
    title=Huewhirl
    start_program huewhirl.exe
    probe window 'Huewhirl - by the Huewhirl team' && fail "a frame opened on an 8-bit screen"
    focus
    xdotool key Return
    ended_with 0
    echo "-- an 8-bit screen: the refusal box, then status 0"
    exit 0
    ;;
  preview)
    # The parent's client is what the child covers: the figure exact at its size.
    title='Preview parent'
    start_program tests/preview_host.exe
    turn preview 320 240
    probe close "$title" || fail "cannot close the preview's parent"
    # The parent gone, the preview goes with it and the program ends as at a close.
    ended_with 1
    echo "-- the preview in a child of a 320x240 window exact; it ended with the window"
    exit 0
    ;;
  saver-two-monitors)
    probe monitors >"$work/monitors"
    [ "$(wc -l <"$work/monitors")" = 3 ] || fail "Wine sees not two monitors: $(cat "$work/monitors")"
    start_program huewhirl.scr /s
    # One window over the virtual screen, the figure drawn for it: exact on the first head...
    turn full 1024 768
    # ...and the second head shows its share of the same picture, pel for pel.
    convert "xwd:$work/Xvfb_screen1" -crop 800x600+0+0 -depth 8 "rgb:$work/head1.rgb" 2>/dev/null ||
      fail "cannot read the second head's pels"
    python3 "$here/match_figure.py" "$work/ref-1024-768" "$work/head1.rgb" 0 0 800 600 \
      >/dev/null 2>"$work/match.err" || fail "the second monitor: $(cat "$work/match.err")"
    focus
    xdotool key a
    ended_with 0
    echo "-- two monitors $(tr '\n' ';' <"$work/monitors"): /s exact on each"
    exit 0
    ;;
  saver-speed)
    title='Huewhirl settings'
    start_program huewhirl.scr /c
    focus
    # The slider has the focus: End takes it to the longest pause, Return is OK.
    xdotool key End Return
    ended_with 0
    "$wine" reg query 'HKCU\Software\Huewhirl\Screen Saver' /v Delay 2>/dev/null | tr -d '\r' |
      grep -q 'REG_DWORD.*0x186a0' || fail "the speed kept is not 100000 us: $("$wine" reg query 'HKCU\Software\Huewhirl\Screen Saver' 2>&1)"
    title='Huewhirl - by the Huewhirl team'
    start_program huewhirl.scr /s
    read -r sw sh < <(echo "${screen/x/ }")
    turn first "$sw" "$sh"
    first=$TURN
    start=$SHOT_START
    sleep 1
    turn second "$sw" "$sh"
    # At most this passed between the two looks (matching a look takes a while itself).
    passed=$(((SHOT_END - start) / 1000000))
    ticks=$(ticks_between "$first" "$TURN")
    # A tick a 100 ms at most, whatever the load (a tick of 20 ms would have made 5 times as many).
    ((ticks >= 1 && ticks <= passed / 100 + 2)) ||
      fail "$ticks ticks in $passed ms: not the 100 ms pause kept"
    echo "-- /c kept 100000 us; /s then turned $ticks ticks in $passed ms"
    exit 0
    ;;
esac

start_program
case $case_name in
  window | dpi-*)
    width=$((640 * dpi / 96))
    height=$((480 * dpi / 96))
    turn first "$width" "$height"
    first=$TURN
    start=$SHOT_START
    sleep 0.5
    turn second "$width" "$height"
    passed=$(((SHOT_END - start) / 1000000))
    # The ring turns 5 entries a tick of 20 ms: in what passed it turned, whatever the pace.
    [ "$TURN" != "$first" ] || fail "the colours stood still for $passed ms (turn $first)"
    echo "-- ${width}x$height at $dpi dpi exact; turn $first, then $TURN after $passed ms"
    ;;
  resize)
    turn before 640 480
    probe resize "$title" 500 300 || fail "cannot resize"
    wait_for 10 "the new size" bash -c "[ \"\$(\"$wine\" \"$build/tests/e2e_probe.exe\" client \"$title\" 2>/dev/null | tr -d '\r' | cut -d' ' -f3-)\" = '500 300' ]"
    turn after 500 300
    echo "-- 640x480, then 500x300: exact"
    ;;
  about)
    focus
    xdotool key alt+space
    sleep 0.5
    # The program's items end the menu: About is the last.
    xdotool key Up Return
    wait_for 10 "the About box" probe window "Winter 2026"
    xdotool key Return
    wait_for 10 "the About box gone" bash -c "! \"$wine\" \"$build/tests/e2e_probe.exe\" window 'Winter 2026' 2>/dev/null"
    probe window "$title" || fail "the window went with the box"
    echo "-- Alt+Space, About: the box opened and closed"
    ;;
  close)
    focus
    xdotool key alt+F4
    ended_with 1
    echo "-- Alt+F4: ended with status 1"
    exit 0
    ;;
  *) fail "no case $case_name" ;;
esac
