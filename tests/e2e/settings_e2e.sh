#!/usr/bin/env bash
# The display hack in the screen saver daemon's own settings program (Debian's
# xscreensaver-settings), as its users have it: an ordinary user (nobody) with a home of its own,
# the daemon running, stock openbox, Huewhirl chosen, and the hack's settings description where
# the package puts it. The preview pane runs the configured command line with the pane's window
# added: it must show the exact figure at the pane's size, turning, and what the settings ask for.
#
#   HUEWHIRL_SAVER=... HUEWHIRL_SNAPSHOT=... HUEWHIRL_SAVER_XML=... settings_e2e.sh CASE
#
# CASE is one of: preview options dialog. Files go to ./settings-CASE/.
set -uo pipefail
# shellcheck source=session.sh
source "$(dirname "$0")/session.sh"

: "${HUEWHIRL_SAVER:?the display hack to test}" "${HUEWHIRL_SNAPSHOT:?the snapshot tool}"
: "${HUEWHIRL_SAVER_XML:?the description of the display hack for its settings}"
CASE=${1:?a case name}
prepare_work "settings-$CASE"
SETTINGS_SCREEN=1024x768x24
# The only directory the settings program reads hacks' descriptions from.
CONFIG_DIR=/usr/share/xscreensaver/config

need_settings() {
  need_daemon "$HUEWHIRL_SAVER"
  need xscreensaver-settings unshare
  [ -d "$CONFIG_DIR" ] || skip "no $CONFIG_DIR: xscreensaver-settings is not Debian's"
  local why
  why=$(unshare --mount --propagation unchanged true 2>&1) ||
    skip "no mount namespaces here (unshare --mount: $why): cannot show xscreensaver-settings the hack's description"
  [ -n "$(holding_mount "$CONFIG_DIR")" ] || [ -n "$(holding_mount /tmp)" ] ||
    skip "the mounts holding $CONFIG_DIR and /tmp lie outside this root (/ is not a mount point: a" \
      "chroot?), so none can be made private: mount a tmpfs on /tmp, or bind the root onto itself before entering it"
}

# holding_mount PATH: the mount point of the file system that holds PATH, as this root sees the
# mounts (the longest one in /proc/self/mountinfo that PATH lies under); nothing when none does: in
# a chroot whose / is not a mount point, the mount holding it lies outside the root.
holding_mount() {
  awk -v path="$1" '{ point = $5 }
    (point == "/" || path == point || index(path, point "/") == 1) && length(point) > length(best) { best = point }
    END { if (best != "") print best }' /proc/self/mountinfo
}

# start_settings: the settings program as nobody, in the home of daemon_home. It sees, in a mount
# namespace of its own, the distribution's descriptions and ours in CONFIG_DIR, as the package
# installs it; its environment is a session's: its home, the system's PATH. The bind mount reaches
# no other namespace: the mount holding CONFIG_DIR is made private there, that one alone. Where
# that mount is out of sight (a chroot whose / is not a mount point), the root is bound again
# under NOBODY_DIR, on /tmp's mount made private, and the program runs chrooted into that copy.
start_settings() {
  local config="$NOBODY_DIR/config" holder
  mkdir -p "$config"
  cp "$CONFIG_DIR"/. "$config/" -R || fail "cannot copy $CONFIG_DIR"
  cp "$HUEWHIRL_SAVER_XML" "$config/huewhirl-saver.xml" || fail "cannot copy $HUEWHIRL_SAVER_XML"
  ! grep -q '@HUEWHIRL_' "$config/huewhirl-saver.xml" ||
    fail "$HUEWHIRL_SAVER_XML is not the installed description: it has the build's placeholders"
  chmod -R a+rX "$config"
  local program=(runuser -u nobody -- env -i HOME="$DAEMON_HOME" DISPLAY="$DISPLAY"
    PATH=/usr/local/bin:/usr/bin:/bin NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory xscreensaver-settings)
  local how
  holder=$(holding_mount "$CONFIG_DIR")
  if [ -n "$holder" ]; then
    how="$holder made private"
    # shellcheck disable=SC2016  # for the inner shell
    unshare --mount --propagation unchanged -- sh -c \
      'mount --make-private "$1" && mount --bind "$2" "$3" && shift 3 && exec "$@"' \
      sh "$holder" "$config" "$CONFIG_DIR" "${program[@]}" >"$WORK/settings.log" 2>&1 &
  else
    holder=$(holding_mount "$NOBODY_DIR")
    how="the root bound again under $NOBODY_DIR/root, $holder made private"
    mkdir -p "$NOBODY_DIR/root"
    # shellcheck disable=SC2016  # for the inner shell
    unshare --mount --propagation unchanged -- sh -c \
      'mount --make-private "$1" && mount --rbind / "$2" && mount --make-rprivate "$2" &&
       mount --bind "$3" "$2$4" && root=$2 && shift 4 && exec chroot "$root" "$@"' \
      sh "$holder" "$NOBODY_DIR/root" "$config" "$CONFIG_DIR" "${program[@]}" >"$WORK/settings.log" 2>&1 &
  fi
  APP_PID=$!
  STARTED+=("$APP_PID")
  say "started xscreensaver-settings as nobody: pid $APP_PID (log: $WORK/settings.log; $how)"
}

# has_args GROUP...: the preview's arguments hold each GROUP (words one after another, as in
# "--delay 40000"), in any order: the settings program writes the line in its description's order.
has_args() {
  local group want
  for group in "$@"; do
    want=${group// /$'\n'}
    [[ $'\n'$HACK_ARGS$'\n' == *$'\n'$want$'\n'* ]] || return 1
  done
}

# The newest hack the settings program runs, when it has run for a moment with a window given and
# with each GROUP among its arguments; sets HACK_PID, HACK_ARGS (one a line) and PREVIEW (its window).
preview_with() {
  alive "$APP_PID" || return 2
  local pid
  pid=$(descendants_named "$APP_PID" huewhirl-saver | tail -n 1)
  [ -n "$pid" ] && [ "$pid" = "${HACK_PID:-}" ] || {
    HACK_PID=$pid
    return 1
  }
  HACK_ARGS=$(tr '\0' '\n' <"/proc/$HACK_PID/cmdline" | tail -n +2) || return 1
  PREVIEW=$(grep -A1 -x -e '--window-id' <<<"$HACK_ARGS" | sed -n 2p)
  [ -n "$PREVIEW" ] && has_args "$@"
}

# expect_preview NAME GROUP...: the preview pane runs the hack with each GROUP (has_args), then
# the pane's window, which XSCREENSAVER_WINDOW names too; WIN and CLIENT_* become the pane.
expect_preview() {
  local name=$1 daemon
  shift
  HACK_PID=
  wait_for 30 "the settings program to run huewhirl-saver $* in its preview" preview_with "$@" ||
    fail "the preview does not run huewhirl-saver $*: it runs ${HACK_PID:-nothing} $(tr '\n' ' ' <<<"${HACK_ARGS:-}") (see $WORK/settings.log)"
  STARTED+=("$HACK_PID")
  [ "$(tail -n 2 <<<"$HACK_ARGS" | head -n 1)" = --window-id ] ||
    fail "the preview's window is not the last argument: $(tr '\n' ' ' <<<"$HACK_ARGS")"
  daemon=$(tr '\0' '\n' <"/proc/$HACK_PID/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
  [ -n "$daemon" ] && (($(printf '%d' "$daemon") == $(printf '%d' "$PREVIEW"))) ||
    fail "XSCREENSAVER_WINDOW is '$daemon', not the preview's window $PREVIEW"
  whole_client "$PREVIEW"
  say "$name: the preview runs huewhirl-saver $(tr '\n' ' ' <<<"$HACK_ARGS")(pid $HACK_PID) in a ${CLIENT_W}x${CLIENT_H} pane"
}

# The configured line as the README gives it: the preview shows the exact figure at the pane's
# size, and the ring turns.
case_preview() {
  need_settings
  start_x "$SETTINGS_SCREEN"
  daemon_home "$HACK --root"
  start_daemon
  start_settings
  expect_preview preview --root
  [ "$(wc -l <<<"$HACK_ARGS")" -eq 3 ] || fail "the preview adds more than a window: $(tr '\n' ' ' <<<"$HACK_ARGS")"
  expect_figure preview "${CLIENT_W}x${CLIENT_H}"
  expect_turning preview-later
}

# The line with the settings' frame rate and a slower speed, as the settings dialog saves them:
# the preview shows the rate in its corner over the exact figure, turning half as fast.
case_options() {
  need_settings
  start_x "$SETTINGS_SCREEN"
  daemon_home "$HACK --root --fps --delay 40000"
  start_daemon
  start_settings
  expect_preview options --root --fps "--delay 40000"
  expect_rate_box options
  rate_within options-rate 19 26 overlay
}

# What the description offers, chosen in the settings dialog (alt+s: its Settings... button): the
# speed slider at its slow end passes the description's slowest --delay, and the ring turns that
# slowly; "Show frame rate" passes --fps, and the rate shows.
case_dialog() {
  need_settings
  local slow
  slow=$(python3 - "$HUEWHIRL_SAVER_XML" <<'PY'
import sys
import xml.etree.ElementTree as ET
delay = ET.parse(sys.argv[1]).getroot().find(".//number[@id='delay']")
if delay is None or delay.get("arg") != "--delay %":
    sys.exit("the description has no --delay slider")
# The slider's slow end is its left one: the longest delay when it is inverted.
print(delay.get("high") if delay.get("convert") == "invert" else delay.get("low"))
PY
  ) || fail "cannot read the speed slider from $HUEWHIRL_SAVER_XML"
  grep -q 'arg-set="--fps"' "$HUEWHIRL_SAVER_XML" || fail "the description offers no --fps"
  start_x "$SETTINGS_SCREEN"
  daemon_home "$HACK --root"
  start_daemon
  start_settings
  expect_preview dialog-start --root
  expect_figure dialog-start "${CLIENT_W}x${CLIENT_H}"
  local main dialog
  main=$(xdotool search --onlyvisible --name '^XScreenSaver: Huewhirl Settings$' | head -n 1)
  [ -n "$main" ] || fail "no window titled 'XScreenSaver: Huewhirl Settings'"
  focus_main "$main"
  xdotool key alt+s
  other_settings_window() {
    dialog=$(xdotool search --onlyvisible --name '^XScreenSaver: Huewhirl Settings$' | grep -v -x "$main" | head -n 1)
    [ -n "$dialog" ]
  }
  wait_for 10 "the settings dialog" other_settings_window || {
    shoot_screen no-dialog
    fail "alt+s did not open Huewhirl's settings dialog"
  }
  # Out of the pane's way, to the screen's bottom-left corner (a screenshot of a covered window
  # shows what covers it).
  geometry "$PREVIEW"
  local pane_x=$GEO_X
  geometry "$dialog"
  ((GEO_W < pane_x)) || fail "the settings dialog is wider than the room beside the preview pane"
  local screen_h=${SETTINGS_SCREEN#*x}
  screen_h=${screen_h%x*}
  xdotool windowmove --sync "$dialog" 0 $((screen_h - GEO_H - 30)) || fail "cannot move the settings dialog"
  say "the settings dialog is window $dialog"
  shoot_screen dialog
  focus_main "$dialog"
  # The speed slider has the focus: Home takes it to its left end, Slow.
  xdotool key Home
  expect_preview dialog-slow --root "--delay $slow"
  expect_figure dialog-slow "${CLIENT_W}x${CLIENT_H}"
  local rate
  rate=$(awk -v d="$slow" 'BEGIN { r = 1e6 / d; printf "%.1f %.1f", 0.7 * r, 1.05 * r }')
  # shellcheck disable=SC2086  # low and high
  rate_within dialog-slow-rate $rate
  # Then "Show frame rate", the next control.
  focus_main "$dialog"
  xdotool key Tab space
  expect_preview dialog-fps "--delay $slow" --fps
  expect_rate_box dialog-fps
}

# An error in an expansion ends a case's function early, with status 0: only a case that ran to
# its end passes.
finished=
{
case $CASE in
  preview) case_preview ;;
  options) case_options ;;
  dialog) case_dialog ;;
  *) fail "no case named $CASE" ;;
esac
finished=1
}
[ -n "$finished" ] || fail "the case ended early (see the error above)"
say "passed: settings $CASE"
