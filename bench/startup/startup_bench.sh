#!/usr/bin/env bash
# Start-up time and memory of the shipped program against the least a GTK 3 program does to show
# a window (minimal_gtk_window.c), and the display hack's start, in one run, in interleaved rounds.
# Each start has an X server of its own (Xvfb with openbox, in its stock settings; the hack alone,
# as a daemon runs it). Start-up is from the exec to the first picture of the client in which every
# pel is the figure, as the present probe notes it handed to the server (every picture the program
# hands over is a whole drawing pass's, so its first with the figure is the figure; round 1 checks
# that against the snapshot tool's); the peer's is its first drawing. The peer starts GTK as the
# program does, without GDK's look at GLX (GDK_GL=disable), and once more as GTK starts by
# default, which loads the GL driver. Memory is the resident set
# (and the proportional one) a second after that picture, at a client of 1920x1080.
#
#   bench/startup/startup_bench.sh [--build DIR] [--rounds N] [--saver-before BIN]
#
# HUEWHIRL_PRESENTER chooses the program's presenter as it does for the program; each round also
# measures it with shared memory (shm), the hack's reference. Ends with lines of medians, ranges in
# brackets: start-up at 640x480 and its ratio to the peer's (goal 1.3), the resident set at
# 1920x1080 against the peer's and the program's own pels (goal: at most the peer's plus those
# plus 16 MiB), and the hack's start into a 1920x1080 window against its start with shm. With
# --saver-before, a hack built from an earlier tree is measured beside it with shm each round too,
# and the last line is the ratio of the two (goal 1.1).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build/release"
rounds=10
saver_before=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(cd "$2" && pwd) && shift 2 ;;
    --rounds) rounds=$2 && shift 2 ;;
    --saver-before) saver_before=$2 && shift 2 ;;
    *)
      sed -n '2,20s/^# \{0,1\}//p' "$0" >&2
      exit 2
      ;;
  esac
done
export HUEWHIRL="$build/huewhirl" HUEWHIRL_SNAPSHOT="$build/tools/huewhirl-snapshot"
export HUEWHIRL_RING_ENV="$build/ring.env"
export E2E_FOREIGN_WINDOW="$build/tests/e2e/e2e_foreign_window"
saver="$build/huewhirl-saver"
peer="$build/bench/startup/huewhirl_minimal_gtk_window"
# Built by whichever of the benchmarks and the end-to-end tests comes first in the tree.
probe=$(find "$build/bench/cpu" "$build/tests/e2e" -maxdepth 1 -name libhuewhirl_present_probe.so 2>/dev/null | head -n 1)
probe=${probe:-$build/bench/cpu/libhuewhirl_present_probe.so}
for f in "$HUEWHIRL" "$HUEWHIRL_SNAPSHOT" "$saver" "$peer" "$probe" "$E2E_FOREIGN_WINDOW" ${saver_before:+"$saver_before"}; do
  [ -e "$f" ] || {
    echo "startup_bench: $f is not built (cmake --build --preset release)" >&2
    exit 1
  }
done
chosen=${HUEWHIRL_PRESENTER:-auto}
unset HUEWHIRL_PRESENTER

# shellcheck source=../../tests/e2e/session.sh
source "$root/tests/e2e/session.sh"
# shellcheck source=../medians.sh
source "$root/bench/medians.sh"
scratch=$(mktemp -d /tmp/huewhirl-startup-bench.XXXXXX)
cd "$scratch" || exit 1
prepare_work startup

# The time of the first picture in LOG showing the figure at WxH; false while there is none.
first_figure() {
  awk -v w="${2%x*}" -v h="${2#*x}" \
    '$1 == "P" && $3 == w && $4 == h && $5 == "1" { print $2; found = 1; exit } END { exit !found }' "$1"
}

# Waits for the first figure at WxH in LOG from PID, started at T0; sets MS, the milliseconds
# between the two.
await_first() {
  local log=$1 size=$2 t0=$3 pid=$4 t1
  shown() { alive "$pid" || return 2; first_figure "$log" "$size" >/dev/null; }
  wait_for 30 "the first figure at $size" shown || fail "no picture of the figure at $size (see $WORK)"
  t1=$(first_figure "$log" "$size")
  MS=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", 1000 * (b - a) }')
}

# The resident and proportional sets of PID in MiB, a second after its first picture; sets RSS
# and PSS.
memory_of() {
  sleep 1
  alive "$1" || fail "pid $1 ended before its memory was measured"
  RSS=$(awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status")
  PSS=$(awk '/^Pss:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/smaps_rollup")
}

# Ends everything this start started: the program, the window manager and the server.
end_start() {
  stop_all
  STARTED=()
}

# The program with PRESENTER (auto: as the user's environment has it) at WxH (the default size,
# 640x480, for the start-up; a larger one through the probe for the memory); sets MS, RSS, PSS.
run_huewhirl() {
  local r=$1 presenter=$2 size=$3 log="$WORK/huewhirl-$1-$2-$3.probe" t0 vars=()
  [ "$presenter" = auto ] || vars+=("HUEWHIRL_PRESENTER=$presenter")
  [ "$size" = 640x480 ] || vars+=("HUEWHIRL_PROBE_SIZE=$size")
  start_x "$SCREEN_FOR"
  : >"$log"
  t0=$EPOCHREALTIME
  start_program LD_PRELOAD="$probe" HUEWHIRL_PROBE_LOG="$log" "${vars[@]}" >/dev/null
  await_first "$log" "$size" "$t0" "$APP_PID"
  if [ "$r" = 1 ]; then
    wait_main_window >/dev/null
    expect_figure "huewhirl-$presenter-$size" "$size" >/dev/null
  fi
  memory_of "$APP_PID"
  end_start
}

# The peer at WxH; with "glx", as GTK starts by default, asking GLX for its visuals (which loads
# the GL driver), else with that look turned off (GDK_GL=disable), as the program starts GTK.
run_peer() {
  local r=$1 size=$2 glx=${3:-} t0 gl=disable
  local log="$WORK/peer-$r-$size-$glx.probe"
  [ -n "$glx" ] && gl=
  start_x "$SCREEN_FOR"
  : >"$log"
  t0=$EPOCHREALTIME
  env GDK_GL=$gl LD_PRELOAD="$probe" HUEWHIRL_PROBE_LOG="$log" "$peer" "$size" >"$WORK/peer.out" 2>"$WORK/peer.err" &
  APP_PID=$!
  STARTED+=("$APP_PID")
  await_first "$log" "$size" "$t0" "$APP_PID"
  memory_of "$APP_PID"
  end_start
}

# The hack BIN with PRESENTER into a 1920x1080 window of the test's, as a daemon starts it.
run_saver() {
  local r=$1 presenter=$2 bin=$3 size=1920x1080 log="$WORK/saver-$1-$2-${3//\//_}.probe" t0 vars=()
  [ "$presenter" = auto ] || vars+=("HUEWHIRL_PRESENTER=$presenter")
  start_x_alone 1920x1080x24
  open_foreign "$size" >/dev/null
  : >"$log"
  t0=$EPOCHREALTIME
  env LD_PRELOAD="$probe" HUEWHIRL_PROBE_LOG="$log" "${vars[@]}" "$bin" --window-id "$FOREIGN" \
    >"$WORK/saver.out" 2>"$WORK/saver.err" &
  APP_PID=$!
  STARTED+=("$APP_PID")
  await_first "$log" "$size" "$t0" "$APP_PID"
  if [ "$r" = 1 ]; then
    whole_client "$FOREIGN"
    expect_figure "saver-$presenter-${bin//\//_}" "$size" >/dev/null
  fi
  end_start
}


declare -A START RESIDENT PROPORTIONAL
note() { START[$1]+=" $MS" RESIDENT[$1]+=" $RSS" PROPORTIONAL[$1]+=" $PSS"; }
presenters=("$chosen")
[ "$chosen" = shm ] || presenters+=(shm)
# What the rounds say on the way goes to a log beside the pictures; a failure leaves them there.
exec 4>&1 >"$scratch/rounds.log"
for ((r = 1; r <= rounds; r++)); do
  for size in 640x480 1920x1080; do
    # Room for the window's frame around the client.
    SCREEN_FOR=$([ "$size" = 640x480 ] && echo 1920x1080x24 || echo 2560x1600x24)
    for p in "${presenters[@]}"; do
      run_huewhirl "$r" "$p" "$size" && note "huewhirl $p $size"
    done
    run_peer "$r" "$size" && note "peer $size"
    run_peer "$r" "$size" glx && note "peer glx $size"
  done
  for p in "${presenters[@]}"; do
    run_saver "$r" "$p" "$saver" && START[saver $p]+=" $MS"
  done
  if [ -n "$saver_before" ]; then
    run_saver "$r" shm "$saver_before" && START[saver before]+=" $MS"
  fi
  echo "round $r of $rounds:" \
    "$(for k in "huewhirl $chosen 640x480" "peer 640x480" "saver $chosen"; do printf ' %s %s ms;' "$k" "${START[$k]##* }"; done)" >&2
done
exec >&4 4>&-
trap - EXIT
stop_all
cd / && rm -rf "$scratch"

# The program's own pels at a size: the index surface (a byte a pel) and one picture of 32 bits a
# pel for the server.
own=$(awk 'BEGIN { printf "%.1f", 1920 * 1080 * 5 / 1048576 }')
# shellcheck disable=SC2086  # (the lists split into their values)
{
  for p in "${presenters[@]}"; do
    label=$([ "$p" = "$chosen" ] && echo "" || echo " ($p)")
    a=$(median ${START[huewhirl $p 640x480]}) b=$(median ${START[peer 640x480]})
    echo "startup 640x480$label: huewhirl $(spread ${START[huewhirl $p 640x480]}) ms, minimal GTK window $(spread ${START[peer 640x480]}) ms, ratio $(ratio "$a" "$b")"
    b=$(median ${RESIDENT[peer 1920x1080]})
    goal=$(awk -v b="$b" -v o="$own" 'BEGIN { printf "%.1f", b + o + 16 }')
    echo "rss 1920x1080$label: huewhirl $(spread ${RESIDENT[huewhirl $p 1920x1080]}) MiB, minimal GTK window $(spread ${RESIDENT[peer 1920x1080]}) MiB, own pels $own MiB" \
      "(goal: at most $goal MiB; pss $(median ${PROPORTIONAL[huewhirl $p 1920x1080]}) and $(median ${PROPORTIONAL[peer 1920x1080]}) MiB)"
  done
  echo "minimal GTK window as GTK starts by default (GDK's GLX look loads the GL driver):" \
    "startup 640x480 $(spread ${START[peer glx 640x480]}) ms, rss 1920x1080 $(spread ${RESIDENT[peer glx 1920x1080]}) MiB"
  a=$(median ${START[saver $chosen]}) b=$(median ${START[saver shm]})
  echo "saver 1920x1080: huewhirl-saver $(spread ${START[saver $chosen]}) ms, with shared memory $(spread ${START[saver shm]}) ms, ratio $(ratio "$a" "$b")"
  if [ -n "$saver_before" ]; then
    c=$(median ${START[saver before]})
    echo "saver 1920x1080, shared memory: huewhirl-saver $(spread ${START[saver shm]}) ms, as built before ($saver_before) $(spread ${START[saver before]}) ms, ratio $(ratio "$b" "$c")"
  fi
}
