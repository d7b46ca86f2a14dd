# shellcheck shell=bash disable=SC2034  # (sets variables for the scripts that source it)
# Headless mutter for the end-to-end cases, sourced after session.sh: mutter 43 as Debian ships
# it, one virtual monitor, on a session bus of its own, fractional scales enabled as a user
# enables them (the experimental scale-monitor-framebuffer feature, in a settings keyfile of its
# own) and the scale set through its DisplayConfig D-Bus interface, as the desktop's settings
# set it. Its runtime directory lies in a short private directory under /tmp. Both processes are
# ended by their own ids with the case, the directory removed (session.sh's trap).

MUTTER_DIR=
MUTTER_BUS=
E2E_PACKAGE+=([mutter]=mutter [gdbus]=libglib2.0-bin [dbus-daemon]=dbus-daemon [dbus-run-session]=dbus-daemon)

# start_mutter WxH SCALE: a virtual monitor of mode WxH device pels at SCALE. Sets
# WAYLAND_DISPLAY; skips the case when mutter does not come up or refuses the scale.
start_mutter() {
  local mode=$1 scale=$2 state serial
  need mutter gdbus dbus-daemon
  make_nobody_dir
  MUTTER_DIR=$NOBODY_DIR/mutter
  mkdir -p "$MUTTER_DIR/runtime" "$MUTTER_DIR/config/glib-2.0/settings" && chmod 700 "$MUTTER_DIR/runtime" ||
    fail "cannot make mutter's directories"
  printf '[org/gnome/mutter]\nexperimental-features=['"'"'scale-monitor-framebuffer'"'"']\n' \
    >"$MUTTER_DIR/config/glib-2.0/settings/keyfile"
  MUTTER_BUS="unix:path=$MUTTER_DIR/bus"
  dbus-daemon --session --nofork --address="$MUTTER_BUS" >"$WORK/dbus.log" 2>&1 &
  STARTED+=("$!")
  bus_up() { [ -S "$MUTTER_DIR/bus" ]; }
  wait_for 10 "mutter's session bus" bus_up || skip "dbus-daemon did not start (see $WORK/dbus.log)"
  (cd / && exec env -i PATH=/usr/bin:/bin HOME="$MUTTER_DIR" XDG_RUNTIME_DIR="$MUTTER_DIR/runtime" \
    XDG_CONFIG_HOME="$MUTTER_DIR/config" GSETTINGS_BACKEND=keyfile DBUS_SESSION_BUS_ADDRESS="$MUTTER_BUS" \
    mutter --wayland --headless --no-x11 --virtual-monitor "$mode" --wayland-display mutter) >"$WORK/mutter.log" 2>&1 &
  MUTTER_PID=$!
  STARTED+=("$MUTTER_PID")
  mutter_call() {
    timeout $((20 * DEADLINE_SCALE)) env DBUS_SESSION_BUS_ADDRESS="$MUTTER_BUS" gdbus call --session \
      --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
      --method "org.gnome.Mutter.DisplayConfig.$1" "${@:2}" 2>>"$WORK/gdbus.log"
  }
  mutter_up() {
    alive "$MUTTER_PID" || return 2
    [ -S "$MUTTER_DIR/runtime/mutter" ] && state=$(mutter_call GetCurrentState)
  }
  if ! wait_for 30 "mutter's socket and display settings" mutter_up; then
    tail -n 5 "$WORK/mutter.log"
    skip "headless mutter did not start (see $WORK/mutter.log)"
  fi
  serial=$(grep -o '^(uint32 [0-9]*' <<<"$state" | grep -o '[0-9]*$')
  [[ $state == *"'${mode}@"* ]] || fail "mutter's monitor has no mode $mode: $state"
  mutter_call ApplyMonitorsConfig "$serial" 1 \
    "[(0, 0, $scale, 0, true, [('Meta-0', '$(grep -o "'${mode}@[0-9.]*'" <<<"$state" | head -n 1 | tr -d "'")', {})])]" \
    "{}" >/dev/null || skip "mutter refuses the scale $scale (see $WORK/gdbus.log)"
  export WAYLAND_DISPLAY=$MUTTER_DIR/runtime/mutter
  say "mutter (headless, virtual monitor $mode at scale $scale) on $WAYLAND_DISPLAY"
}

# start_mutter_x11: mutter as GNOME on Xorg runs it, the window manager and compositing manager of
# the X server started before (mutter --x11 --replace), in a session bus of its own
# (dbus-run-session), in its stock settings. Skips the case when it does not come up.
start_mutter_x11() {
  need mutter dbus-run-session
  MUTTER_DIR=$WORK/mutter-x11
  mkdir -p -m 700 "$MUTTER_DIR/runtime" "$MUTTER_DIR/config" || fail "cannot make mutter's directories"
  (cd / && exec env -i PATH=/usr/bin:/bin HOME="$MUTTER_DIR" XDG_RUNTIME_DIR="$MUTTER_DIR/runtime" \
    XDG_CONFIG_HOME="$MUTTER_DIR/config" GSETTINGS_BACKEND=memory DISPLAY="$DISPLAY" \
    dbus-run-session -- mutter --x11 --replace) >"$WORK/mutter.log" 2>&1 &
  MUTTER_PID=$!
  STARTED+=("$MUTTER_PID")
  mutter_manages() { alive "$MUTTER_PID" || return 2; wm_running; }
  wait_for 30 "mutter to manage the screen" mutter_manages || {
    tail -n 5 "$WORK/mutter.log"
    skip "mutter --x11 did not start (see $WORK/mutter.log)"
  }
  say "mutter --x11 on $DISPLAY"
}
