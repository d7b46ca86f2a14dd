#!/usr/bin/env bash
# The display hack in a real X server, as a screen saver daemon runs it and as a person tries it:
# in a window that the test makes, in the root window, in a window of its own; how it ends; what
# it refuses. Checked by what the screen shows.
#
#   HUEWHIRL_SAVER=... HUEWHIRL_SNAPSHOT=... E2E_FOREIGN_WINDOW=... saver_e2e.sh CASE
#
# CASE is one of: window-id window-gone lost-display startup-lost startup-cut depth16 no-shm signals
# reset xsecurelock root root-daemon-window conventions own-window bad-arguments daemon fps delay streams-closed
# presenter-fails.
# Files go to ./saver-CASE/.
set -uo pipefail
# shellcheck source=session.sh
source "$(dirname "$0")/session.sh"

: "${HUEWHIRL_SAVER:?the display hack to test}" "${HUEWHIRL_SNAPSHOT:?the snapshot tool}"
: "${E2E_FOREIGN_WINDOW:?the test window maker}"
CASE=${1:?a case name}
prepare_work "saver-$CASE"
# Smaller than the program's cases: each figure check renders the whole screen's figure.
SAVER_SCREEN=1024x768x24

# start_saver [VAR=value...] [--] ARGS...: the hack, its output kept apart, its debug line (which
# presenter) on stdout.
start_saver() {
  local vars=(G_MESSAGES_DEBUG=Huewhirl ${E2E_PRESENTER:+HUEWHIRL_PRESENTER=$E2E_PRESENTER})
  while (($#)) && [[ $1 == *=* ]]; do vars+=("$1"); shift; done
  env "${vars[@]}" "$HUEWHIRL_SAVER" "$@" >"$WORK/program.out" 2>"$WORK/program.err" &
  APP_PID=$!
  STARTED+=("$APP_PID")
  say "started huewhirl-saver ${vars[*]} $* as pid $APP_PID"
}

# foreign_do COMMAND: has the test's window carry out COMMAND and waits for its answer.
foreign_do() {
  local answer expected
  case $1 in size*) expected=sized ;; destroy) expected=destroyed ;; esac
  echo "$1" >&"${FOREIGN_IO[1]}"
  read -r -t $((20 * DEADLINE_SCALE)) answer <&"${FOREIGN_IO[0]}" && [ "$answer" = "$expected" ] ||
    fail "the test's window did not answer '$1' with '$expected': '${answer:-nothing}'"
}

# Every window on the display, one id a line, sorted.
all_windows() { xwininfo -root -tree | grep -o '^ *0x[0-9a-f]*' | tr -d ' ' | sort; }

# no_window_of_its_own BEFORE: the windows now are those listed in BEFORE.
no_window_of_its_own() {
  local now
  now=$(all_windows)
  [ "$now" = "$1" ] || fail "the hack made windows of its own: $(comm -13 <(echo "$1") <(echo "$now") | tr '\n' ' ')"
}

# ends_within MS COMMAND...: COMMAND makes the hack end; it must be gone within MS milliseconds
# (stretched with the deadlines), with nothing on stdout or stderr. Sets STATUS and ELAPSED_MS.
# Sent a signal (COMMAND is kill -SIGNAL), it ends by that signal, as a daemon expects of its
# hacks (the shell's 128 + its number); otherwise with status 1, as the program ends.
ends_within() {
  local limit=$(($1 * DEADLINE_SCALE)) t0 now expected=1
  shift
  [ "$1" = kill ] && expected=$((128 + $(kill -l "${2#-}")))
  t0=${EPOCHREALTIME/./}
  "$@"
  # Looked at every few milliseconds; after ten seconds it is not going to end.
  while alive "$APP_PID"; do
    now=${EPOCHREALTIME/./}
    (((now - t0) / 1000 < 10000 * DEADLINE_SCALE)) ||
      fail "the hack did not end after $* (still running after $(((now - t0) / 1000)) ms)"
    sleep 0.002
  done
  ELAPSED_MS=$(((${EPOCHREALTIME/./} - t0) / 1000))
  STATUS=0
  wait "$APP_PID" || STATUS=$?
  say "the hack ended with status $STATUS, $ELAPSED_MS ms after: $*"
  ((ELAPSED_MS <= limit)) || fail "the hack took $ELAPSED_MS ms to end after $*, more than $limit ms"
  [ "$STATUS" -eq "$expected" ] || fail "the hack ended with status $STATUS after $*, not $expected"
  local said
  said=$(cat "$WORK/program.out" "$WORK/program.err" | grep -v 'Huewhirl-DEBUG: ')
  [ -z "$said" ] || fail "the hack wrote output beyond the debug line asked for: $said"
}

# --window-id into the test's window: the exact figure at the window's size, again after each
# resize; when the window is destroyed the hack ends at once, silently, having made no window of
# its own.
case_window_id() {
  start_x_alone "$SAVER_SCREEN"
  open_foreign 500x360
  local before
  before=$(all_windows)
  start_saver --window-id "$FOREIGN"
  WIN=$FOREIGN
  expect_figure first 500x360
  expect_presenter
  expect_turning later
  local size
  for size in 333x517 801x403; do
    foreign_do "size $size"
    expect_figure "resized-$size" "$size"
  done
  no_window_of_its_own "$before"
  ends_within 100 foreign_do destroy
}

# Through an X protocol tracer: once the hack has heard that its window was destroyed (the first
# reply after the DestroyNotify event; requests already on their way before it are no fault), no
# request of its names that window again.
case_window_gone() {
  need xtrace
  start_x_alone "$SAVER_SCREEN"
  open_foreign 300x200
  # Display numbers of the cases' servers differ, and so do these.
  local fake=$((${DISPLAY#:} + 500))
  xtrace -n -d "$DISPLAY" -D ":$fake" -o "$WORK/trace.log" -- \
    env OUT="$WORK/program.out" ERR="$WORK/program.err" STATUS="$WORK/program.status" \
    bash -c '"$@" >"$OUT" 2>"$ERR"; echo $? >"$STATUS"' hack \
    "$HUEWHIRL_SAVER" --window-id "$FOREIGN" >"$WORK/xtrace.out" 2>&1 &
  APP_PID=$!
  STARTED+=("$APP_PID")
  say "huewhirl-saver --window-id $FOREIGN through xtrace on :$fake (pid $APP_PID)"
  WIN=$FOREIGN
  expect_figure traced 300x200
  foreign_do destroy
  wait_exit 10
  # xtrace's own status need not be the hack's, and it may end first.
  wait_for 10 "the hack's status" test -s "$WORK/program.status"
  STATUS=$(cat "$WORK/program.status" 2>/dev/null)
  [ "$STATUS" = 1 ] || fail "the hack (through xtrace) ended with status ${STATUS:-unknown}, not 1"
  [ ! -s "$WORK/program.out" ] && [ ! -s "$WORK/program.err" ] ||
    fail "the hack wrote output: $(cat "$WORK/program.out" "$WORK/program.err")"
  python3 - "$WORK/trace.log" "$FOREIGN" <<'PY' || fail "the hack used its window after it was gone (trace: $WORK/trace.log)"
import sys
lines = open(sys.argv[1], errors="replace").read().splitlines()
window = "0x%08x" % int(sys.argv[2], 16)
gone = next((i for i, l in enumerate(lines) if "Event DestroyNotify" in l and f"window={window}" in l), None)
if gone is None:
    sys.exit("no DestroyNotify for the window in the trace")
puts = sum(1 for l in lines[:gone] if ":<:" in l and "PutImage" in l and f"drawable={window}" in l)
heard = next((i for i in range(gone + 1, len(lines)) if ":>:" in lines[i] and "Reply to" in lines[i]), None)
if puts == 0 or heard is None:
    sys.exit(f"the trace shows {puts} pictures put before the window went and no reply after")
late = [l for l in lines[heard + 1:] if ":<:" in l and window in l]
print(f"{puts} pictures before the window went; after it: {len(late)} requests naming it")
for l in late[:5]:
    print("  ", l[:160])
sys.exit(1 if late else 0)
PY
}

# A screen of 16-bit colour: the root window cannot take the figure's colours, and the hack says so
# at once instead of staying dark.
case_depth16() {
  start_x_alone 1024x768x16
  refused "$HUEWHIRL_SAVER" --root
  grep -q 'true-colour' "$WORK/refused.err" || fail "the refusal does not name the visual"
  refused "$HUEWHIRL_SAVER" --window
}

# A server without the shared-memory extension: refused at once, naming it, for the root window and
# for a window of its own alike.
case_no_shm() {
  XVFB_OPTIONS="-extension MIT-SHM" start_x_alone "$SAVER_SCREEN"
  refused "$HUEWHIRL_SAVER" --root
  grep -q 'MIT-SHM' "$WORK/refused.err" || fail "the refusal does not name MIT-SHM"
  refused "$HUEWHIRL_SAVER" -window
}

# The X server goes away under it: within a second, one line on stderr and the lost display's
# status, 3; ten times over.
lost_display_try() {
  start_x_alone "$SAVER_SCREEN"
  open_foreign 640x480
  start_saver --window-id "$FOREIGN"
  WIN=$FOREIGN
  expect_figure "before-loss-$1" 640x480
  expect_presenter
  lose_display huewhirl-saver
}
case_lost_display() { tries 10 lost_display_try; }

# The X server killed in the hack's start-up in the root window, at random (session.sh,
# lose_display_in_startup).
startup_lost_try() {
  start_x_alone "$SAVER_SCREEN"
  start_saver -root
  lose_display_in_startup huewhirl-saver 2 "huewhirl-saver: cannot open the display DISPLAY=\"$DISPLAY\""
}
case_startup_lost() { tries 10 startup_lost_try; }

# The server hangs up on the hack at chosen moments of its start-up in the root window (session.sh,
# cut_connection_at): inside XOpenDisplay's own requests, while the presenter is made, around the
# first frames.
case_startup_cut() {
  start_x_alone "$SAVER_SCREEN"
  SERVER_DISPLAY=$DISPLAY
  local requests
  for requests in 0 3 12 30 60; do
    cut_connection_at huewhirl-saver "$requests"
    start_saver -root
    cut_ended huewhirl-saver
  done
}

# SIGTERM, SIGINT and SIGHUP each end it at once and silently; the id given in decimal.
case_signals() {
  start_x_alone "$SAVER_SCREEN"
  open_foreign 320x240
  WIN=$FOREIGN
  local signal
  for signal in TERM INT HUP; do
    start_saver --window-id "$((FOREIGN))"
    expect_figure "before-$signal" 320x240
    ends_within 100 kill -"$signal" "$APP_PID"
  done
}

# xsecurelock's reset (SIGUSR1, sent when its prompt over the saver closes): the hack draws the
# figure afresh and runs on, saying nothing; SIGTERM still ends it by the signal.
case_reset() {
  start_x_alone "$SAVER_SCREEN"
  open_foreign 320x240
  WIN=$FOREIGN
  start_saver --window-id "$((FOREIGN))"
  expect_figure before-reset 320x240
  local round
  for round in 1 2; do
    kill -USR1 "$APP_PID"
    sleep 0.5
    alive "$APP_PID" || fail "SIGUSR1 ($round) $(program_state)"
    expect_figure "after-reset-$round" 320x240
  done
  expect_turning after-reset-turning
  [ ! -s "$WORK/program.err" ] || fail "it said: $(cat "$WORK/program.err")"
  ends_within 100 kill -TERM "$APP_PID"
}

# Under a real xsecurelock (XSECURELOCK_SAVER the hack, resetting it when its prompt closes), a
# stand-in for its prompt that fails until the test lets the user in: a failed prompt's closing
# sends the hack SIGUSR1, and the same hack shows the figure after it; the next prompt unlocks,
# and the hack goes with xsecurelock.
case_xsecurelock() {
  need xsecurelock strace
  start_x_alone "$SAVER_SCREEN"
  # xsecurelock takes only a prompt whose name starts with auth_.
  printf '%s\n' '#!/bin/sh' "count='$WORK/prompts'" \
    'n=$(($(cat "$count" 2>/dev/null || echo 0) + 1))' 'echo "$n" >"$count"' 'sleep 0.3' \
    "[ -e '$WORK/let-in' ]" >"$WORK/auth_standin"
  chmod +x "$WORK/auth_standin"
  XSECURELOCK_SAVER="$HUEWHIRL_SAVER" XSECURELOCK_SAVER_RESET_ON_AUTH_CLOSE=1 \
    XSECURELOCK_AUTH="$WORK/auth_standin" xsecurelock >"$WORK/xsecurelock.log" 2>&1 &
  local locker=$! hack=
  STARTED+=("$locker")
  find_locked_hack() { hack=$(descendants_named "$locker" huewhirl-saver | head -n 1); [ -n "$hack" ]; }
  wait_for 20 "xsecurelock to start the hack" find_locked_hack ||
    fail "xsecurelock started no hack (see $WORK/xsecurelock.log)"
  APP_PID=$hack
  WIN=root
  expect_figure locked "${SAVER_SCREEN%x*}"
  timeout $((30 * DEADLINE_SCALE)) strace -qq -e trace=none -e signal=SIGUSR1 -p "$hack" \
    -o "$WORK/hack.strace" 2>/dev/null &
  local tracer=$!
  STARTED+=("$tracer")
  traced() { grep -q . "/proc/$hack/status" && grep -q "TracerPid:[[:space:]]*[1-9]" "/proc/$hack/status"; }
  wait_for 10 "strace to attach to the hack" traced || fail "cannot trace the hack"
  # xsecurelock does not reset its saver after every failed prompt (on two loaded cores about one
  # in twenty closed with no SIGUSR1 sent at all), so the user tries again, as a person would.
  heard() { grep -q SIGUSR1 "$WORK/hack.strace"; }
  local try
  for try in 1 2 3; do
    xdotool key space
    wait_for 5 "prompt $try to close and the hack to hear SIGUSR1" heard && break
    say "prompt $try: $(cat "$WORK/prompts" 2>/dev/null || echo no) prompts run, no SIGUSR1 sent; again"
  done
  heard || fail "no SIGUSR1 reached the hack after $try prompts (see $WORK/xsecurelock.log)"
  kill "$tracer" 2>/dev/null
  sleep 0.5
  alive "$hack" || fail "the hack did not live through xsecurelock's reset"
  expect_figure after-reset "${SAVER_SCREEN%x*}"
  say "xsecurelock's reset: the same hack (pid $hack) shows the figure"
  touch "$WORK/let-in"
  xdotool key space
  unlocked() { ! alive "$locker"; }
  wait_for 10 "xsecurelock to unlock" unlocked || fail "the prompt letting the user in did not unlock"
  hack_gone() { ! alive "$hack"; }
  wait_for 5 "the hack to end with xsecurelock" hack_gone || fail "the hack outlived xsecurelock"
  say "the prompt letting the user in unlocked; the hack ended with xsecurelock"
}

# --root without a daemon, with two dashes and with one: the root window, the whole screen.
case_root() {
  start_x_alone "$SAVER_SCREEN"
  local before option
  before=$(all_windows)
  for option in --root -root; do
    start_saver "$option"
    WIN=root
    expect_figure "root$option" "${SAVER_SCREEN%x*}"
    expect_turning "root$option-later"
    no_window_of_its_own "$before"
    ends_within 100 kill -TERM "$APP_PID"
  done
}

# The command lines a daemon and its settings dialog give: the preview adds --window-id to the
# configured --root line and sets XSCREENSAVER_WINDOW to the same window; -display names the
# server instead of DISPLAY; the options take one dash, with the settings' -fps and -delay.
case_conventions() {
  start_x_alone "$SAVER_SCREEN"
  open_foreign 400x300
  WIN=$FOREIGN
  local before
  before=$(all_windows)
  start_saver XSCREENSAVER_WINDOW="$FOREIGN" --root --window-id "$FOREIGN"
  expect_figure preview 400x300
  no_window_of_its_own "$before"
  ends_within 100 kill -TERM "$APP_PID"
  start_saver DISPLAY= -display "$DISPLAY" -window-id "$FOREIGN" -fps -delay 10000
  # -fps took: the frame rate over the figure, from the first second on; the ring turns under it,
  # at -delay's pace.
  whole_client "$FOREIGN"
  expect_rate_box display-option
  TURNING_MATCH=overlay TURNING_TICK_MS=10 expect_turning display-option-later
  no_window_of_its_own "$before"
  ends_within 100 kill -TERM "$APP_PID"
}

# --root under a daemon: the window named in XSCREENSAVER_WINDOW, not the root.
case_root_daemon_window() {
  start_x_alone "$SAVER_SCREEN"
  open_foreign 400x300
  local before
  before=$(all_windows)
  start_saver XSCREENSAVER_WINDOW="$FOREIGN" --root
  WIN=$FOREIGN
  expect_figure daemon-window 400x300
  # The root around it stays as the server left it.
  shoot root-around root || fail "cannot take a screenshot of the root window"
  local corner
  corner=$(convert "$SHOT" -crop 1x1+1000+700 -depth 8 txt:- | tail -n 1)
  say "the root beyond the test's window: $corner"
  ring_colours
  python3 - "$WORK/ring.rgb" "$WORK/root-around.rgb" "$SHOT_W" <<'PY' || fail "the hack drew on the root window too"
import sys
ring = open(sys.argv[1], "rb").read()
colours = {ring[i:i + 3] for i in range(0, len(ring), 3)}
image, width = open(sys.argv[2], "rb").read(), int(sys.argv[3])
outside = [image[(y * width + x) * 3:(y * width + x) * 3 + 3] for y in range(300, 768, 37) for x in range(400, 1024, 41)]
sys.exit(1 if sum(p in colours for p in outside) > len(outside) // 2 else 0)
PY
  no_window_of_its_own "$before"
  ends_within 100 kill -TERM "$APP_PID"
}

find_own_window() {
  alive "$APP_PID" || return 2
  WIN=$(xdotool search --onlyvisible --name '^huewhirl-saver$' 2>/dev/null | head -n 1)
  [ -n "$WIN" ]
}

# --window, and no option: a plain window of its own with the figure; the window manager's close
# ends it.
case_own_window() {
  start_x "$SAVER_SCREEN"
  local args
  for args in --window ''; do
    # shellcheck disable=SC2086  # no option at all for the empty one
    start_saver $args
    wait_for 30 "the hack's own window" find_own_window || fail "no window named huewhirl-saver (${args:-no option})"
    expect_figure "own${args:+-window}"
    shoot_screen "own${args:+-window}-screen"
    xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowfocus --sync "$WIN"
    ends_within 2000 xdotool key alt+F4
  done
}

# Started with its standard streams closed: it runs, /dev/null in their place.
case_streams_closed() {
  start_x_alone "$SAVER_SCREEN"
  start_closed "$HUEWHIRL_SAVER" --window
  wait_for 30 "the hack's own window" find_own_window || fail "no window named huewhirl-saver"
  expect_null_streams
}

# --fps and -fps: the frame rate in the bottom-left corner, white text on black, the rest of the
# window the exact figure, turning; again after a resize, at the new size.
case_fps() {
  start_x_alone "$SAVER_SCREEN"
  open_foreign 400x300
  local option
  for option in --fps -fps; do
    start_saver --window-id "$FOREIGN" "$option"
    whole_client "$FOREIGN"
    expect_rate_box "fps$option"
    # Drawn anew every second, over every picture: later looks show it over a turning ring.
    sleep 1.2
    TURNING_MATCH=overlay expect_turning "fps$option-later"
    ends_within 100 kill -TERM "$APP_PID"
  done
  start_saver --window-id "$FOREIGN" --fps
  foreign_do "size 640x480"
  whole_client "$FOREIGN"
  expect_rate_box fps-resized
  ends_within 100 kill -TERM "$APP_PID"
}

# -delay USEC is the tick: by default (20000) the ring turns about 50 steps a second, at -delay 40000
# half as often, at --delay 10000 twice as often.
case_delay() {
  start_x_alone "$SAVER_SCREEN"
  open_foreign 320x240
  WIN=$FOREIGN
  local args low high
  while read -r low high args; do
    # shellcheck disable=SC2086  # a list of arguments
    start_saver --window-id "$FOREIGN" $args
    expect_figure "delay${args// /}" 320x240
    rate_within "rate${args// /}" "$low" "$high"
    ends_within 100 kill -TERM "$APP_PID"
  done <<'LIST'
38 52
19 26 -delay 40000
19 26 --delay 40000
75 104 --delay 10000
LIST
}

# bad ARGS...: one line on stderr, nothing on stdout, status 2, no window.
refused() {
  local status=0 lines before
  before=$(all_windows)
  timeout $((30 * DEADLINE_SCALE)) "$@" >"$WORK/refused.out" 2>"$WORK/refused.err" || status=$?
  say "$(printf '%q ' "$@"): status $status, stderr: $(cat -v "$WORK/refused.err")"
  [ "$status" -eq 2 ] || fail "$* ended with status $status, not 2"
  lines=$(wc -l <"$WORK/refused.err")
  [ "$lines" -eq 1 ] || fail "$* printed $lines lines on stderr, not 1"
  ! LC_ALL=C grep -q '[[:cntrl:]]' "$WORK/refused.err" ||
    fail "$(printf '%q ' "$@")wrote a control character on stderr: $(cat -v "$WORK/refused.err")"
  [ ! -s "$WORK/refused.out" ] || fail "$* printed on stdout: $(cat "$WORK/refused.out")"
  grep -q '^huewhirl-saver: ' "$WORK/refused.err" || fail "$*: the line does not name the program"
  [ "$(all_windows)" = "$before" ] || fail "$* left a window"
}

# What only a server can tell (the parser's own refusals are the unit tests' table).
case_bad_arguments() {
  start_x_alone "$SAVER_SCREEN"
  open_foreign 64x64 input-only
  refused "$HUEWHIRL_SAVER" --window-id "$FOREIGN"
  grep -q 'input-only' "$WORK/refused.err" || fail "the refusal does not say the window is input-only"
  open_foreign 64x64
  local args
  while IFS= read -r args; do
    # shellcheck disable=SC2086  # each line is a list of arguments
    refused "$HUEWHIRL_SAVER" $args
  done <<'LIST'
--window-id 0x1fffff0
--window-id 0x7ffffff0
-root -window-id 0x1fffff0
--display :9999 --root
LIST
  # One of the parser's refusals, for the status and the one line that the program makes of it.
  refused "$HUEWHIRL_SAVER" --root --delay 999
  grep -q 'not a delay: "999"' "$WORK/refused.err" || fail "the refusal does not name the delay"
  # What the user gave is quoted: a newline or a terminal's escape in it leaves the line one line.
  refused "$HUEWHIRL_SAVER" --window-id $'0x5\n\e[2J'
  grep -q -F 'not a window id: "0x5\n\x1B[2J"' "$WORK/refused.err" ||
    fail "the refusal does not quote the id: $(cat -v "$WORK/refused.err")"
  refused "$HUEWHIRL_SAVER" $'--bo\ngus\e]0;title\a'
  refused env XSCREENSAVER_WINDOW=$'0x5\n\e[2J' "$HUEWHIRL_SAVER" --root
  grep -q -F 'XSCREENSAVER_WINDOW is not a window id: "0x5\n\x1B[2J"' "$WORK/refused.err" ||
    fail "the refusal does not quote XSCREENSAVER_WINDOW: $(cat -v "$WORK/refused.err")"
  refused env XSCREENSAVER_WINDOW=0x1fffff0 "$HUEWHIRL_SAVER" --root
  grep -q 'XSCREENSAVER_WINDOW' "$WORK/refused.err" || fail "the refusal does not name XSCREENSAVER_WINDOW"
  refused env DISPLAY= "$HUEWHIRL_SAVER" --root
  refused env -u DISPLAY "$HUEWHIRL_SAVER" --window-id "$FOREIGN"
  refused env DISPLAY=:9999 "$HUEWHIRL_SAVER" --root
  refused env -u DISPLAY WAYLAND_DISPLAY=wayland-9 "$HUEWHIRL_SAVER" --window
  grep -q 'X11' "$WORK/refused.err" || fail "under Wayland alone it does not say it needs X11: $(cat "$WORK/refused.err")"
  # --help is no refusal.
  local status=0
  "$HUEWHIRL_SAVER" --help >"$WORK/help.out" 2>"$WORK/help.err" || status=$?
  [ "$status" -eq 0 ] || fail "--help ended with status $status"
  [ ! -s "$WORK/help.err" ] || fail "--help wrote on stderr: $(cat "$WORK/help.err")"
  grep -q -- '--window-id' "$WORK/help.out" || fail "--help does not show the usage"
  say "--help: $(head -n 1 "$WORK/help.out")"
  status=0
  "$HUEWHIRL_SAVER" --version >"$WORK/version.out" 2>"$WORK/version.err" || status=$?
  [ "$status" -eq 0 ] || fail "--version ended with status $status"
  [ ! -s "$WORK/version.err" ] || fail "--version wrote on stderr: $(cat "$WORK/version.err")"
  grep -q -x 'huewhirl-saver [0-9][0-9.]*' "$WORK/version.out" ||
    fail "--version does not print the name and version: $(cat "$WORK/version.out")"
}

# The real daemon, as its users have it: configured to run only huewhirl-saver --root, it shows the
# figure across the screen with the colours moving once activated, and ends the hack soon after
# it is deactivated.
case_daemon() {
  need_daemon "$HUEWHIRL_SAVER"
  start_x_alone "$SAVER_SCREEN"
  daemon_runs "$HACK --root" "${SAVER_SCREEN%x*}"
}

# The README's way of adding it to a list of hacks: its list, with the hack where the README names
# huewhirl-saver, and Huewhirl, the list's second, selected.
case_daemon_list() {
  need_daemon "$HUEWHIRL_SAVER"
  local list
  list=$(awk '/^<!-- the daemon.s list, Huewhirl added -->$/ { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$E2E_HERE/../../README.md")
  grep -q 'huewhirl-saver --root' <<<"$list" || fail "no list with Huewhirl added in the README: '$list'"
  start_x_alone "$SAVER_SCREEN"
  DAEMON_SELECTED=1 daemon_runs "$HACK --root" "${SAVER_SCREEN%x*}" "mode: one
selected: 1
${list//huewhirl-saver --root/$HACK --root}"
}

# GL asked for and made to fail at its second picture: shared memory takes over in the test's
# window, fitted to it, and the figure turns on; one line on stderr says GL failed.
case_presenter_fails() {
  start_x_alone "$SAVER_SCREEN"
  open_foreign 400x300
  start_saver HUEWHIRL_PRESENTER=gl HUEWHIRL_PRESENTER_FAULT=gl:2 --window-id "$FOREIGN"
  WIN=$FOREIGN
  expect_figure first 400x300
  expect_turning later
  local lines said
  lines=$(grep -a -o 'presenter: .*' "$WORK/program.out")
  say "the presenters: $(tr '\n' '|' <<<"$lines")"
  [[ $lines == "presenter: gl (HUEWHIRL_PRESENTER=gl: the GL renderer is "*")
presenter: shm (HUEWHIRL_PRESENTER=gl: gl failed: made to fail (HUEWHIRL_PRESENTER_FAULT))" ]] ||
    fail "shared memory did not take over from GL: $lines"
  said=$(cat "$WORK/program.err")
  [ "$said" = "huewhirl-saver: GL presenting failed: made to fail (HUEWHIRL_PRESENTER_FAULT); presenting through shared memory from now on" ] ||
    fail "stderr is not the one line saying that GL failed: $said"
  kill -TERM "$APP_PID"
  wait_exit 15
  [ "$STATUS" -eq 143 ] || fail "SIGTERM ended the hack with status $STATUS, not by the signal (143)"
}

# An error in an expansion ends a case's function early, with status 0: only a case that ran to
# its end passes.
finished=
{
case $CASE in
  daemon) case_daemon ;;
  daemon-list) case_daemon_list ;;
  window-id) case_window_id ;;
  window-gone) case_window_gone ;;
  lost-display) case_lost_display ;;
  startup-lost) case_startup_lost ;;
  startup-cut) case_startup_cut ;;
  depth16) case_depth16 ;;
  no-shm) case_no_shm ;;
  signals) case_signals ;;
  reset) case_reset ;;
  xsecurelock) case_xsecurelock ;;
  root) case_root ;;
  root-daemon-window) case_root_daemon_window ;;
  conventions) case_conventions ;;
  own-window) case_own_window ;;
  fps) case_fps ;;
  delay) case_delay ;;
  streams-closed) case_streams_closed ;;
  bad-arguments) case_bad_arguments ;;
  presenter-fails) case_presenter_fails ;;
  *) fail "no case named $CASE" ;;
esac
finished=1
}
[ -n "$finished" ] || fail "the case ended early (see the error above)"
say "passed: saver $CASE"
