# shellcheck shell=bash disable=SC2034  # (sets variables for the scripts that source it)
# kwin_wayland for the end-to-end cases, sourced after session.sh: its virtual backend with an
# output of a given logical size and scale, on a session bus of its own (its screenshots come
# through D-Bus). The binary is copied to a short private directory under /tmp first, keeping
# its name: the file capability Debian gives it is one a container may refuse. Both processes are
# ended by their own ids with the case, the directory removed (session.sh's trap).

KWIN_DIR=
KWIN_BUS=
E2E_PACKAGE+=([kwin_wayland]=kwin-wayland [dbus-daemon]=dbus-daemon [/usr/bin/python3]=python3-gi)

# start_kwin WxH SCALE: one output of WxH logical pixels at SCALE. Sets WAYLAND_DISPLAY; skips
# the case when kwin does not come up or cannot take screenshots.
start_kwin() {
  local size=$1 scale=$2
  need kwin_wayland dbus-daemon /usr/bin/python3
  /usr/bin/python3 -c 'import gi' 2>/dev/null || skip "not installed: python3-gi (for kwin's screenshots)"
  make_nobody_dir
  KWIN_DIR=$NOBODY_DIR/kwin
  mkdir -p "$KWIN_DIR/runtime" && chmod 700 "$KWIN_DIR/runtime" || fail "cannot make kwin's directories"
  cp "$(type -P kwin_wayland)" "$KWIN_DIR/kwin_wayland" || fail "cannot copy kwin_wayland"
  KWIN_BUS="unix:path=$KWIN_DIR/bus"
  dbus-daemon --session --nofork --address="$KWIN_BUS" >"$WORK/dbus.log" 2>&1 &
  STARTED+=("$!")
  bus_up() { [ -S "$KWIN_DIR/bus" ]; }
  wait_for 10 "kwin's session bus" bus_up || skip "dbus-daemon did not start (see $WORK/dbus.log)"
  (cd "$KWIN_DIR" && exec env XDG_RUNTIME_DIR="$KWIN_DIR/runtime" DBUS_SESSION_BUS_ADDRESS="$KWIN_BUS" \
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 QT_QPA_PLATFORM=offscreen \
    "$KWIN_DIR/kwin_wayland" --virtual --width "${size%x*}" --height "${size#*x}" --scale "$scale" \
    --socket kwin) >"$WORK/kwin.log" 2>&1 &
  KWIN_PID=$!
  STARTED+=("$KWIN_PID")
  kwin_up() { alive "$KWIN_PID" || return 2; [ -S "$KWIN_DIR/runtime/kwin" ]; }
  if ! wait_for 30 "kwin's socket" kwin_up; then
    tail -n 5 "$WORK/kwin.log"
    skip "kwin_wayland --virtual did not start (see $WORK/kwin.log)"
  fi
  export WAYLAND_DISPLAY=$KWIN_DIR/runtime/kwin
  say "kwin_wayland (virtual, $size at scale $scale) on $WAYLAND_DISPLAY"
}

# kwin_shoot NAME: the active output in device pels into NAME.rgb (and NAME.png, kept); sets
# SHOT SHOT_W SHOT_H.
kwin_shoot() {
  SHOT="$WORK/$1.png"
  local size
  LOOK_FROM=${EPOCHREALTIME/./}
  size=$(timeout $((20 * DEADLINE_SCALE)) /usr/bin/python3 "$E2E_HERE/kwin_shot.py" "$KWIN_BUS" \
    "$WORK/$1.rgb" 2>>"$WORK/kwin_shot.log") || return 1
  LOOK_TO=${EPOCHREALTIME/./}
  read -r SHOT_W SHOT_H <<<"$size"
  convert -size "${SHOT_W}x${SHOT_H}" -depth 8 "rgb:$WORK/$1.rgb" "$SHOT" 2>>"$WORK/import.log"
}

