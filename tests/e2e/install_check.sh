#!/usr/bin/env bash
# `cmake --install` into a staging DESTDIR, with the configured prefix and with another one: the
# program and its desktop files land in the GNU layout under that prefix, and the desktop entry
# and the AppStream metadata pass their validators; the display hack, its settings description and
# its manual page land where screen saver daemons and man look.
#
#   install_check.sh BUILD_DIR CONFIGURED_PREFIX BINDIR DATADIR LIBEXECDIR|- MANDIR
# (LIBEXECDIR - : the display hack is not built.)
set -uo pipefail
# shellcheck source=session.sh
source "$(dirname "$0")/session.sh"

build=${1:?build directory}
configured=${2:?the configured install prefix}
bindir=${3:?CMAKE_INSTALL_BINDIR}
datadir=${4:?CMAKE_INSTALL_DATADIR}
libexecdir=${5:?CMAKE_INSTALL_LIBEXECDIR or -}
mandir=${6:?CMAKE_INSTALL_MANDIR}
id=org.huewhirl.Huewhirl
work="$PWD/install"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

check_prefix() {
  local prefix=$1 stage="$work/stage$2"
  shift 2
  rm -rf "$stage"
  echo "-- cmake --install $build $* with DESTDIR=$stage"
  DESTDIR="$stage" cmake --install "$build" "$@" >"$stage.log" 2>&1 || {
    fail "cmake --install failed:"
    cat "$stage.log" >&2
    return
  }
  local root="$stage$prefix"
  local -A wanted=(
    ["$bindir/huewhirl"]=program
    ["$datadir/applications/$id.desktop"]="desktop entry"
    ["$datadir/icons/hicolor/scalable/apps/$id.svg"]=icon
    ["$datadir/metainfo/$id.metainfo.xml"]="AppStream metadata"
  )
  if [ "$libexecdir" != - ]; then
    wanted["$libexecdir/xscreensaver/huewhirl-saver"]="display hack"
    wanted["$datadir/xscreensaver/config/huewhirl-saver.xml"]="display hack's settings description"
    wanted["$mandir/man6/huewhirl-saver.6"]="display hack's manual page"
  fi
  local path
  for path in "${!wanted[@]}"; do
    [ -f "$root/$path" ] || fail "no ${wanted[$path]} at $prefix/$path"
  done
  [ -x "$root/$bindir/huewhirl" ] || fail "$prefix/$bindir/huewhirl is not executable"
  # Nothing outside the prefix.
  local stray
  stray=$(cd "$stage" && find . -type f ! -path ".$prefix/*")
  [ -z "$stray" ] || fail "files installed outside $prefix: $stray"
  echo "   under $prefix: $(cd "$root" && find . -type f | sort | tr "\n" " ")"

  local desktop="$root/$datadir/applications/$id.desktop"
  local metainfo="$root/$datadir/metainfo/$id.metainfo.xml"
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
  # The entry starts the installed program and names the installed icon; the metadata launches
  # the installed entry.
  grep -qx 'Exec=huewhirl' "$desktop" || fail "the desktop entry does not run huewhirl"
  grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $id.desktop"
  [ "$libexecdir" = - ] || check_saver "$root"
}

# The hack runs, and the daemon's settings dialog can read what it says of it: the program's name,
# a label, a short description, --root; the manual page formats without a warning.
check_saver() {
  local root=$1
  [ -x "$root/$libexecdir/xscreensaver/huewhirl-saver" ] || fail "the display hack is not executable"
  "$root/$libexecdir/xscreensaver/huewhirl-saver" --help >/dev/null || fail "the installed hack does not run"
  python3 - "$root/$datadir/xscreensaver/config/huewhirl-saver.xml" <<'PY' || fail "the hack's settings description is wrong"
import sys, xml.etree.ElementTree as tree
saver = tree.parse(sys.argv[1]).getroot()
problems = []
if saver.tag != "screensaver" or saver.get("name") != "huewhirl-saver":
    problems.append("not <screensaver name=\"huewhirl-saver\">")
if not saver.get("_label"):
    problems.append("no label")
if [c.get("arg") for c in saver.findall("command")] != ["--root"]:
    problems.append("the command's argument is not --root")
description = saver.find("_description")
if description is None or len(description.text.split()) < 5:
    problems.append("no short description")
for problem in problems:
    print("huewhirl-saver.xml:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
  local page="$root/$mandir/man6/huewhirl-saver.6" warnings
  head -n 1 "$page" | grep -q '^\.TH HUEWHIRL-SAVER 6 ' || fail "the manual page is not in section 6"
  if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "the manual page does not format cleanly: $warnings"
  fi
}

need cmake desktop-file-validate appstreamcli
rm -rf "$work"
mkdir -p "$work"
check_prefix "$configured" 1
check_prefix /opt/huewhirl 2 --prefix /opt/huewhirl
((failures == 0)) || exit 1
echo "-- passed: install"
