# shellcheck shell=bash disable=SC2034  # (sets variables for the scripts that source it)
# Headless phoc (Phosh's compositor, Debian's phoc 0.24 on wlroots 0.15) for the end-to-end
# cases, sourced after session.sh: its headless backend rendering with pixman, one output of a
# given mode, as an unprivileged user in a short private directory under /tmp, as sway_session.sh
# runs sway. Headless phoc has no seat at all (no keyboard, no virtual one), so nothing here
# sends keys. Ended by its own process id with the case (session.sh's trap).

PHOC_PID=
PHOC_DIR=
E2E_PACKAGE+=([phoc]=phoc [grim]=grim [setpriv]=util-linux)

# start_phoc WxH: HEADLESS-1 of mode WxH at scale 1. Sets WAYLAND_DISPLAY; skips the case when
# phoc does not come up.
start_phoc() {
  need phoc grim
  make_nobody_dir
  PHOC_DIR=$NOBODY_DIR/phoc
  compositor_dirs "$PHOC_DIR"
  printf '[output:HEADLESS-1]\nmode = %s\nscale = 1\n' "$1" >"$PHOC_DIR/phoc.ini"
  chmod 644 "$PHOC_DIR/phoc.ini"
  (cd / && exec env -i PATH=/usr/bin:/bin HOME="$PHOC_DIR/home" XDG_RUNTIME_DIR="$PHOC_DIR/runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${AS_USER[@]}" phoc -C "$PHOC_DIR/phoc.ini") >"$WORK/phoc.log" 2>&1 &
  PHOC_PID=$!
  STARTED+=("$PHOC_PID")
  phoc_up() {
    alive "$PHOC_PID" || return 2
    [ -S "$PHOC_DIR/runtime/wayland-0" ] || return 1
    export WAYLAND_DISPLAY=$PHOC_DIR/runtime/wayland-0
  }
  if ! wait_for 20 "phoc's socket" phoc_up; then
    tail -n 5 "$WORK/phoc.log"
    skip "headless phoc did not start (see $WORK/phoc.log)"
  fi
  say "phoc (headless, pixman, $1) on $WAYLAND_DISPLAY"
}

# phoc_alive: phoc still runs; else the case fails, saying how it ended.
phoc_alive() {
  alive "$PHOC_PID" && return 0
  local status=0
  wait "$PHOC_PID" 2>/dev/null || status=$?
  fail "phoc ended ($( ((status > 128)) && echo "by signal $(kill -l $((status - 128)))" || echo "status $status")) $*"
}
