#!/usr/bin/env bash
# The Debian package as its users get it: apt-get installs it with what it depends on; the
# installed /usr/bin/huewhirl opens its window in an X server, shows the figure (checked with the
# installed huewhirl-snapshot) and ends with status 1 when the window is closed; the installed
# display hack fills the root window with it, and the screen saver daemon runs it by its name; a
# purge leaves no file of it behind. It changes the system, so it runs as root, one check at a time, and never
# while a huewhirl package is installed already.
#
#   package_check.sh DEB
set -uo pipefail
# shellcheck source=session.sh
source "$(dirname "$0")/session.sh"

deb=$(realpath "${1:?the package to check}")
prepare_work package
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
need apt-get dpkg-query flock "${E2E_X_TOOLS[@]}" openbox xscreensaver xscreensaver-command runuser

exec 9>/tmp/huewhirl-package-check.lock
flock -w 600 9 || fail "another package check did not finish within 10 minutes"
installed() { dpkg-query -W -f='${Status}\n' huewhirl 2>/dev/null | grep -q ' installed$'; }
installed && fail "a huewhirl package is installed already; this check would remove it"

# Whatever happens, the package does not stay.
purge() {
  installed || return 0
  say "apt-get purge huewhirl"
  apt-get purge -y -qq -o DPkg::Lock::Timeout=600 huewhirl >>"$WORK/apt.log" 2>&1
}
trap 'end_all; purge' EXIT

say "apt-get install $deb"
apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "$deb" >"$WORK/apt.log" 2>&1 ||
  fail "apt-get install failed: $(tail -n 5 "$WORK/apt.log")"
installed || fail "apt-get install did not install huewhirl"
dpkg-query -L huewhirl >"$WORK/files"
for path in /usr/bin/huewhirl /usr/bin/huewhirl-snapshot /usr/share/man/man1/huewhirl.1.gz \
  /usr/share/man/man1/huewhirl-snapshot.1.gz /usr/share/doc/huewhirl/copyright \
  /usr/share/doc/huewhirl/changelog.gz /usr/share/applications/org.huewhirl.Huewhirl.desktop \
  /usr/libexec/xscreensaver/huewhirl-saver /usr/share/xscreensaver/config/huewhirl-saver.xml \
  /usr/share/man/man6/huewhirl-saver.6.gz /usr/share/applications/screensavers/huewhirl-saver.desktop; do
  grep -qx "$path" "$WORK/files" && [ -f "$path" ] || fail "the package does not install $path"
done
say "installed: $(grep -c . "$WORK/files") paths"

HUEWHIRL=/usr/bin/huewhirl
HUEWHIRL_SNAPSHOT=/usr/bin/huewhirl-snapshot
start_x
start_program
wait_main_window
expect_figure installed
focus_main
xdotool key alt+F4
wait_exit 15
[ "$STATUS" -eq 1 ] || fail "closing the window ended /usr/bin/huewhirl with status $STATUS, not 1"

# The display hack from where the daemons run it: the figure across the root window, and SIGTERM
# ends it by the signal.
/usr/libexec/xscreensaver/huewhirl-saver --root >"$WORK/program.out" 2>"$WORK/program.err" &
APP_PID=$!
STARTED+=("$APP_PID")
say "started the installed huewhirl-saver --root as pid $APP_PID"
WIN=root
expect_figure installed-saver "$(xdotool getdisplaygeometry | tr ' ' x)"
kill -TERM "$APP_PID"
wait_exit 15
# Ended by the signal itself, after its cleanup, as daemons expect of a hack: 128 + 15.
[ "$STATUS" -eq 143 ] || fail "SIGTERM ended the installed huewhirl-saver with status $STATUS, not by the signal (143)"
stop_all

# The daemon, configured with the README's lines as they stand (nothing else in ~/.xscreensaver),
# finds the installed hack by its name alone.
readme_lines=$(awk '/^<!-- package: the daemon.s lines -->$/ { found = 1; next }
  found && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }' "$E2E_HERE/../../README.md")
grep -q '^programs: .*huewhirl-saver' <<<"$readme_lines" ||
  fail "no daemon lines for the package in the README: '$readme_lines'"
say "the README's lines for ~/.xscreensaver: $(tr '\n' '|' <<<"$readme_lines")"
start_x_alone
daemon_runs "huewhirl-saver --root" "$(xdotool getdisplaygeometry | tr ' ' x)" "$readme_lines"
stop_all

purge || fail "apt-get purge failed: $(tail -n 5 "$WORK/apt.log")"
installed && fail "huewhirl is still installed after the purge"
dpkg-query -W -f='${db:Status-Abbrev}' huewhirl 2>/dev/null | grep -q '^.[ci]' &&
  fail "dpkg still keeps huewhirl: $(dpkg-query -W -f='${db:Status-Abbrev}' huewhirl)"
left=()
while read -r path; do
  if [ -d "$path" ]; then
    # A directory may stay when another package owns it or something else is in it.
    [ -n "$(ls -A "$path")" ] || dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path/")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <"$WORK/files"
((${#left[@]} == 0)) || fail "left after the purge: ${left[*]}"
say "purged: nothing of the package is left"
say "passed: package"
