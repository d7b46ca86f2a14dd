#!/usr/bin/env bash
# `cmake --install` into a staging DESTDIR, with the configured prefix and with another one: the
# program and its desktop files land in the GNU layout under that prefix, and the desktop entry
# and the AppStream metadata pass their validators.
#
#   install_check.sh BUILD_DIR CONFIGURED_PREFIX BINDIR DATADIR
set -uo pipefail

build=${1:?build directory}
configured=${2:?the configured install prefix}
bindir=${3:?CMAKE_INSTALL_BINDIR}
datadir=${4:?CMAKE_INSTALL_DATADIR}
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
}

for tool in cmake desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || {
    echo "FAIL: $tool is missing (scripts/install-deps installs it)" >&2
    exit 1
  }
done
rm -rf "$work"
mkdir -p "$work"
check_prefix "$configured" 1
check_prefix /opt/huewhirl 2 --prefix /opt/huewhirl
((failures == 0)) || exit 1
echo "-- passed: install"
