#!/usr/bin/env bash
# A program started with its standard streams closed, as some launchers and cron jobs start
# them: it runs as usual, with /dev/null on descriptors 0, 1 and 2, so that nothing it opens
# (the display's connection, a file) takes their place.
#
#   HUEWHIRL=... HUEWHIRL_SAVER=... streams_e2e.sh program|saver
#
# Files go to ./streams-CASE/.
set -uo pipefail
# shellcheck source=session.sh
source "$(dirname "$0")/session.sh"

CASE=${1:?a case name}
prepare_work "streams-$CASE"
start_x_alone 800x600x24

# The descriptors 0, 1 and 2 of the running program are each /dev/null.
streams_are_null() {
  local fd target
  for fd in 0 1 2; do
    target=$(readlink "/proc/$APP_PID/fd/$fd") || fail "descriptor $fd of the $CASE is closed"
    [ "$target" = /dev/null ] || fail "descriptor $fd of the $CASE is $target, not /dev/null"
  done
  say "descriptors 0, 1 and 2 are /dev/null"
}

# A visible window of the program's, by its name (the hack's window gives no process id).
has_window() {
  alive "$APP_PID" || return 2
  [ -n "$(xdotool search --onlyvisible --name "$NAME" 2>/dev/null | head -n 1)" ]
}

case $CASE in
  program) command=("$HUEWHIRL") NAME="^${TITLE}\$" ;;
  saver) command=("${HUEWHIRL_SAVER:?the display hack to test}" --window) NAME='^huewhirl-saver$' ;;
  *) fail "no such case: $CASE" ;;
esac
"${command[@]}" 0<&- 1>&- 2>&- &
APP_PID=$!
STARTED+=("$APP_PID")
say "started ${command[*]} as pid $APP_PID, its standard streams closed"
wait_for 30 "a window of the $CASE" has_window || fail "the $CASE showed no window ($(program_state))"
streams_are_null
say "PASS"
