#!/usr/bin/env bash
# The display hack on Wayland's layers: under headless sway (sway_session.sh), two outputs of
# different sizes, one at 1.5, each shot with grim at its device size.
#
#   overlay     the exact figure on each output, turning (GDK_BACKEND=x11 set, as some keep it);
#               an output created meanwhile gets it too; a virtual keyboard's key ends it all
#               within 0.5 s, status 0, no process left
#   unplug      a sway nested in another, its outputs windows of the outer one: an output plugged
#               in and then unplugged (the one whose overlay had the keyboard), then another one:
#               each one's process ends, the rest turn on without a word, and a key still ends it
#               all, status 0
#   panel       a panel reserving the top 40 logical pels (an exclusive zone): the overlay covers
#               the whole output, the panel too, with the exact figure
#   output      --output HEADLESS-2 of three: one process, on HEADLESS-2; that process stopped
#               (deaf to SIGTERM), SIGTERM still ends it all within 3.5 s; an output that is not
#               there: one line, status 2; HUEWHIRL_PRESENTER of a value it does not know: one line
#               for three outputs, the value quoted; GL failing to start on each of the three: one
#               line
#   restart     an output's process killed (the OOM killer) is started again, three times, the
#               other output's process kept; the fourth death in a minute gives that output up
#               with one line, the other turning on; --background and --overlay
#   signals     SIGTERM ends it by the signal, no process left; the parent killed with SIGKILL
#               leaves no output's process after 1 s
#   lost-at-start  sway killed at a random moment 0-300 ms into the saver's start-up, a dozen
#               times: one line each time, status 3 (or 2 where it was gone before the connection)
#   swayidle    a real swayidle timeout starts it; a key ends it
#   compositor-lost  sway killed under --overlay: one line in all (the parent's), status 3, no
#               output's process left; several times, since who sees the loss first varies
#   background  exact on both outputs; an output covered by a full-screen window gets no request
#               from its process for 2 s, which wakes at most twice a second, while the other's
#               keeps presenting; the window moved to a workspace no output shows wakes no more
#               than that, and the wallpaper it uncovered shows the figure and turns
#   no-layers   weston (no layer shell): one line, status 2; no Wayland at all, a socket path too
#               long, no XDG_RUNTIME_DIR: one line (none of libwayland's own), status 2
#   phoc        headless phoc (Phosh's compositor), with shared memory and with GL: --overlay and
#               --background ended by SIGTERM, and an output's process killed, leave phoc
#               running and answering; the killed one is started again
#   kwin        kwin_wayland's virtual backend at 1.5 (the scale from fractional-scale): a real
#               swayidle timeout starts it (through kwin's idle protocol, as on KDE Plasma); the
#               exact figure at its device size, turning; SIGTERM ends it by the signal. (kwin
#               offers no virtual keyboard to clients: no key here.)
#
# (Headless sway has no pointer: pointer moves and buttons are the driver's unit test.)
#
#   HUEWHIRL_SAVER=... HUEWHIRL=... HUEWHIRL_SNAPSHOT=... layer_e2e.sh CASE
set -uo pipefail
# shellcheck source=session.sh
source "$(dirname "$0")/session.sh"
# shellcheck source=sway_session.sh
source "$(dirname "$0")/sway_session.sh"
# shellcheck source=kwin_session.sh
source "$(dirname "$0")/kwin_session.sh"
# shellcheck source=phoc_session.sh
source "$(dirname "$0")/phoc_session.sh"

: "${HUEWHIRL_SAVER:?the display hack to test}" "${HUEWHIRL_SNAPSHOT:?the snapshot tool}"
CASE=${1:?a case}
prepare_work "layer-$CASE"
unset DISPLAY

# The outputs, in device pels at their scales: HEADLESS-1 at 1.5 (700x600 logical, whole, so
# that grim need not resample), HEADLESS-2 at 1; HEADLESS-3, created while a case runs, at 1.
OUT1=1050x900 SCALE1=1.5
OUT2=640x480 SCALE2=1
OUT3=320x240 SCALE3=1

# Sway with HEADLESS-1 and HEADLESS-2 (the second made once it runs, as a plugged-in output is).
start_layer_sway() {
  need wtype convert identify python3
  start_sway "$OUT1" "$SCALE1" "output HEADLESS-2 mode $OUT2 position 700 0 scale $SCALE2" \
    "output HEADLESS-3 mode $OUT3 position 1340 0 scale $SCALE3"
  add_output 2
}

# add_output COUNT: sway makes one more output; waits until it has COUNT.
outputs_are() { (($(swaymsg -s "$SWAYSOCK" -t get_outputs -r | grep -c '"name"') == $1)); }
add_output() {
  sway_msg create_output || fail "swaymsg create_output failed"
  wait_for 10 "sway's output $1" outputs_are "$1" || fail "sway has no output $1"
}

start_saver() {
  env --default-signal=INT "$HUEWHIRL_SAVER" "$@" >"$WORK/program.out" 2>"$WORK/program.err" &
  APP_PID=$!
  STARTED+=("$APP_PID")
  say "started huewhirl-saver $* as pid $APP_PID"
}

# The output processes of the parent, one pid a line.
children() { pgrep -P "$APP_PID" 2>/dev/null || true; }
child_for() { pgrep -P "$APP_PID" -f -- "--output $1( |\$)" 2>/dev/null || true; }

# shoot_on OUTPUT NAME: OUTPUT's pels at its device size (grim at its scale, which then does not
# resample) into NAME.png and .rgb.
declare -A SCALE_OF=([HEADLESS-1]=$SCALE1 [HEADLESS-2]=$SCALE2 [HEADLESS-3]=$SCALE3)
shoot_on() {
  SHOT="$WORK/$2.png"
  capture timeout $((20 * DEADLINE_SCALE)) grim -o "$1" -s "${SCALE_OF[$1]:-1}" "$SHOT" 2>>"$WORK/grim.log" || return 1
  convert "$SHOT" -alpha off -depth 8 "rgb:$WORK/$2.rgb" 2>>"$WORK/import.log" || return 1
  read -r SHOT_W SHOT_H < <(identify -format '%w %h\n' "$SHOT")
}

# The whole output is the client, at the output's size.
output_figure() {
  alive "$APP_PID" || return 2
  shoot_on "$2" "$1" || return 1
  CLIENT_X=0 CLIENT_Y=0 CLIENT_W=${3%x*} CLIENT_H=${3#*x}
  [ "${SHOT_W}x${SHOT_H}" = "$3" ] || {
    MISMATCH="the output is ${SHOT_W}x${SHOT_H}, not $3"
    return 1
  }
  match "$1"
}

# expect_output NAME OUTPUT WxH: waits for the exact figure on OUTPUT, at WxH.
expect_output() {
  MISMATCH=
  wait_running 30 "the figure on $2" output_figure "$1" "$2" "$3" ||
    fail "$2 does not show the figure at $3: ${MISMATCH:-no screenshot} (last: ${SHOT:-none})"
  say "$2: the figure at $3, rotation $K ($SHOT)"
}

# expect_turning_on OUTPUT WxH: two looks a moment apart show the ring turned forward over the
# whole output.
expect_turning_on() {
  CLIENT_X=0 CLIENT_Y=0 CLIENT_W=${2%x*} CLIENT_H=${2#*x}
  TURNING_SHOOT="shoot_on $1" expect_turning "$1-turning"
}

# new_child OUTPUT OLD: OUTPUT has a process again, not OLD.
new_child() {
  alive "$APP_PID" || return 2
  local pid
  pid=$(child_for "$1")
  [ -n "$pid" ] && [ "$pid" != "$2" ]
}

# none_left PIDS...: every one has ended (a zombie that no one reaped yet has: it runs nothing).
none_left() {
  local pid state
  for pid in "$@"; do
    state=$(ps -o stat= -p "$pid" 2>/dev/null) || continue
    [[ $state == Z* ]] || return 1
  done
  return 0
}

WANT_CHILDREN=
have_children() { alive "$APP_PID" || return 2; (($(children | wc -l) == WANT_CHILDREN)); }
expect_children() {
  WANT_CHILDREN=$1
  wait_running 20 "$1 output processes" have_children ||
    fail "not $1 output processes: $(children | tr '\n' ' ')"
}

case $CASE in
  overlay)
    start_layer_sway
    # As some users keep it for their other programs: the layers are Wayland's all the same.
    export GDK_BACKEND=x11
    start_saver --overlay
    expect_children 2
    expect_output one HEADLESS-1 "$OUT1"
    expect_output two HEADLESS-2 "$OUT2"
    expect_turning_on HEADLESS-1 "$OUT1"
    expect_turning_on HEADLESS-2 "$OUT2"
    # A third output, plugged in while it runs.
    add_output 3
    expect_children 3
    expect_output three HEADLESS-3 "$OUT3"
    pids=$(children)
    # The key comes a second after wtype's keyboard appeared, time for the client to bind it.
    sway_key space || fail "wtype failed (see $WORK/wtype.log)"
    sent=$(now_ms)
    ended() { ! alive "$APP_PID"; }
    wait_for 5 "the saver to end" ended || fail "a key did not end the saver"
    took=$(($(now_ms) - sent))
    STATUS=0
    wait "$APP_PID" || STATUS=$?
    # shellcheck disable=SC2086
    none_left $pids || fail "output processes left after the key: $pids"
    say "a key ended it in $took ms with status $STATUS"
    ((STATUS == 0)) || fail "a key ended the saver with status $STATUS, not 0"
    ((took <= 500 * DEADLINE_SCALE)) || fail "a key ended the saver only after $took ms"
    [ ! -s "$WORK/program.err" ] || fail "it said: $(cat "$WORK/program.err")"
    ;;
  unplug)
    need wtype convert identify python3
    # WL-1 and WL-2 as HEADLESS-2 and -1 are, WL-3 plugged in meanwhile as HEADLESS-3 is.
    start_nested_sway 2 "output WL-1 mode $OUT2 position 0 0 scale $SCALE2" \
      "output WL-2 mode $OUT1 position 640 0 scale $SCALE1" "output WL-3 mode $OUT3 position 1340 0 scale $SCALE3"
    SCALE_OF=([WL-1]=$SCALE2 [WL-2]=$SCALE1 [WL-3]=$SCALE3)
    start_saver --overlay
    expect_children 2
    expect_output two WL-2 "$OUT1"
    add_output 3
    expect_children 3
    expect_output three WL-3 "$OUT3"
    # Its overlay, mapped last, took the keyboard; then one that never had it.
    for output in WL-3 WL-1; do
      gone=$(child_for "$output")
      [ -n "$gone" ] || fail "no process for $output"
      unplug_nested "$output"
      wait_for 10 "$output's process to end" none_left "$gone" || fail "$output unplugged, its process runs on"
      say "$output unplugged: its process ended"
      expect_turning_on WL-2 "$OUT1"
      alive "$APP_PID" || fail "the saver $(program_state) when $output was unplugged"
      [ ! -s "$WORK/program.err" ] || fail "it said: $(cat "$WORK/program.err")"
    done
    expect_children 1
    pids=$(children)
    sway_key space || fail "wtype failed (see $WORK/wtype.log)"
    ended() { ! alive "$APP_PID"; }
    wait_for 5 "the saver to end" ended || fail "after the unplugs a key did not end the saver"
    STATUS=0
    wait "$APP_PID" || STATUS=$?
    # shellcheck disable=SC2086
    none_left $pids || fail "output processes left after the key: $pids"
    ((STATUS == 0)) || fail "a key ended the saver with status $STATUS, not 0"
    [ ! -s "$WORK/program.err" ] || fail "it said: $(cat "$WORK/program.err")"
    say "after two outputs unplugged a key ended it, status 0"
    ;;
  panel)
    need convert identify python3
    /usr/bin/python3 -c 'import gi; gi.require_version("GtkLayerShell", "0.1")' 2>/dev/null ||
      skip "not installed: gir1.2-gtklayershell-0.1 (for a panel)"
    start_sway "$OUT1" "$SCALE1"
    GDK_BACKEND=wayland /usr/bin/python3 "$E2E_HERE/layer_panel.py" 40 >"$WORK/panel.out" 2>"$WORK/panel.err" &
    STARTED+=($!)
    panel_shown() { grep -q shown "$WORK/panel.out"; }
    wait_for 20 "the panel" panel_shown || fail "no panel (see $WORK/panel.err)"
    # The panel is there, reserving its 40 logical pels (60 device pels at 1.5), red.
    shoot_on HEADLESS-1 panel || fail "cannot take a screenshot"
    top=$(convert "$SHOT" -crop 1x1+500+30 -depth 8 txt:- | tail -n 1)
    [[ $top == *"#FF0000"* ]] || fail "no red panel at the top: $top"
    start_saver --overlay
    expect_children 1
    expect_output over-panel HEADLESS-1 "$OUT1"
    kill -TERM "$APP_PID"
    wait_exit 10
    ;;
  output)
    start_layer_sway
    add_output 3
    start_saver --overlay --output HEADLESS-2
    expect_children 1
    [ -n "$(child_for HEADLESS-2)" ] || fail "the one process is not HEADLESS-2's: $(ps -o args= -p "$(children)")"
    expect_output only-two HEADLESS-2 "$OUT2"
    # A process that no longer answers (stopped, so SIGTERM does nothing to it) is killed.
    stuck=$(children)
    kill -STOP "$stuck"
    sent=$(now_ms)
    kill -TERM "$APP_PID"
    wait_exit 10
    took=$(($(now_ms) - sent))
    none_left "$stuck" || fail "the stopped output's process was left"
    say "one output's process stopped: SIGTERM ended it all in $took ms, status $STATUS"
    ((STATUS == 128 + 15)) || fail "SIGTERM ended it with status $STATUS, not by the signal"
    ((took <= 3500 * DEADLINE_SCALE)) || fail "SIGTERM ended it only after $took ms"
    # A presenter's name it does not know, for three outputs: said once, quoted.
    HUEWHIRL_PRESENTER=$'garbage\e[2J' start_saver --background
    expect_children 3
    expect_output garbage-three HEADLESS-3 "$OUT3"
    kill -TERM "$APP_PID"
    wait_exit 10
    line=$(cat "$WORK/program.err")
    say "HUEWHIRL_PRESENTER not known, three outputs: $line"
    [ "$line" = 'huewhirl-saver: HUEWHIRL_PRESENTER="garbage\x1B[2J" is none of auto, gl, shm: choosing automatically' ] ||
      fail "not the one line for HUEWHIRL_PRESENTER: $line"
    # GL failing to start on each of the three outputs (as where EGL is missing): one line.
    HUEWHIRL_PRESENTER=gl HUEWHIRL_PRESENTER_FAULT=gl:start start_saver --background
    expect_children 3
    expect_output gl-failed-three HEADLESS-3 "$OUT3"
    expect_output gl-failed-two HEADLESS-2 "$OUT2"
    kill -TERM "$APP_PID"
    wait_exit 10
    line=$(cat "$WORK/program.err")
    say "GL failing on three outputs: $line"
    [[ $line == 'huewhirl-saver: cannot present with GL: '* ]] && (($(wc -l <"$WORK/program.err") == 1)) ||
      fail "not one line for GL failing on three outputs: $line"
    start_saver --background --output HEADLESS-9
    wait_exit 10
    line=$(cat "$WORK/program.err")
    ((STATUS == 2)) && [[ $line == 'huewhirl-saver: no output "HEADLESS-9" on the Wayland display'* ]] &&
      (($(wc -l <"$WORK/program.err") == 1)) || fail "--output of no output: status $STATUS, $line"
    ;;
  restart)
    start_layer_sway
    for layer in --background --overlay; do
      start_saver "$layer"
      expect_children 2
      kept=$(child_for HEADLESS-2)
      first=
      for try in 1 2 3; do
        victim=$(child_for HEADLESS-1)
        # As the OOM killer does.
        kill -KILL "$victim"
        [ -n "$first" ] || first=$(now_ms)
        wait_for 10 "HEADLESS-1's process to start again" new_child HEADLESS-1 "$victim" ||
          fail "$layer: HEADLESS-1's process killed ($try), none started again"
        ((try == 1)) && expect_output "$layer-again" HEADLESS-1 "$OUT1"
      done
      [ "$(child_for HEADLESS-2)" = "$kept" ] || fail "$layer: the other output's process did not stay"
      [ ! -s "$WORK/program.err" ] || fail "$layer: it said: $(cat "$WORK/program.err")"
      say "$layer: HEADLESS-1's process killed three times, started again each time; HEADLESS-2's kept"
      kill -KILL "$(child_for HEADLESS-1)"
      took=$(($(now_ms) - first))
      if ((took >= 50000)); then
        # The first start again may be out of the minute by now: no verdict on giving up.
        say "$layer: four deaths took $took ms, too long apart to judge giving up"
      else
        said() { alive "$APP_PID" || return 2; [ -s "$WORK/program.err" ]; }
        wait_for 10 "the line that gives HEADLESS-1 up" said || fail "$layer: the fourth death in $took ms said nothing"
        expect_children 1
        line=$(cat "$WORK/program.err")
        (($(wc -l <"$WORK/program.err") == 1)) || fail "$layer: not one line: $line"
        [[ $line == *'"HEADLESS-1"'*'4 times in a minute'* ]] || fail "$layer: not the line giving HEADLESS-1 up: $line"
        say "$layer: the fourth death in $took ms: $line"
      fi
      expect_turning_on HEADLESS-2 "$OUT2"
      kill -TERM "$APP_PID"
      wait_exit 10
    done
    ;;
  signals)
    start_layer_sway
    start_saver --overlay
    expect_children 2
    expect_output one HEADLESS-1 "$OUT1"
    pids=$(children)
    kill -TERM "$APP_PID"
    wait_exit 10
    # shellcheck disable=SC2086
    wait_for 2 "the output processes to end" none_left $pids ||
      fail "output processes left after SIGTERM: $pids"
    ((STATUS == 128 + 15)) || fail "SIGTERM ended it with status $STATUS, not by the signal (143)"
    say "SIGTERM: ended by the signal, no output process left"
    start_saver --background
    expect_children 2
    pids=$(children)
    kill -KILL "$APP_PID"
    sleep 1
    # shellcheck disable=SC2086
    none_left $pids || fail "output processes left 1 s after the parent's SIGKILL: $pids"
    say "SIGKILL of the parent: no output process left after 1 s"
    ;;
  compositor-lost)
    for round in 1 2 3 4 5; do
      start_layer_sway
      start_saver --overlay
      expect_children 2
      expect_output "lost$round-one" HEADLESS-1 "$OUT1"
      expect_output "lost$round-two" HEADLESS-2 "$OUT2"
      pids=$(children)
      # Its own signal: what the compositor dies of makes no difference to its clients.
      kill -KILL "$SWAY_PID"
      wait_exit 10
      # shellcheck disable=SC2086
      wait_for 2 "the output processes to end" none_left $pids ||
        fail "output processes left after the compositor went: $pids"
      said=$(cat "$WORK/program.err")
      say "round $round: status $STATUS: $said"
      ((STATUS == 3)) || fail "the compositor gone: status $STATUS, not 3"
      [ "$said" = "huewhirl-saver: lost the connection to the display \"$WAYLAND_DISPLAY\"" ] ||
        fail "not the one line for the lost compositor: '$said'"
      end_sway
    done
    ;;
  lost-at-start)
    # sway killed at a random moment of the saver's start-up: one line, and status 3 (or 2, the
    # compositor gone before the connection, saying so).
    for round in $(seq "${LOST_ROUNDS:-12}"); do
      start_layer_sway
      start_saver --overlay
      sleep "0.$(printf '%03d' $((RANDOM % 300)))"
      kill -KILL "$SWAY_PID"
      wait_exit 10
      said=$(cat "$WORK/program.err")
      say "round $round: status $STATUS: $said"
      (($(wc -l <"$WORK/program.err") == 1)) || fail "round $round: not one line: $said"
      if ((STATUS == 2)); then
        [[ $said == *"cannot connect to the Wayland display"* ]] || fail "round $round: status 2 for: $said"
      else
        ((STATUS == 3)) || fail "round $round: status $STATUS, not 3"
        [ "$said" = "huewhirl-saver: lost the connection to the display \"$WAYLAND_DISPLAY\"" ] ||
          fail "round $round: not the line for the lost compositor: $said"
      fi
      end_sway
    done
    ;;
  swayidle)
    start_layer_sway
    need swayidle
    swayidle -w timeout 3 "exec '$HUEWHIRL_SAVER' --overlay" >"$WORK/swayidle.log" 2>&1 &
    STARTED+=($!)
    idle_pid=$!
    started=$(now_ms)
    find_saver() { APP_PID=$(pgrep -P "$idle_pid" -x huewhirl-saver | head -n 1); [ -n "$APP_PID" ]; }
    wait_for 20 "swayidle to start the saver" find_saver || fail "swayidle started no saver (see $WORK/swayidle.log)"
    after=$(($(now_ms) - started))
    ((after >= 2500)) || fail "the saver came $after ms after swayidle started, before its 3 s timeout"
    say "swayidle started the saver (pid $APP_PID) after $after ms"
    expect_output idle HEADLESS-2 "$OUT2"
    pids=$(children)
    sway_key space || fail "wtype failed (see $WORK/wtype.log)"
    # shellcheck disable=SC2086
    wait_for 5 "the saver to end" none_left "$APP_PID" $pids || fail "a key did not end the saver"
    say "a key ended it"
    ;;
  background)
    start_layer_sway
    need strace
    start_saver --background
    expect_children 2
    expect_output one HEADLESS-1 "$OUT1"
    expect_output two HEADLESS-2 "$OUT2"
    # A full-screen window over the first output.
    : "${HUEWHIRL:?the program, for a window over the wallpaper}"
    GDK_BACKEND=wayland "$HUEWHIRL" >"$WORK/window.out" 2>&1 &
    STARTED+=($!)
    window_pid=$!
    fullscreen() { sway_msg '[app_id="org.huewhirl.Huewhirl"] fullscreen enable' || return 1; }
    wait_for 20 "the window to go full screen" fullscreen || fail "no window to make full screen"
    covered=$(child_for HEADLESS-1)
    shown=$(child_for HEADLESS-2)
    # Covered, it wakes for nothing (once what was under way when the window came is done).
    expect_quiet "the covered output's process" "$covered"
    # Its requests for 2 s, each picture being at least one: the compositor hears nothing.
    timeout 2 strace -qq -e trace=sendmsg -p "$covered" -o "$WORK/covered.strace" 2>/dev/null
    timeout 2 strace -qq -e trace=sendmsg -p "$shown" -o "$WORK/shown.strace" 2>/dev/null
    covered_sent=$(grep -c sendmsg "$WORK/covered.strace")
    shown_sent=$(grep -c sendmsg "$WORK/shown.strace")
    say "in 2 s: the covered output's process sent $covered_sent messages, the other's $shown_sent"
    ((shown_sent >= 20)) || fail "the uncovered output's process presented only $shown_sent times in 2 s"
    ((covered_sent == 0)) || fail "the covered output's process sent $covered_sent messages in 2 s"
    # The window on a workspace no output shows: it wakes for nothing either, and the wallpaper
    # it covered is seen again: the figure, turning.
    sway_msg '[app_id="org.huewhirl.Huewhirl"] move container to workspace 9' ||
      fail "cannot move the window to another workspace"
    expect_quiet "the window on another workspace" "$window_pid"
    expect_output uncovered HEADLESS-1 "$OUT1"
    expect_turning_on HEADLESS-1 "$OUT1"
    kill -TERM "$window_pid"
    wait_for 10 "the window to close" none_left "$window_pid" || fail "the window did not close"
    kill -TERM "$APP_PID"
    wait_exit 10
    ;;
  no-layers)
    need weston
    start_saver --overlay
    wait_exit 10
    expected="huewhirl-saver: needs a Wayland session: WAYLAND_DISPLAY is not set"
    [ "$STATUS" -eq 2 ] && [ "$(cat "$WORK/program.err")" = "$expected" ] ||
      fail "without Wayland: status $STATUS, '$(cat "$WORK/program.err")'"
    # Where libwayland itself has something to say: still the one line, status 2.
    long=/tmp/$(printf 'x%.0s' $(seq 300))
    for how in "WAYLAND_DISPLAY=$long" "XDG_RUNTIME_DIR= WAYLAND_DISPLAY=wayland-0"; do
      # shellcheck disable=SC2086  # (the assignments split into their words)
      env $how "$HUEWHIRL_SAVER" --overlay >"$WORK/program.out" 2>"$WORK/program.err"
      STATUS=$?
      line=$(cat "$WORK/program.err")
      say "${how:0:40}...: status $STATUS: $line"
      ((STATUS == 2)) || fail "${how:0:40}...: status $STATUS, not 2"
      (($(wc -l <"$WORK/program.err") == 1)) && [[ $line == "huewhirl-saver: cannot connect"* ]] ||
        fail "${how:0:40}...: not the one line: $line"
    done
    socket="hw-$$"
    start_weston "$socket" 640x480
    for layer in --overlay --background; do
      start_saver "$layer"
      wait_exit 10
      line=$(cat "$WORK/program.err")
      say "weston, $layer: status $STATUS: $line"
      [ "$STATUS" -eq 2 ] || fail "under weston $layer ended with status $STATUS, not 2"
      (($(wc -l <"$WORK/program.err") == 1)) || fail "not one line: $line"
      [[ $line == *"no layer shell"*"F11"* ]] || fail "the line does not say what is missing and what to use"
    done
    ;;
  phoc)
    need convert identify python3
    start_phoc 640x480
    SCALE_OF[HEADLESS-1]=1
    # phoc_answers WHAT: phoc is alive and has handled what came before a new client's request.
    phoc_answers() {
      phoc_alive "$1"
      timeout $((20 * DEADLINE_SCALE)) grim "$WORK/phoc-after.png" 2>>"$WORK/grim.log" ||
        fail "phoc does not answer $1"
      phoc_alive "$1"
    }
    for presenter in shm gl; do
      export HUEWHIRL_PRESENTER=$presenter
      for layer in --overlay --background; do
        start_saver "$layer"
        expect_children 1
        expect_output "$presenter$layer" HEADLESS-1 640x480
        kill -TERM "$APP_PID"
        wait_exit 10
        ((STATUS == 128 + 15)) || fail "SIGTERM ended $layer with status $STATUS, not by the signal"
        [ ! -s "$WORK/program.err" ] || fail "it said: $(cat "$WORK/program.err")"
        phoc_answers "after $layer ($presenter) ended by SIGTERM"
        start_saver "$layer"
        expect_children 1
        expect_output "$presenter$layer-killed" HEADLESS-1 640x480
        victim=$(children)
        kill -KILL "$victim"
        phoc_answers "after the output's process of $layer ($presenter) was killed"
        wait_for 10 "the output's process to start again" new_child HEADLESS-1 "$victim" ||
          fail "$layer ($presenter): the killed output's process was not started again"
        expect_output "$presenter$layer-again" HEADLESS-1 640x480
        kill -TERM "$APP_PID"
        wait_exit 10
        say "phoc, $layer ($presenter): SIGTERM and a killed output's process leave it running"
      done
    done
    ;;
  kwin)
    need convert identify python3
    start_kwin 700x600 1.5
    # Its screenshots are of the one output, in device pels.
    shoot_on() { kwin_shoot "$2"; }
    need swayidle
    # The shell swayidle runs the command with notes how the saver ended.
    swayidle -w timeout 3 "'$HUEWHIRL_SAVER' --overlay; echo \$? >'$WORK/status'" >"$WORK/swayidle.log" 2>&1 &
    STARTED+=($!)
    idle_pid=$!
    find_saver() {
      local shell
      shell=$(pgrep -P "$idle_pid" | head -n 1)
      [ -n "$shell" ] && APP_PID=$(pgrep -P "$shell" -x huewhirl-saver | head -n 1) && [ -n "$APP_PID" ]
    }
    wait_for 20 "swayidle to start the saver" find_saver || fail "swayidle started no saver (see $WORK/swayidle.log)"
    say "swayidle started the saver (pid $APP_PID)"
    expect_children 1
    output=$(ps -o args= -p "$(children)" | sed -n 's/.*--output \([^ ]*\).*/\1/p')
    expect_output one "$output" 1050x900
    expect_turning_on "$output" 1050x900
    pids=$(children)
    kill -TERM "$APP_PID"
    noted() { [ -s "$WORK/status" ]; }
    wait_for 10 "the saver to end" noted || fail "SIGTERM did not end the saver"
    STATUS=$(<"$WORK/status")
    # shellcheck disable=SC2086
    wait_for 2 "the output process to end" none_left $pids ||
      fail "output processes left after SIGTERM: $pids"
    ((STATUS == 128 + 15)) || fail "SIGTERM ended it with status $STATUS, not by the signal (143)"
    [ ! -s "$WORK/program.err" ] || fail "it said: $(cat "$WORK/program.err")"
    say "kwin: SIGTERM ended it by the signal, no output process left"
    ;;
  *)
    fail "no case $CASE"
    ;;
esac
say "passed: layer $CASE"
