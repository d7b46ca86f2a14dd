# shellcheck shell=bash disable=SC2034  # (sets variables for the scripts that source it)
# Headless sway for the end-to-end cases, sourced after session.sh: sway 1.7 as Debian ships it,
# its headless backend rendering with pixman, as an unprivileged user (it refuses root: as root
# the cases run it as nobody). Its runtime directory and home lie in a short private directory
# under /tmp (a socket's path must stay under 108 bytes, which a build tree's need not); the
# clients, root or not, reach it by the socket's full path in WAYLAND_DISPLAY. Ended by its own
# process id with the case (session.sh's trap), the directory removed.
#
# Headless sway has no input device: keys come from wtype (a virtual keyboard for as long as it
# runs); windows are managed through swaymsg.

SWAY_PID=
SWAY_DIR=
SWAY_SCALE=1
SWAY_OUTPUTS=1  # how many outputs start_sway makes: HEADLESS-1, HEADLESS-2, ...
E2E_PACKAGE+=([sway]=sway [swaymsg]=sway [grim]=grim [wtype]=wtype [setpriv]=util-linux)

# start_sway WxH SCALE [CONFIG-LINE...]: HEADLESS-1 of mode WxH device pels at SCALE (and as
# many more outputs as SWAY_OUTPUTS says, which the lines configure); the lines are added to its
# configuration. Sets WAYLAND_DISPLAY and SWAYSOCK; skips the case when sway does not come up.
start_sway() {
  local mode=$1
  SWAY_SCALE=$2
  shift 2
  run_sway sway "headless, pixman, $mode at scale $SWAY_SCALE" \
    "WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=$SWAY_OUTPUTS" \
    "output HEADLESS-1 mode $mode position 0 0 scale $SWAY_SCALE" "$@"
}

# start_nested_sway COUNT [CONFIG-LINE...]: a sway whose COUNT outputs (WL-1, WL-2, ...) are
# windows of an outer headless sway, as outputs of real hardware are: closing one's window
# (unplug_nested) unplugs that output, its wl_output going, which a headless output never does.
# Sets WAYLAND_DISPLAY and SWAYSOCK to the inner sway's, OUTER_SWAYSOCK to the outer's.
OUTER_SWAYSOCK=
start_nested_sway() {
  local count=$1
  shift
  run_sway outer-sway "headless, pixman" "WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1" \
    'output HEADLESS-1 mode 3000x2000 position 0 0' 'for_window [app_id="wlroots"] floating enable'
  OUTER_SWAYSOCK=$SWAYSOCK
  run_sway sway "nested, $count outputs" \
    "WLR_BACKENDS=wayland WLR_WL_OUTPUTS=$count WAYLAND_DISPLAY=$WAYLAND_DISPLAY" "$@"
}

# unplug_nested OUTPUT: closes the window of the nested sway's OUTPUT in the outer sway.
unplug_nested() {
  timeout $((20 * DEADLINE_SCALE)) swaymsg -s "$OUTER_SWAYSOCK" "[title=\"wlroots - $1\"] kill" \
    >>"$WORK/swaymsg.log" 2>&1 || fail "the outer sway did not close $1's window"
}

# run_sway NAME WHAT ENV CONFIG-LINE...: sway in $NOBODY_DIR/NAME with these lines after the
# common ones and the words of ENV in its environment; WHAT says how, for the log.
run_sway() {
  local name=$1 what=$2 environment line
  read -r -a environment <<<"$3"
  shift 3
  need sway swaymsg grim
  make_nobody_dir
  SWAY_DIR=$NOBODY_DIR/$name
  compositor_dirs "$SWAY_DIR"
  {
    echo 'xwayland disable'
    echo 'default_border none'
    for line in "$@"; do echo "$line"; done
  } >"$SWAY_DIR/config"
  chmod 644 "$SWAY_DIR/config"
  # Nothing of the case's environment: sway would take its WAYLAND_DISPLAY for a parent.
  (cd / && exec env -i PATH=/usr/bin:/bin HOME="$SWAY_DIR/home" XDG_RUNTIME_DIR="$SWAY_DIR/runtime" \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${environment[@]}" \
    "${AS_USER[@]}" sway -c "$SWAY_DIR/config") >"$WORK/$name.log" 2>&1 &
  SWAY_PID=$!
  STARTED+=("$SWAY_PID")
  sway_up() {
    alive "$SWAY_PID" || return 2
    local socket ipc
    socket=$(find "$SWAY_DIR/runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
    ipc=$(find "$SWAY_DIR/runtime" -maxdepth 1 -type s -name 'sway-ipc.*.sock' | head -n 1)
    [ -n "$socket" ] && [ -n "$ipc" ] || return 1
    export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc
  }
  if ! wait_for 20 "$name's sockets" sway_up; then
    tail -n 5 "$WORK/$name.log"
    skip "sway ($what) did not start (see $WORK/$name.log)"
  fi
  wait_for 10 "$name's answer" sway_msg -t get_outputs || fail "sway does not answer on $SWAYSOCK"
  say "sway ($what) on $WAYLAND_DISPLAY"
}

# end_sway: sway ended (whatever ended it already) and its directory gone, for a case that starts
# another.
end_sway() {
  [ -n "$SWAY_PID" ] || return 0
  alive "$SWAY_PID" && kill -TERM "$SWAY_PID"
  wait "$SWAY_PID" 2>/dev/null
  rm -rf "$SWAY_DIR"
  SWAY_PID= SWAY_DIR=
  unset WAYLAND_DISPLAY SWAYSOCK
}

sway_msg() { timeout $((20 * DEADLINE_SCALE)) swaymsg -s "$SWAYSOCK" "$@" >>"$WORK/swaymsg.log" 2>&1; }

# sway_shoot NAME [OUTPUT SCALE]: the whole output (or OUTPUT, of SCALE) in device pels (grim at
# the output's scale, which then does not resample) into NAME.png (kept) and NAME.rgb; sets SHOT
# SHOT_W SHOT_H.
sway_shoot() {
  SHOT="$WORK/$1.png"
  local which=()
  [ -n "${2:-}" ] && which=(-o "$2")
  capture timeout $((20 * DEADLINE_SCALE)) grim "${which[@]}" -s "${3:-$SWAY_SCALE}" "$SHOT" 2>>"$WORK/grim.log" ||
    return 1
  convert "$SHOT" -alpha off -depth 8 "rgb:$WORK/$1.rgb" 2>>"$WORK/import.log" || return 1
  read -r SHOT_W SHOT_H < <(identify -format '%w %h\n' "$SHOT")
}

# sway_key KEY...: the keys through a virtual keyboard, after a second in which the client binds
# the new keyboard.
sway_key() {
  need wtype
  local args=(-s 1000) key
  for key in "$@"; do args+=(-k "$key"); done
  timeout $((20 * DEADLINE_SCALE)) wtype "${args[@]}" 2>>"$WORK/wtype.log"
}
