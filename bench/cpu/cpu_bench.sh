#!/usr/bin/env bash
# CPU cost of animating a 1920x1080 client: the shipped program against an SDL2 peer that blits
# the same indices through the same turning palette, one after the other on the same X server
# (Xvfb with openbox). Each process's own CPU time (utime + stime from /proc/PID/stat) is taken
# over the same span of wall time, once the client shows the figure at that size.
#
#   bench/cpu/cpu_bench.sh [--build DIR] [--seconds N] [--size WxH] [--rounds N] [--only huewhirl|peer]
#
# Ends with one line: cpu WxH: huewhirl A %, sdl2 peer B %, ratio A/B (medians over the rounds).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build/release"
seconds=10
size=1920x1080
rounds=1
only=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(cd "$2" && pwd) && shift 2 ;;
    --seconds) seconds=$2 && shift 2 ;;
    --size) size=$2 && shift 2 ;;
    --rounds) rounds=$2 && shift 2 ;;
    --only) only=$2 && shift 2 ;;
    *)
      sed -n '2,10s/^# \{0,1\}//p' "$0" >&2
      exit 2
      ;;
  esac
done
export HUEWHIRL="$build/huewhirl" HUEWHIRL_SNAPSHOT="$build/tools/huewhirl-snapshot"
peer="$build/bench/cpu/huewhirl_sdl2_peer"
for f in "$HUEWHIRL_SNAPSHOT" "$peer" $([ "$only" = peer ] || echo "$HUEWHIRL"); do
  [ -x "$f" ] || {
    echo "cpu_bench: $f is not built (cmake --build --preset release)" >&2
    exit 1
  }
done
width=${size%x*} height=${size#*x}

# shellcheck source=../../tests/e2e/session.sh
source "$root/tests/e2e/session.sh"
scratch=$(mktemp -d /tmp/huewhirl-cpu-bench.XXXXXX)
cd "$scratch" || exit 1
prepare_work cpu
# The screen leaves room for the frame around a client of the measured size.
start_x "$((width + 640))x$((height + 520))x24"
xvfb_pid=${STARTED[0]}
clock_ticks=$(getconf CLK_TCK)

# CPU ticks a process has used so far (fields 14 and 15 of its stat, after the command name).
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# measure NAME PID: per cent of one CPU that PID and the X server used over the span; sets CPU.
measure() {
  local name=$1 pid=$2 t0 t1 p0 p1 x0 x1
  sleep 1
  t0=$EPOCHREALTIME p0=$(cpu_ticks "$pid") x0=$(cpu_ticks "$xvfb_pid")
  sleep "$seconds"
  t1=$EPOCHREALTIME p1=$(cpu_ticks "$pid") x1=$(cpu_ticks "$xvfb_pid")
  alive "$pid" || fail "$name ended while it was measured"
  read -r CPU xcpu wall < <(python3 -c "
wall = $t1 - $t0
print(f'{100 * ($p1 - $p0) / $clock_ticks / wall:.1f} {100 * ($x1 - $x0) / $clock_ticks / wall:.1f} {wall:.2f}')")
  say "$name: $CPU % CPU, Xvfb $xcpu %, over $wall s"
}

round_huewhirl() {
  start_program
  wait_main_window
  expect_figure "huewhirl-$1-first"
  window_size "$WIN"
  xdotool windowsize "$WIN" $((width + WIN_W - CLIENT_W)) $((height + WIN_H - CLIENT_H))
  expect_figure "huewhirl-$1-sized" "$size"
  measure huewhirl "$APP_PID"
  HUEWHIRL_CPU+=("$CPU")
  kill -TERM "$APP_PID"
  wait_exit 15
}

find_peer_window() {
  alive "$APP_PID" || return 2
  WIN=$(xdotool search --all --onlyvisible --pid "$APP_PID" --name '^Huewhirl SDL2 peer$' 2>/dev/null | head -n 1)
  [ -n "$WIN" ]
}

round_peer() {
  "$peer" "$size" >"$WORK/peer.out" 2>"$WORK/peer.err" &
  APP_PID=$!
  STARTED+=("$APP_PID")
  wait_for 30 "the peer's window" find_peer_window || fail "the SDL2 peer showed no window (see $WORK/peer.err)"
  # The peer's X window is its client, drawn at exactly the measured size.
  window_size "$WIN"
  [ "${WIN_W}x${WIN_H}" = "$size" ] || fail "the peer's window is ${WIN_W}x${WIN_H}, not $size"
  # shellcheck disable=SC2034  # (match reads them)
  CLIENT_X=0 CLIENT_Y=0 CLIENT_W=$width CLIENT_H=$height
  local name="peer-$1"
  peer_shows_figure() { shoot "$name" && match "$name"; }
  wait_for 20 "the peer to show the figure" peer_shows_figure || fail "the peer does not show the figure: $MISMATCH ($SHOT)"
  say "$name: the peer shows rotation $K ($SHOT)"
  measure "sdl2 peer" "$APP_PID"
  PEER_CPU+=("$CPU")
  kill -TERM "$APP_PID"
  wait_exit 15
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

HUEWHIRL_CPU=()
PEER_CPU=()
for ((r = 1; r <= rounds; r++)); do
  [ "$only" = peer ] || round_huewhirl "$r"
  [ "$only" = huewhirl ] || round_peer "$r"
done
trap - EXIT
stop_all
cd / && rm -rf "$scratch"

case $only in
  peer) echo "cpu $size: sdl2 peer $(median "${PEER_CPU[@]}") %" ;;
  huewhirl) echo "cpu $size: huewhirl $(median "${HUEWHIRL_CPU[@]}") %" ;;
  *)
    a=$(median "${HUEWHIRL_CPU[@]}") b=$(median "${PEER_CPU[@]}")
    echo "cpu $size: huewhirl $a %, sdl2 peer $b %, ratio $(awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "inf" }')"
    ;;
esac
