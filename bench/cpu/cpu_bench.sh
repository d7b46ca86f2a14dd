#!/usr/bin/env bash
# CPU cost of animating the figure: the shipped program against an SDL2 peer that blits the same
# indices through the same turning palette at the same pace (a thread steps the ring with a tick's
# sleep after each step, the main thread shows the newest step), so both show the same steps.
# Each program runs on its own display server (Xvfb with openbox); the CPU time of the program
# and of the server (utime + stime from /proc/PID/stat) is taken over the same span of wall time,
# once the client shows the figure at the measured size. A preload (present_probe.c) notes every
# picture handed to the server and every tick's sleep, which gives the frames presented and the
# cycler's steps per second.
#
# Each round measures, in this order: the write-only floor at 1920x1080, the program there (then
# the latency of resizes to 1920x1080, then the program minimized and restored, covered by a
# window of the screen's size and uncovered: the wake-ups a second of all its threads, and from
# being shown again to its first picture and to the colours' moving), the floor with streaming
# stores, the floor with the put, the peer at 1920x1080, both at 3840x2160, and the
# program on a headless Wayland compositor (weston, pixman renderer) at 1920x1080, and on
# headless sway (pixman) at scale 1.5 in full screen on a 1920x1080 output: the same device pels
# at a fractional scale, whose cost a frame should be the same (no second copy); then on headless
# sway at scale 1 with a 1920x1080 output, the program full screen and, after it, the display
# hack's --overlay there, its one output's process measured (the parent only waits); then the
# --overlay on two 1920x1080 outputs, each output's process's resident set and pictures a second,
# and the parent's resident set. Then each
# presenter at both sizes on X11, chosen with HUEWHIRL_PRESENTER (gl forced on whatever GL the
# server has, here Mesa's llvmpipe): the main thread's CPU a presented frame, a software
# rasterizer's threads counted apart, and the bytes handed on a frame.
#
#   bench/cpu/cpu_bench.sh [--build DIR] [--seconds N] [--rounds N] [--only LIST] [--before BIN]
#
# --before BIN measures a program built from an earlier tree beside it in the x11 rounds, for its
# milliseconds a picture (and their ratio to this one's).
# --only takes a comma-separated list of the rounds to run, of: x11 (the program on X11, with the
# floors beside it), peer, wayland, scaled, layer, outputs, presenter; by default all of them.
#
# Ends with lines of medians over the rounds (of the rounds run): on X11 at each size the
# program's milliseconds a picture against the write-only floor and the floor with the put
# (x11_floor.c, each on a server of its own in the same round); CPU at 1920x1080, with the
# server's, at 3840x2160, on Wayland with frames per second, on Wayland at 1.5 against that a frame, an
# output's process of the overlay against the window full screen, minimized, and the resize
# latency; then a line for each presenter and size.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build/release"
seconds=8
rounds=3
only=,x11,peer,wayland,scaled,layer,outputs,presenter,
before=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(cd "$2" && pwd) && shift 2 ;;
    --seconds) seconds=$2 && shift 2 ;;
    --rounds) rounds=$2 && shift 2 ;;
    --only) only=",$2," && shift 2 ;;
    --before) before=$(realpath "$2") && shift 2 ;;
    *)
      sed -n '2,30s/^# \{0,1\}//p' "$0" >&2
      exit 2
      ;;
  esac
done
export HUEWHIRL="$build/huewhirl" HUEWHIRL_SNAPSHOT="$build/tools/huewhirl-snapshot"
export HUEWHIRL_RING_ENV="$build/ring.env"
# A window of the end-to-end tests' to cover the program's with, when built.
export E2E_FOREIGN_WINDOW="$build/tests/e2e/e2e_foreign_window"
saver="$build/huewhirl-saver"
peer="$build/bench/cpu/huewhirl_sdl2_peer"
floor="$build/bench/cpu/huewhirl_x11_floor"
# Built by whichever of the benchmarks and the end-to-end tests comes first in the tree.
probe=$(find "$build/bench/cpu" "$build/tests/e2e" -maxdepth 1 -name libhuewhirl_present_probe.so 2>/dev/null | head -n 1)
probe=${probe:-$build/bench/cpu/libhuewhirl_present_probe.so}
for f in "$HUEWHIRL" "$HUEWHIRL_SNAPSHOT" "$saver" "$peer" "$floor" "$probe"; do
  [ -e "$f" ] || {
    echo "cpu_bench: $f is not built (cmake --build --preset release)" >&2
    exit 1
  }
done

# shellcheck source=../../tests/e2e/session.sh
source "$root/tests/e2e/session.sh"
# shellcheck source=../medians.sh
source "$root/bench/medians.sh"
# shellcheck source=../../tests/e2e/sway_session.sh
source "$root/tests/e2e/sway_session.sh"
scratch=$(mktemp -d /tmp/huewhirl-cpu-bench.XXXXXX)
cd "$scratch" || exit 1
prepare_work cpu
clock_ticks=$(getconf CLK_TCK)

# CPU ticks a process has used so far (fields 14 and 15 of its stat, after the command name).
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# Nanoseconds on a CPU so far of all of PID's threads that are still there (schedstat: finer than
# the stat's ticks, which at a fraction of a millisecond a frame round too coarsely).
process_ns() {
  local task total=0 run
  for task in /proc/"$1"/task/*; do
    read -r run _ <"$task/schedstat" 2>/dev/null || continue
    total=$((total + run))
  done
  echo "$total"
}

# measure NAME PID SERVER LOG WxH: over the span, per cent of one CPU used by PID and by the
# server, and the pictures of WxH presented and ticks slept per second according to the probe's
# log (PID's own pictures, where the probe names the process); sets CPU SERVER_CPU FPS SPS, MS:
# PID's threads' milliseconds a picture, and WAKES: their context switches a second.
measure() {
  local name=$1 pid=$2 server=$3 log=$4 size=$5 t0 t1 p0 p1 s0 s1 n0 n1 w0 w1
  sleep 1
  t0=$EPOCHREALTIME p0=$(cpu_ticks "$pid") s0=$(cpu_ticks "$server") n0=$(process_ns "$pid")
  w0=$(context_switches "$pid")
  sleep "$seconds"
  t1=$EPOCHREALTIME p1=$(cpu_ticks "$pid") s1=$(cpu_ticks "$server") n1=$(process_ns "$pid")
  w1=$(context_switches "$pid")
  alive "$pid" || fail "$name ended while it was measured"
  read -r CPU SERVER_CPU FPS SPS MS WAKES < <(awk -v t0="$t0" -v t1="$t1" -v w="${size%x*}" -v h="${size#*x}" \
    -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v n="$((n1 - n0))" -v hz="$clock_ticks" -v pid="$pid" \
    -v wakes="$((w1 - w0))" '
    $2 >= t0 && $2 < t1 {
      if ($1 == "P" && $3 == w && $4 == h && (NF < 7 || $7 == pid)) f++
      if ($1 == "S") k++
    }
    END {
      d = t1 - t0
      printf "%.1f %.1f %.1f %.1f %.3f %.1f\n", 100 * p / hz / d, 100 * s / hz / d, f / d, k / d, (f > 0 ? n / 1e6 / f : 0), wakes / d
    }' "$log")
  # The same per presented frame, program and server: what the two programs each pay for a step.
  local per_frame
  per_frame=$(awk -v c="$CPU" -v s="$SERVER_CPU" -v f="$FPS" \
    'BEGIN { if (f > 0) printf " (%.2f ms and %.2f ms a frame)", 10 * c / f, 10 * s / f }')
  say "$name: $CPU % CPU, server $SERVER_CPU %, $FPS frames/s of $SPS steps/s at $size over $seconds s$per_frame"
}

# Nanoseconds on a CPU so far of PID's threads whose name matches the regular expression.
thread_ns() {
  local task total=0 comm run
  for task in /proc/"$1"/task/*; do
    comm=$(<"$task/comm") 2>/dev/null || continue
    [[ $comm =~ $2 ]] || continue
    read -r run _ <"$task/schedstat" 2>/dev/null || continue
    total=$((total + run))
  done
  echo "$total"
}
main_thread_ns() { local run; read -r run _ <"/proc/$1/task/$1/schedstat" && echo "$run"; }

# An X server of its own for each program: the screen leaves room for the frame around the
# client. Sets SERVER_PID and WM_PID.
start_server() {
  local width=${1%x*} height=${1#*x}
  start_x "$((width + 640))x$((height + 520))x24"
  SERVER_PID=${STARTED[${#STARTED[@]} - 2]} WM_PID=${STARTED[${#STARTED[@]} - 1]}
}

# Ends the program, the window manager and the server started last.
stop_round() {
  local pid
  for pid in "$APP_PID" "$WM_PID" "$SERVER_PID"; do
    alive "$pid" && kill -TERM "$pid" 2>/dev/null
  done
  for pid in "$APP_PID" "$WM_PID" "$SERVER_PID"; do
    wait_for 10 "process $pid to end" eval "! alive $pid" || kill -KILL "$pid" 2>/dev/null
  done
  STARTED=()
}

# The time of the first picture in the log after T that shows the figure at WxH; false if none.
first_figure_after() {
  awk -v t="$2" -v w="${3%x*}" -v h="${3#*x}" \
    '$1 == "P" && $2 > t && $3 == w && $4 == h && $5 == "1" { print $2; found = 1; exit } END { exit !found }' "$1"
}

# Sizes the program's window so that its client is WxH and waits for the figure at that size.
size_client() {
  window_size "$WIN"
  xdotool windowsize "$WIN" $((${1%x*} + WIN_W - CLIENT_W)) $((${1#*x} + WIN_H - CLIENT_H))
}

sum() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a + b }'; }

# The program built from an earlier tree (--before) at WxH on X11.
round_before() {
  local r=$1 size=$2 log="$WORK/before-$1-$2.probe"
  start_server "$size"
  : >"$log"
  HUEWHIRL=$before start_program LD_PRELOAD="$probe" HUEWHIRL_PROBE_LOG="$log"
  wait_main_window
  expect_figure "before-$r-$size-first"
  size_client "$size"
  expect_figure "before-$r-$size" "$size"
  measure "before $size" "$APP_PID" "$SERVER_PID" "$log" "$size"
  BEFORE_MS[$size]+=" $MS"
  stop_round
}

# The program at WxH on X11. At 1920x1080 it goes on to the resize latency and to minimized.
round_huewhirl() {
  local r=$1 size=$2 log="$WORK/huewhirl-$1-$2.probe" i t0 t1 latencies=()
  start_server "$size"
  : >"$log"
  start_program LD_PRELOAD="$probe" HUEWHIRL_PROBE_LOG="$log"
  wait_main_window
  expect_figure "huewhirl-$r-$size-first"
  size_client "$size"
  expect_figure "huewhirl-$r-$size" "$size"
  measure "huewhirl $size" "$APP_PID" "$SERVER_PID" "$log" "$size"
  HW_CPU[$size]+=" $CPU" HW_TOTAL[$size]+=" $(sum "$CPU" "$SERVER_CPU")" HW_MS[$size]+=" $MS"
  HW_FPS[$size]+=" $FPS"
  if [ "$size" = 1920x1080 ]; then
    # From the resize request to the first picture of the new figure at that size.
    for i in $(seq 10); do
      t0=$EPOCHREALTIME
      size_client 1280x720
      wait_for 10 "the figure at 1280x720" first_figure_after "$log" "$t0" 1280x720 >/dev/null ||
        fail "no figure at 1280x720 after a resize"
      window_size "$WIN"
      CLIENT_W=1280 CLIENT_H=720
      t0=$EPOCHREALTIME
      xdotool windowsize "$WIN" $((1920 + WIN_W - CLIENT_W)) $((1080 + WIN_H - CLIENT_H))
      wait_for 10 "the figure at 1920x1080" first_figure_after "$log" "$t0" 1920x1080 >/dev/null ||
        fail "no figure at 1920x1080 after a resize"
      t1=$(first_figure_after "$log" "$t0" 1920x1080)
      latencies+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", 1000 * (b - a) }')")
      CLIENT_W=1920 CLIENT_H=1080
    done
    expect_figure "huewhirl-$r-resized" 1920x1080
    say "resize latencies (ms): ${latencies[*]}"
    RESIZE+=" $(median "${latencies[@]}")"
    xdotool windowminimize --sync "$WIN" || fail "cannot minimize the window"
    measure "huewhirl minimized" "$APP_PID" "$SERVER_PID" "$log" "$size"
    MINIMIZED+=" $CPU" MINIMIZED_WAKES+=" $WAKES"
    [ "${FPS%.*}" -eq 0 ] || say "minimized, the program still presents $FPS frames/s"
    t0=$EPOCHREALTIME
    xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || xdotool windowmap --sync "$WIN"
    back_again "$log" "$t0" restored
    RESTORED_FIRST+=" $FIRST_MS" RESTORED_TURNED+=" $TURNED_MS"
    if [ -x "${E2E_FOREIGN_WINDOW:-}" ]; then
      open_foreign "$(screen_size)"
      measure "huewhirl covered" "$APP_PID" "$SERVER_PID" "$log" "$size"
      COVERED_WAKES+=" $WAKES"
      t0=$EPOCHREALTIME
      echo destroy >&"${FOREIGN_IO[1]}"
      back_again "$log" "$t0" uncovered
      UNCOVERED_FIRST+=" $FIRST_MS" UNCOVERED_TURNED+=" $TURNED_MS"
    fi
  fi
  stop_round
}

# A floor (x11_floor.c: write, or put) at WxH on an X server of its own, measured as the program
# is: its threads' milliseconds a frame.
round_floor() {
  local r=$1 mode=$2 size=$3 log="$WORK/floor-$2-$1-$3.probe"
  start_server "$size"
  : >"$log"
  env HUEWHIRL_PROBE_LOG="$log" "$floor" "$size" "$mode" >"$WORK/floor.out" 2>"$WORK/floor.err" &
  APP_PID=$!
  STARTED+=("$APP_PID")
  floor_going() { alive "$APP_PID" || return 2; [ -s "$log" ]; }
  wait_for 20 "the $mode floor's frames" floor_going || fail "the $mode floor made no frames (see $WORK/floor.err)"
  measure "$mode floor $size" "$APP_PID" "$SERVER_PID" "$log" "$size"
  FLOOR_MS["$mode $size"]+=" $MS"
  stop_round
}

# The screen's size, WxH.
screen_size() { xwininfo -root | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }'; }

# back_again LOG T NAME: from T, when the window was shown again, to its first picture of the
# client (CLIENT_W x CLIENT_H: not the toolkit's of the title bar's buttons) in LOG and to the
# first whose middle pel differs from it (the colours moving); sets FIRST_MS and TURNED_MS.
back_again() {
  local log=$1 t=$2 name=$3 first
  picture_after() {
    awk -v t="$t" -v w="$CLIENT_W" -v h="$CLIENT_H" '$1 == "P" && $2 > t && $3 == w && $4 == h { print $2, $6; found = 1; exit } END { exit !found }' "$log"
  }
  wait_for 10 "a picture after the window was $name" picture_after >/dev/null || fail "no picture once $name"
  first=$(picture_after)
  turned_after() {
    awk -v t="${first% *}" -v c="${first#* }" -v w="$CLIENT_W" -v h="$CLIENT_H" '$1 == "P" && $2 > t && $3 == w && $4 == h && $6 != c { print $2; found = 1; exit } END { exit !found }' "$log"
  }
  wait_for 10 "the colours to move once $name" turned_after >/dev/null || fail "the colours stand still once $name"
  FIRST_MS=$(awk -v a="$t" -v b="${first% *}" 'BEGIN { printf "%.1f", 1000 * (b - a) }')
  TURNED_MS=$(awk -v a="$t" -v b="$(turned_after)" 'BEGIN { printf "%.1f", 1000 * (b - a) }')
  say "$name: the first picture $FIRST_MS ms after the window manager said it was, turning $TURNED_MS ms after"
}

find_peer_window() {
  alive "$APP_PID" || return 2
  WIN=$(xdotool search --all --onlyvisible --pid "$APP_PID" --name '^Huewhirl SDL2 peer$' 2>/dev/null | head -n 1)
  [ -n "$WIN" ]
}

round_peer() {
  local r=$1 size=$2 log="$WORK/peer-$1-$2.probe"
  start_server "$size"
  : >"$log"
  env LD_PRELOAD="$probe" HUEWHIRL_PROBE_LOG="$log" "$peer" "$size" >"$WORK/peer.out" 2>"$WORK/peer.err" &
  APP_PID=$!
  STARTED+=("$APP_PID")
  wait_for 30 "the peer's window" find_peer_window || fail "the SDL2 peer showed no window (see $WORK/peer.err)"
  # The peer's X window is its client, drawn at exactly the measured size.
  window_size "$WIN"
  [ "${WIN_W}x${WIN_H}" = "$size" ] || fail "the peer's window is ${WIN_W}x${WIN_H}, not $size"
  # shellcheck disable=SC2034  # (match reads them)
  CLIENT_X=0 CLIENT_Y=0 CLIENT_W=${size%x*} CLIENT_H=${size#*x}
  local name="peer-$r-$size"
  peer_shows_figure() { shoot "$name" && match "$name"; }
  wait_for 20 "the peer to show the figure" peer_shows_figure || fail "the peer does not show the figure: $MISMATCH ($SHOT)"
  say "$name: the peer shows rotation $K ($SHOT)"
  measure "sdl2 peer $size" "$APP_PID" "$SERVER_PID" "$log" "$size"
  PEER_CPU[$size]+=" $CPU" PEER_TOTAL[$size]+=" $(sum "$CPU" "$SERVER_CPU")"
  stop_round
}

# start_on_wayland NAME LOG WxH [VAR=VALUE...] COMMAND...: COMMAND on Wayland with the probe
# noting into LOG, its output in NAME.out and NAME.err; waits for its pictures at WxH. Sets APP_PID.
start_on_wayland() {
  local name=$1 log=$2 size=$3
  shift 3
  : >"$log"
  (
    unset DISPLAY
    exec env --default-signal=INT LD_PRELOAD="$probe" HUEWHIRL_PROBE_LOG="$log" "$@" \
      >"$WORK/$name.out" 2>"$WORK/$name.err"
  ) &
  APP_PID=$!
  STARTED+=("$APP_PID")
  presenting() { alive "$APP_PID" || return 2; grep -q "^P .* ${size%x*} ${size#*x} " "$log"; }
  wait_for 30 "pictures at $size ($name)" presenting ||
    fail "no pictures at $size ($name; see $WORK/$name.err)"
}

# The program on headless weston rendering with pixman; the probe gives the window its size.
# Headless weston's frame clock is its repaint, a fixed 16 ms, then the rest of the refresh period
# less its repaint window (7 ms unless told): at the default a client updating every frame gets
# about 37 callbacks a second. The largest window brings the clock as near 60 Hz as headless
# allows (16 ms plus the repaint).
round_wayland() {
  local r=$1 size=1920x1080 log="$WORK/wayland-$1.probe" socket="huewhirl-bench-$$-$1"
  printf '[core]\nrepaint-window=16\n' >"$WORK/weston.ini"
  weston --backend=headless-backend.so --use-pixman --socket="$socket" --idle-time=0 \
    --config="$WORK/weston.ini" --width=2560 --height=1440 >"$WORK/weston-$r.log" 2>&1 &
  SERVER_PID=$!
  STARTED+=("$SERVER_PID")
  compositor_up() { alive "$SERVER_PID" && [ -S "$XDG_RUNTIME_DIR/$socket" ]; }
  wait_for 20 "weston's socket" compositor_up || fail "headless weston did not start (see $WORK/weston-$r.log)"
  start_on_wayland wayland "$log" "$size" GDK_BACKEND=wayland WAYLAND_DISPLAY="$socket" \
    HUEWHIRL_PROBE_SIZE="$size" "$HUEWHIRL"
  measure "huewhirl wayland $size" "$APP_PID" "$SERVER_PID" "$log" "$size"
  WL_CPU+=" $CPU" WL_FPS+=" $FPS" WL_SPS+=" $SPS"
  kill -TERM "$APP_PID" 2>/dev/null
  wait_for 10 "the program to end" eval "! alive $APP_PID" || kill -KILL "$APP_PID"
  kill -TERM "$SERVER_PID" 2>/dev/null
  wait_for 10 "weston to end" eval "! alive $SERVER_PID" || kill -KILL "$SERVER_PID"
  STARTED=()
}

# The program in full screen on headless sway at 1.5, on an output whose mode is 1920x1080: the
# client is those device pels, drawn at the output's real scale and shown through a viewport.
round_wayland_scaled() {
  local r=$1 size=1920x1080 log="$WORK/wayland-scaled-$1.probe"
  start_sway "$size" 1.5 'for_window [app_id="org.huewhirl.Huewhirl"] fullscreen enable'
  SERVER_PID=$SWAY_PID
  start_on_wayland wayland-scaled "$log" "$size" GDK_BACKEND=wayland "$HUEWHIRL"
  measure "huewhirl wayland $size @1.5" "$APP_PID" "$SERVER_PID" "$log" "$size"
  WS_CPU+=" $CPU" WS_FPS+=" $FPS" WS_MS+=" $(awk -v c="$CPU" -v f="$FPS" 'BEGIN { printf "%.3f", (f > 0 ? 10 * c / f : 0) }')"
  WL_MS+=" $(awk -v c="${WL_CPU##* }" -v f="${WL_FPS##* }" 'BEGIN { printf "%.3f", (f > 0 ? 10 * c / f : 0) }')"
  kill -TERM "$APP_PID" 2>/dev/null
  wait_for 10 "the program to end" eval "! alive $APP_PID" || kill -KILL "$APP_PID"
  end_sway
  STARTED=()
}

# On one headless sway at scale 1 with a 1920x1080 output: the program full screen, then the
# display hack's --overlay (no pointer there to end it), whose one output's process is measured.
round_layer() {
  local r=$1 size=1920x1080 log what parent
  start_sway "$size" 1 'for_window [app_id="org.huewhirl.Huewhirl"] fullscreen enable'
  SERVER_PID=$SWAY_PID
  for what in window overlay; do
    log="$WORK/layer-$what-$r.probe"
    if [ "$what" = window ]; then
      start_on_wayland "layer-$what" "$log" "$size" GDK_BACKEND=wayland "$HUEWHIRL"
    else
      start_on_wayland "layer-$what" "$log" "$size" "$saver" --overlay
    fi
    parent=$APP_PID
    if [ "$what" = overlay ]; then
      APP_PID=$(pgrep -P "$parent" | head -n 1)
      [ -n "$APP_PID" ] || fail "the overlay has no output's process"
    fi
    measure "huewhirl $what on sway $size" "$APP_PID" "$SERVER_PID" "$log" "$size"
    if [ "$what" = window ]; then LW_CPU+=" $CPU" LW_FPS+=" $FPS"; else LO_CPU+=" $CPU" LO_FPS+=" $FPS"; fi
    kill -TERM "$parent" 2>/dev/null
    wait_for 10 "the program to end" eval "! alive $parent" || kill -KILL "$parent"
  done
  end_sway
  STARTED=()
}

# Resident set of PID, MiB.
rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# The display hack's --overlay on headless sway with two 1920x1080 outputs: each output's process
# (its resident set, its pictures a second) and the parent's resident set.
round_outputs() {
  local r=$1 size=1920x1080 log="$WORK/outputs-$1.probe" parent child children
  SWAY_OUTPUTS=2 start_sway "$size" 1 "output HEADLESS-2 mode $size position 1920 0 scale 1"
  SERVER_PID=$SWAY_PID
  start_on_wayland outputs "$log" "$size" "$saver" --overlay
  parent=$APP_PID
  two_children() { alive "$parent" || return 2; [ "$(pgrep -P "$parent" | wc -l)" -eq 2 ]; }
  wait_for 20 "two output processes" two_children || fail "the overlay has no two output processes"
  children=$(pgrep -P "$parent")
  for child in $children; do
    measure "an output's process of --overlay on two outputs" "$child" "$SERVER_PID" "$log" "$size"
    OUT_FPS+=" $FPS" OUT_RSS+=" $(rss_mib "$child")"
    say "its resident set: $(rss_mib "$child") MiB"
  done
  PARENT_RSS+=" $(rss_mib "$parent")"
  kill -TERM "$parent" 2>/dev/null
  wait_for 10 "the overlay to end" eval "! alive $parent" || kill -KILL "$parent"
  end_sway
  STARTED=()
}

# One presenter (shm or gl) at WxH on X11: per presented frame of that size, the main thread's CPU,
# a software rasterizer's threads' (llvmpipe-N), the bytes the program hands to the X server or to
# the GL, and the bytes a software GL then puts to the X server itself.
round_presenter() {
  local r=$1 presenter=$2 size=$3 log="$WORK/$2-$1-$3.probe" t0 t1 m0 m1 l0 l1
  # shellcheck disable=SC2034  # (start_program asks for it, wait_main_window checks the debug line)
  local E2E_PRESENTER=$presenter
  start_server "$size"
  : >"$log"
  start_program LD_PRELOAD="$probe" HUEWHIRL_PROBE_LOG="$log"
  wait_main_window
  expect_figure "$presenter-$r-$size-first"
  size_client "$size"
  expect_figure "$presenter-$r-$size" "$size"
  sleep 1
  t0=$EPOCHREALTIME m0=$(main_thread_ns "$APP_PID") l0=$(thread_ns "$APP_PID" '^llvmpipe')
  sleep "$seconds"
  t1=$EPOCHREALTIME m1=$(main_thread_ns "$APP_PID") l1=$(thread_ns "$APP_PID" '^llvmpipe')
  alive "$APP_PID" || fail "the program ($presenter) ended while it was measured"
  local line
  line=$(awk -v t0="$t0" -v t1="$t1" -v w="${size%x*}" -v h="${size#*x}" -v m="$((m1 - m0))" \
    -v l="$((l1 - l0))" '
    $2 >= t0 && $2 < t1 {
      if ($1 == "P" && $3 == w && $4 == h) { f++; put += w * h * 4 }
      if ($1 == "B" && $4 == "texture") up += $3
      if ($1 == "B" && $4 == "xcb") soft += $3
    }
    END {
      if (f == 0) { print "no frames"; exit }
      # An EGL swap is noted as a picture too, but hands the server nothing of ours.
      printf "%.3f %.3f %.0f %.0f %.1f\n", m / 1e6 / f, l / 1e6 / f, (up > 0 ? up : put) / f, soft / f, f / (t1 - t0)
    }' "$log")
  [ "$line" != "no frames" ] || fail "$presenter at $size presented no frames"
  read -r MAIN_MS RAST_MS BYTES SOFT_BYTES PFPS <<<"$line"
  say "$presenter $size: main thread $MAIN_MS ms, rasterizer $RAST_MS ms, $BYTES bytes (software GL to the server: $SOFT_BYTES) a frame, $PFPS frames/s"
  local key="$presenter $size"
  P_MAIN[$key]+=" $MAIN_MS" P_RAST[$key]+=" $RAST_MS" P_BYTES[$key]+=" $BYTES"
  P_SOFT[$key]+=" $SOFT_BYTES" P_FPS[$key]+=" $PFPS"
  if [ "$presenter" = gl ]; then
    RENDERER=$(sed -n 's/.*presenter: gl (.*: the GL renderer is \(.*\)\(, a software rasterizer\))$/\1/p; t; s/.*presenter: gl (.*: the GL renderer is \(.*\))$/\1/p' "$WORK/program.out" | head -n 1)
  fi
  stop_round
}

declare -A HW_CPU HW_TOTAL HW_MS HW_FPS FLOOR_MS BEFORE_MS PEER_CPU PEER_TOTAL P_MAIN P_RAST P_BYTES P_SOFT P_FPS
RENDERER=
RESIZE= MINIMIZED= MINIMIZED_WAKES= RESTORED_FIRST= RESTORED_TURNED= COVERED_WAKES= UNCOVERED_FIRST=
UNCOVERED_TURNED= OUT_RSS= OUT_FPS= PARENT_RSS= WL_CPU= WL_FPS= WL_SPS= WS_CPU= WS_FPS= WS_MS= WL_MS= LW_CPU= LW_FPS= LO_CPU= LO_FPS=
wanted() { [[ $only == *",$1,"* ]]; }
for ((r = 1; r <= rounds; r++)); do
  for size in 1920x1080 3840x2160; do
    if wanted x11; then
      round_floor "$r" write "$size"
      round_huewhirl "$r" "$size"
      [ -z "$before" ] || round_before "$r" "$size"
      round_floor "$r" stream "$size"
      round_floor "$r" put "$size"
    fi
    wanted peer && round_peer "$r" "$size"
  done
  wanted wayland && round_wayland "$r"
  wanted scaled && round_wayland_scaled "$r"
  wanted layer && round_layer "$r"
  wanted outputs && round_outputs "$r"
  if wanted presenter; then
    for size in 1920x1080 3840x2160; do
      round_presenter "$r" shm "$size"
      round_presenter "$r" gl "$size"
    done
  fi
done
trap - EXIT
stop_all
cd / && rm -rf "$scratch"

# shellcheck disable=SC2086  # (the lists split into their values)
{
  for size in 1920x1080 3840x2160; do
    wanted x11 || break
    a=$(median ${HW_MS[$size]}) b=$(median ${FLOOR_MS["write $size"]}) c=$(median ${FLOOR_MS["put $size"]})
    d=$(median ${FLOOR_MS["stream $size"]})
    echo "x11 $size: huewhirl $a ms a picture ($(median ${HW_FPS[$size]}) pictures/s), the write-only floor $b ms, ratio $(ratio "$a" "$b");" \
      "the floor with XShmPutImage and XSync $c ms, ratio $(ratio "$a" "$c"); written with streaming stores $d ms, ratio $(ratio "$a" "$d")"
    if [ -n "$before" ]; then
      b=$(median ${BEFORE_MS[$size]})
      echo "x11 $size: huewhirl $a ms a picture, before ($before) $b ms, ratio $(ratio "$a" "$b")"
    fi
  done
  for size in 1920x1080 3840x2160; do
    wanted x11 && wanted peer || break
    a=$(median ${HW_CPU[$size]}) b=$(median ${PEER_CPU[$size]})
    echo "cpu $size: huewhirl $a %, sdl2 peer $b %, ratio $(ratio "$a" "$b")"
    if [ "$size" = 1920x1080 ]; then
      a=$(median ${HW_TOTAL[$size]}) b=$(median ${PEER_TOTAL[$size]})
      echo "cpu $size total: huewhirl $a %, sdl2 peer $b %, ratio $(ratio "$a" "$b")"
    fi
  done
  wanted wayland && echo "wayland 1920x1080: huewhirl $(median $WL_CPU) %, $(median $WL_FPS) frames/s of $(median $WL_SPS) steps/s"
  a=$(median $WS_MS) b=$(median $WL_MS)
  wanted scaled && echo "wayland 1920x1080 @1.5: huewhirl $(median $WS_CPU) %, $(median $WS_FPS) frames/s, $a ms a frame (sway); at 1 $b ms a frame (weston), ratio $(ratio "$a" "$b")"
  a=$(median $LO_CPU) b=$(median $LW_CPU)
  wanted outputs && echo "sway, --overlay on two 1920x1080 outputs: each output's process $(median $OUT_RSS) MiB resident" \
    "($(range $OUT_RSS)), $(median $OUT_FPS) pictures/s ($(range $OUT_FPS)); the parent $(median $PARENT_RSS) MiB"
  wanted layer && echo "sway 1920x1080: an output's process of --overlay $a % ($(median $LO_FPS) frames/s), the window full screen $b % ($(median $LW_FPS) frames/s), ratio $(ratio "$a" "$b")"
  if wanted x11; then
    echo "minimized: huewhirl $(median $MINIMIZED) %, $(median $MINIMIZED_WAKES) wake-ups a second (context switches of all its threads);" \
      "restored: the first picture after $(median $RESTORED_FIRST) ms, turning after $(median $RESTORED_TURNED) ms"
    [ -z "$COVERED_WAKES" ] || echo "covered: huewhirl $(median $COVERED_WAKES) wake-ups a second;" \
      "uncovered: the first picture after $(median $UNCOVERED_FIRST) ms, turning after $(median $UNCOVERED_TURNED) ms"
    echo "resize 1920x1080: huewhirl $(median $RESIZE | awk '{ printf "%.0f", $1 }') ms"
  fi
  for size in 1920x1080 3840x2160; do
    wanted presenter || break
    key="shm $size"
    echo "shm $size: main thread $(median ${P_MAIN[$key]}) ms a frame, $(median ${P_BYTES[$key]}) bytes a frame to the X server, $(median ${P_FPS[$key]}) frames/s"
    key="gl $size"
    echo "gl $size (${RENDERER:-?}): main thread $(median ${P_MAIN[$key]}) ms a frame, rasterizer $(median ${P_RAST[$key]}) ms a frame, $(median ${P_BYTES[$key]}) bytes a frame to the GL, $(median ${P_FPS[$key]}) frames/s" \
      "(the software rasterizer then puts $(median ${P_SOFT[$key]}) bytes a frame to the X server)"
  done
}
