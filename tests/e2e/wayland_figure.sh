#!/usr/bin/env bash
# The program on a Wayland compositor that can show what it composites (weston's headless
# backend rendering with pixman, its screenshooter enabled by --debug): the output shows the
# figure at the client's size, pel for pel, under some rotation, and a later look shows the ring
# turned further. With SCALE 2 the output has two device pixels a logical one (HiDPI): the client
# is twice its logical size in device pixels, and the figure is drawn at that size, pel for pel.
# The client's protocol log shows that it never attached a buffer the compositor still held
# (this renderer reads the client's memory as it composites, until the next buffer comes).
# Skipped when no such weston can run here.
#
#   HUEWHIRL=... HUEWHIRL_SNAPSHOT=... wayland_figure.sh [SCALE]
set -uo pipefail
# shellcheck source=session.sh
source "$(dirname "$0")/session.sh"

: "${HUEWHIRL:?the program to test}" "${HUEWHIRL_SNAPSHOT:?the snapshot tool}"
scale=${1:-1}
case $scale in
  1) prepare_work wayland-figure ;;
  2) prepare_work wayland-figure-scale2 ;;
  *) echo "usage: wayland_figure.sh [1|2]" >&2 && exit 2 ;;
esac
unset DISPLAY

need weston weston-screenshooter convert identify python3
socket="huewhirl-e2e-figure-$$"
# An output barely larger than the window, so that the window covers its middle, where the
# client is looked for (the size is in logical pixels).
start_weston "$socket" 700x600 --use-pixman --debug --scale="$scale"

# Wayland's own screenshot of the whole output, opacity dropped (shared-memory pels carry none
# that matters); sets SHOT SHOT_W SHOT_H like shoot.
shoot_output() {
  SHOT="$WORK/$1.png"
  local made
  rm -f "$WORK"/wayland-screenshot-*.png
  (cd "$WORK" && timeout $((20 * DEADLINE_SCALE)) weston-screenshooter) >>"$WORK/screenshooter.log" 2>&1 || return 1
  made=$(ls "$WORK"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
  [ -n "$made" ] && mv "$made" "$SHOT" || return 1
  convert "$SHOT" -alpha off -depth 8 "rgb:$WORK/$1.rgb" 2>>"$WORK/import.log" || return 1
  read -r SHOT_W SHOT_H < <(identify -format '%w %h\n' "$SHOT")
}

figure_on_output() {
  alive "$APP_PID" || return 2
  shoot_output "$1" && locate "$1" && match "$1"
}

start_program GDK_BACKEND=wayland WAYLAND_DEBUG=client
wait_running 30 "the figure on the compositor's output" figure_on_output first ||
  fail "the output does not show the figure: ${MISMATCH:-no screenshot} (last: ${SHOT:-none})"
say "first: client ${CLIENT_W}x${CLIENT_H} at +${CLIENT_X}+${CLIENT_Y} shows rotation $K ($SHOT)"
expect_presenter
# The window opens at its default logical size; the client's pels are device pixels.
[ "${CLIENT_W}x${CLIENT_H}" = "$((640 * scale))x$((480 * scale))" ] ||
  fail "at scale $scale the client is ${CLIENT_W}x${CLIENT_H} device pixels, not $((640 * scale))x$((480 * scale))"
# Two more looks a moment apart, compared afterwards, so that less than half a turn lies between;
# a few pairs, as a stalled machine can make one pair look still or wrapped around.
turned=
ring_facts
for try in 1 2 3 4 5; do
  shoot_output "a$try" || fail "no screenshot"
  sleep 0.1
  shoot_output "b$try" || fail "no screenshot"
  match "a$try" || fail "$WORK/a$try.png: $MISMATCH"
  first=$K
  match "b$try" || fail "$WORK/b$try.png: $MISMATCH"
  step=$(((K - first + RING_PERIOD) % RING_PERIOD))
  turned+=" $first->$K"
  ((step > 0 && step <= RING_PERIOD / 2)) && break
done
((step > 0 && step <= RING_PERIOD / 2)) || fail "the ring did not turn forward between two looks:$turned"
say "then rotation $first and $K: $step ticks on ($SHOT)"
kill -TERM "$APP_PID"
wait_exit 15
[ "$STATUS" -eq 1 ] || fail "SIGTERM ended the program with status $STATUS, not 1"
handover=$(python3 "$E2E_HERE/wayland_buffers.py" "$WORK/program.err") ||
  fail "$handover (protocol log: $WORK/program.err)"
say "buffers: $handover"
say "passed: wayland-figure at scale $scale"
