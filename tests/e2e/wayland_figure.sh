#!/usr/bin/env bash
# The program on a Wayland compositor that can show what it composites: the output shows the
# figure at the client's size in device pels, pel for pel, under some rotation, and a later look
# shows the ring turned further. The compositors: weston's headless backend rendering with
# pixman (its screenshooter enabled by --debug), at whole scales; sway's headless backend with
# pixman (screenshots by grim in device pels), at whole and fractional scales, the window
# floating at its own size; kwin_wayland's virtual backend at 1.5, which offers the
# fractional-scale protocol (screenshots through its D-Bus interface, in device pels); mutter's
# headless backend at 1.5 (fractional scales enabled as users enable them), where only the
# protocol is looked at: the scale the program heard, and that its buffer is the device size of
# the viewport's destination, pel for pel (mutter's screenshots need a screencast through
# pipewire; and mutter places the window itself at half a device pel). At SCALE 2 the output has
# two device pixels a logical one (HiDPI); at 1.25 or 1.5 sway and mutter announce the output's
# scale as 2 and its real scale through xdg-output:
# either way the client is its logical size times the scale in device pels, each of them one of
# the output's, the figure drawn at that size. With fullscreen, F11 then makes the client the
# whole output, drawn afresh at the output's size in device pels, as exact. With move, under
# sway with two outputs, HEADLESS-1 at 1 and HEADLESS-2 at SCALE: the window opens on the first,
# is moved to the second and back, and each time the client is drawn afresh at the new output's
# device size, exact there (a picture of the old pels stretched by the compositor would not be).
# The client's protocol log shows that it never attached a buffer the compositor still held
# (this renderer reads the client's memory as it composites, until the next buffer comes), and
# sway's log that it took every buffer. Skipped when no such compositor can run here.
#
# With presenter-fails (weston at 1), GL cannot start and shared memory fails at its second
# picture: the toolkit's drawing takes over and shows the figure as exactly.
#
#   HUEWHIRL=... HUEWHIRL_SNAPSHOT=... wayland_figure.sh weston|sway|kwin|mutter SCALE [fullscreen|move|presenter-fails]
set -uo pipefail
# shellcheck source=session.sh
source "$(dirname "$0")/session.sh"
# shellcheck source=sway_session.sh
source "$(dirname "$0")/sway_session.sh"
# shellcheck source=kwin_session.sh
source "$(dirname "$0")/kwin_session.sh"
# shellcheck source=mutter_session.sh
source "$(dirname "$0")/mutter_session.sh"

: "${HUEWHIRL:?the program to test}" "${HUEWHIRL_SNAPSHOT:?the snapshot tool}"
compositor=${1:-}
scale=${2:-}
then_fullscreen=${3:-}
case $compositor:$scale:$then_fullscreen in
  weston:[12]: | weston:1:presenter-fails) ;;
  sway:1:* | sway:2:* | sway:1.25:* | sway:1.5:*) [[ $then_fullscreen =~ ^(|fullscreen|move)$ ]] || scale= ;;
  kwin:1.5: | mutter:1.5:) ;;
  *) scale= ;;
esac
[ -n "$scale" ] || { echo "usage: wayland_figure.sh weston 1|2 or 1 presenter-fails, sway 1|1.25|1.5|2 [fullscreen|move], kwin 1.5 or mutter 1.5" >&2 && exit 2; }
prepare_work "wayland-figure-$compositor-$scale${then_fullscreen:+-$then_fullscreen}"
unset DISPLAY

# The output the client is looked for on (the whole screen when empty) and its scale.
look_output=
look_scale=$scale
# device LOGICAL [SCALE]: the device pels of a logical length at the scale (the output's looked
# at), rounded half away from zero.
device() { python3 -c "import sys; print(int(int(sys.argv[1]) * float(sys.argv[2]) + 0.5))" "$1" "${2:-$look_scale}"; }
# An output barely larger than the window, so that the window covers its middle, where the
# client is looked for: 700x600 logical pixels, its mode that at the scale (whole at every scale
# tried, so that the screenshot needs no resampling).
if [ "$compositor:$then_fullscreen" = sway:move ]; then
  need convert identify python3
  # The second output to the right of the first, the window opening on the first.
  look_output=HEADLESS-1
  look_scale=1
  SWAY_OUTPUTS=2
  start_sway 700x600 1 "output HEADLESS-2 mode $(device 700 "$scale")x$(device 600 "$scale") position 700 0 scale $scale" \
    'workspace 1 output HEADLESS-1' 'workspace 2 output HEADLESS-2' 'focus output HEADLESS-1' \
    'for_window [app_id="org.huewhirl.Huewhirl"] floating enable'
elif [ "$compositor" = sway ]; then
  need convert identify python3
  start_sway "$(device 700)x$(device 600)" "$scale" \
    'for_window [app_id="org.huewhirl.Huewhirl"] floating enable'
elif [ "$compositor" = mutter ]; then
  need python3
  # Large enough that mutter leaves the window at its own size rather than maximizing it.
  start_mutter "$(device 1000)x$(device 800)" "$scale"
elif [ "$compositor" = kwin ]; then
  need convert identify python3
  start_kwin 700x600 "$scale"
else
  need weston weston-screenshooter convert identify python3
  start_weston "huewhirl-e2e-figure-$$" 700x600 --use-pixman --debug --scale="$scale"
fi

# Wayland's own screenshot of the whole output, opacity dropped (shared-memory pels carry none
# that matters); sets SHOT SHOT_W SHOT_H like shoot.
shoot_output() {
  [ "$compositor" = sway ] && { sway_shoot "$1" "$look_output" "$look_scale"; return; }
  [ "$compositor" = kwin ] && { kwin_shoot "$1"; return; }
  SHOT="$WORK/$1.png"
  local made
  rm -f "$WORK"/wayland-screenshot-*.png
  LOOK_FROM=${EPOCHREALTIME/./}
  (cd "$WORK" && timeout $((20 * DEADLINE_SCALE)) weston-screenshooter) >>"$WORK/screenshooter.log" 2>&1 || return 1
  LOOK_TO=${EPOCHREALTIME/./}
  made=$(ls "$WORK"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
  [ -n "$made" ] && mv "$made" "$SHOT" || return 1
  convert "$SHOT" -alpha off -depth 8 "rgb:$WORK/$1.rgb" 2>>"$WORK/import.log" || return 1
  read -r SHOT_W SHOT_H < <(identify -format '%w %h\n' "$SHOT")
}

figure_on_output() {
  alive "$APP_PID" || return 2
  shoot_output "$1" && locate "$1" && match "$1"
}

# The window opens at its default logical size; the client's pels are device pixels. Its edges
# lie on whole device pels: its corner up to a step less one logical pixel right and down of the
# area's, its far edges as far short of the area's (the step of logical positions on whole device
# pels: 2 at 1.5, 4 at 1.25), so that its logical size is a whole number of steps.
sized() {
  local step sizes=() dx dy
  step=$(python3 -c "import fractions, sys; print(fractions.Fraction(sys.argv[1]).limit_denominator(120).denominator)" "$look_scale")
  for ((dx = 0; dx < 2 * step - 1; dx++)); do
    for ((dy = 0; dy < 2 * step - 1; dy++)); do
      (((640 - dx) % step == 0 && (480 - dy) % step == 0)) &&
        sizes+=("$(device $((640 - dx)))x$(device $((480 - dy)))")
    done
  done
  [[ " ${sizes[*]} " == *" ${CLIENT_W}x${CLIENT_H} "* ]] && return
  MISMATCH="at scale $look_scale the client is ${CLIENT_W}x${CLIENT_H} device pixels, not one of ${sizes[*]}"
  return 1
}
# end_program: SIGTERM ends the program with status 1, and its protocol log shows no buffer
# attached while the compositor still held it.
end_program() {
  kill -TERM "$APP_PID"
  wait_exit 15
  [ "$STATUS" -eq 1 ] || fail "SIGTERM ended the program with status $STATUS, not 1"
  local handover
  handover=$(python3 "$E2E_HERE/wayland_buffers.py" "$WORK/program.err") ||
    fail "$handover (protocol log: $WORK/program.err)"
  say "buffers: $handover"
}
faults=()
[ "$then_fullscreen" = presenter-fails ] && faults=("${PRESENTER_FAULTS[@]}")
start_program GDK_BACKEND=wayland WAYLAND_DEBUG=client "${faults[@]}"
if [ "$compositor" = mutter ]; then
  heard() { grep -a -q "scale: $(python3 -c "import sys; print(round(float(sys.argv[1]) * 120))" "$scale")/120 (xdg-output)" "$WORK/program.out"; }
  wait_running 30 "the program to hear the scale from xdg-output" heard ||
    fail "the program did not choose scale $scale from xdg-output: $(grep -a -o 'scale: .*' "$WORK/program.out" | tr '\n' ' ')"
  say "the program's scale: $(grep -a -m 1 -o 'scale: .*' "$WORK/program.out")"
  expect_presenter
  # The buffer at the window's size: the client's device size, the destination its logical one.
  viewported() {
    local shown
    shown=$(python3 "$E2E_HERE/wayland_viewport.py" "$WORK/program.err") || { MISMATCH=$shown; return 1; }
    read -r buffer destination <<<"$shown"
    CLIENT_W=${buffer%x*} CLIENT_H=${buffer#*x}
    sized || return 1
    [ "$(device "${destination%x*}")x$(device "${destination#*x}")" = "$buffer" ] || {
      MISMATCH="a buffer of $buffer device pels shown at $destination logical ones, not pel for pel at $scale"
      return 1
    }
  }
  wait_running 30 "a buffer of the client's device size through the viewport" viewported ||
    fail "${MISMATCH:-no buffer} (protocol log: $WORK/program.err)"
  say "shown: a buffer of $buffer device pels at $destination logical ones"
  end_program
  say "passed: wayland-figure on mutter at scale $scale (the protocol; no screenshot)"
  exit 0
fi
wait_running 30 "the figure on the compositor's output" figure_on_output first ||
  fail "the output does not show the figure: ${MISMATCH:-no screenshot} (last: ${SHOT:-none})"
say "first: client ${CLIENT_W}x${CLIENT_H} at +${CLIENT_X}+${CLIENT_Y} shows rotation $K ($SHOT)"
expect_presenter
[ "$compositor" != weston ] && say "the program's scale: $(grep -a -m 1 -o 'scale: .*' "$WORK/program.out")"
sized || fail "$MISMATCH"
# kwin 5.27 at 1.5, loaded (under AddressSanitizer), once showed the client two device pels lower
# than at the first look for the rest of the run, the program having asked for nothing new in
# between (no position, size, scale or destination in its protocol log): under kwin each look
# finds the client again, at the size it had.
turning_look() {
  shoot_output "$1" || return
  [ "$compositor" = kwin ] || return 0
  local w=$CLIENT_W h=$CLIENT_H x=$CLIENT_X y=$CLIENT_Y
  locate "$1" || true
  [ "$CLIENT_X,$CLIENT_Y" = "$x,$y" ] || say "$1: kwin shows the client at +$CLIENT_X+$CLIENT_Y now, not +$x+$y"
  CLIENT_W=$w CLIENT_H=$h
}
TURNING_SHOOT=turning_look expect_turning turning
[ "$then_fullscreen" = presenter-fails ] && presenters_took_over "$WORK/program.err"

if [ "$then_fullscreen" = fullscreen ]; then
  sway_key F11 || fail "wtype could not press F11 (see $WORK/wtype.log)"
  full_figure() {
    figure_on_output "$1" || return
    [ "$CLIENT_X,$CLIENT_Y ${CLIENT_W}x${CLIENT_H}" = "0,0 ${SHOT_W}x${SHOT_H}" ] || {
      MISMATCH="client ${CLIENT_W}x${CLIENT_H} at +$CLIENT_X+$CLIENT_Y, not the whole output"
      return 1
    }
  }
  wait_running 30 "the figure over the whole output" full_figure full ||
    fail "after F11 the output does not show the figure over all of it: ${MISMATCH:-no screenshot} ($SHOT)"
  say "full screen: client ${CLIENT_W}x${CLIENT_H} shows rotation $K ($SHOT)"
fi
if [ "$then_fullscreen" = move ]; then
  # The client drawn afresh where it went, at that output's size in device pels: a picture of the
  # old pels would be located at the new size but not match the figure drawn at it.
  figure_sized() { figure_on_output "$1" && sized; }
  for to in "HEADLESS-2 $scale" "HEADLESS-1 1"; do
    read -r look_output look_scale <<<"$to"
    sway_msg "[app_id=\"org.huewhirl.Huewhirl\"] move container to output $look_output" ||
      fail "swaymsg could not move the window to $look_output (see $WORK/swaymsg.log)"
    wait_running 30 "the figure on $look_output at scale $look_scale" figure_sized "on-$look_output" ||
      fail "after the move to $look_output (scale $look_scale): ${MISMATCH:-no screenshot} ($SHOT)"
    say "on $look_output at $look_scale: client ${CLIENT_W}x${CLIENT_H} at +$CLIENT_X+$CLIENT_Y shows rotation $K ($SHOT)"
  done
  say "the program's scales: $(grep -a -o 'scale: [0-9]*/120 ([a-z-]*)' "$WORK/program.out" | tr '\n' ' ')"
fi
end_program
if [ "$compositor" = sway ] && grep -a -i 'client bug\|protocol error' "$WORK/sway.log"; then
  fail "sway refused what the client sent (see $WORK/sway.log)"
fi
say "passed: wayland-figure on $compositor at scale $scale${then_fullscreen:+, then $then_fullscreen}"
