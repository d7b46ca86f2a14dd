#!/usr/bin/env bash
# The program on a Wayland compositor (weston's headless backend): it opens its titled window,
# keeps presenting new pictures on a subsurface of it, and SIGTERM ends it with status 1; or, with
# "compositor-lost", the compositor ends under it and it ends with status 3 and one line naming
# the display. Skipped when no headless weston can run here.
#
#   HUEWHIRL=... wayland_smoke.sh [sigterm|compositor-lost]
set -uo pipefail
# shellcheck source=session.sh
source "$(dirname "$0")/session.sh"

: "${HUEWHIRL:?the program to test}"
MODE=${1:-sigterm}
prepare_work "wayland-$MODE"
unset DISPLAY

need weston

# One run of the program on a compositor of its own; with compositor-lost, the compositor ends
# under it and it must end within a second with status 3 and one line naming the display. Five
# tries of that, as a hang need not come every time (a GL driver's swap caught on the dead
# connection); SIGTERM once.
wayland_try() {
  local socket="huewhirl-e2e-$$-$1"
  start_weston "$socket" 1280x800

  # The client's own protocol log tells what it asked the compositor for.
  start_program GDK_BACKEND=wayland WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client
  log="$WORK/program.err"
  # grep's own status 2 (no file yet: the program's redirection may not have run) means "not yet".
  titled() {
    alive "$APP_PID" || return 2
    grep -qs "xdg_toplevel@[0-9]*\.set_title(\"$TITLE\")" "$log" || return 1
  }
  wait_for 30 "the window's title in the protocol log" titled ||
    fail "no xdg_toplevel titled '$TITLE' (program $(program_state); log: $log)"
  say "xdg_toplevel titled '$TITLE'"
  expect_presenter

  # The client's pels go to a subsurface of the window's surface, in buffers of the program's own.
  find_subsurface() {
    alive "$APP_PID" || return 2
    subsurface=$(sed -n 's/.*get_subsurface(new id wl_subsurface@[0-9]*, wl_surface@\([0-9]*\), .*/\1/p' "$log" | head -n 1)
    [ -n "$subsurface" ]
  }
  wait_for 20 "a subsurface for the client" find_subsurface ||
    fail "no subsurface was made for the client (program $(program_state); log: $log)"
  say "client pels on subsurface wl_surface@$subsurface"
  commits() { grep -c "wl_surface@$subsurface\.commit()" "$log"; }
  first=$(commits)
  presenting() { alive "$APP_PID" || return 2; (($(commits) > first + 10)); }
  wait_for 20 "new pictures to be committed" presenting ||
    fail "the window stopped presenting (program $(program_state)): $(commits) surface commits, $first a while before (log: $log)"
  say "surface commits: $first, then $(commits)"

  if [ "$MODE" = compositor-lost ]; then
    local before own expected
    before=$(wc -l <"$log")
    end_server huewhirl "$weston_pid"
    # What it printed since, but the protocol log's lines (a time stamp in brackets first).
    own=$(tail -n +$((before + 1)) "$log" | grep -v '^\[')
    say "stderr without the protocol log: $own"
    [ "$STATUS" -eq 3 ] || fail "losing the compositor ended the program with status $STATUS, not 3"
    expected="huewhirl: lost the connection to the display \"$socket\""
    [ "$own" = "$expected" ] || fail "stderr is not the one line '$expected'"
  else
    kill -TERM "$APP_PID"
    wait_exit 15
    [ "$STATUS" -eq 1 ] || fail "SIGTERM ended the program with status $STATUS, not 1"
  fi
}

if [ "$MODE" = compositor-lost ]; then
  tries 5 wayland_try
else
  wayland_try 1
fi
say "passed: wayland $MODE"
