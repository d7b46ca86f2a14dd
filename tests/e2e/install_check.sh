#!/usr/bin/env bash
# `cmake --install` into a staging DESTDIR, with the configured prefix and with another one: the
# program and its desktop files land in the GNU layout under that prefix, and the desktop entry
# and the AppStream metadata pass their validators; huewhirl-snapshot, the display hack, its
# settings description, the compressed manual pages, the licence and the changelog land where
# their users look. Each component installs its own part and nothing of the others.
#
#   install_check.sh BUILD_DIR CONFIGURED_PREFIX BINDIR DATADIR LIBEXECDIR|- MANDIR DOCDIR TOOLS
# (LIBEXECDIR - : the display hack is not built; TOOLS 1 or 0: huewhirl-snapshot is or is not.)
set -uo pipefail
# shellcheck source=session.sh
source "$(dirname "$0")/session.sh"

build=${1:?build directory}
configured=${2:?the configured install prefix}
bindir=${3:?CMAKE_INSTALL_BINDIR}
datadir=${4:?CMAKE_INSTALL_DATADIR}
libexecdir=${5:?CMAKE_INSTALL_LIBEXECDIR or -}
mandir=${6:?CMAKE_INSTALL_MANDIR}
docdir=${7:?CMAKE_INSTALL_DOCDIR}
tools=${8:?1 when huewhirl-snapshot is built}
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
    ["$mandir/man1/huewhirl.1.gz"]="program's manual page"
    ["$docdir/copyright"]=licence
    ["$docdir/changelog.gz"]=changelog
  )
  if [ "$libexecdir" != - ]; then
    wanted["$libexecdir/xscreensaver/huewhirl-saver"]="display hack"
    wanted["$datadir/xscreensaver/config/huewhirl-saver.xml"]="display hack's settings description"
    wanted["$mandir/man6/huewhirl-saver.6.gz"]="display hack's manual page"
    wanted["$datadir/applications/screensavers/huewhirl-saver.desktop"]="display hack's desktop entry"
  fi
  if ((tools)); then
    wanted["$bindir/huewhirl-snapshot"]="snapshot tool"
    wanted["$mandir/man1/huewhirl-snapshot.1.gz"]="snapshot tool's manual page"
  fi
  local path
  for path in "${!wanted[@]}"; do
    [ -f "$root/$path" ] || fail "no ${wanted[$path]} at $prefix/$path"
    [[ $path != "$mandir"/* ]] || check_man_page "$root/$path"
  done
  # Nothing else.
  local extra
  extra=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${!wanted[@]}" | sort))
  [ -z "$extra" ] || fail "installed but not expected: $extra"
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
  check_metainfo_pedantic "$metainfo"
  grep -q "^Copyright: 2026 The Huewhirl team$" "$root/$docdir/copyright" &&
    grep -q "^ Permission is hereby granted" "$root/$docdir/copyright" ||
    fail "$prefix/$docdir/copyright does not carry the MIT licence"
  zcat "$root/$docdir/changelog.gz" | head -n 1 | grep -q '^huewhirl (' ||
    fail "$prefix/$docdir/changelog.gz is not a changelog of huewhirl"
  # The entry starts the installed program and names the installed icon; the metadata launches
  # the installed entry.
  grep -qx 'Exec=huewhirl' "$desktop" || fail "the desktop entry does not run huewhirl"
  grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $id.desktop"
  [ "$libexecdir" = - ] || check_saver "$root" "$prefix"
}

# The hack runs, and the daemon's settings dialog can read what it says of it: the program's name,
# a label, a short description, --root, and settings whose command-line pieces the hack takes at
# every value the dialog can give (checked by the hack's parser: with --help after them it ends
# with status 0 only when it took everything before).
check_saver() {
  local root=$1 prefix=$2 hack="$root/$libexecdir/xscreensaver/huewhirl-saver"
  local entry="$root/$datadir/applications/screensavers/huewhirl-saver.desktop"
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
  grep -qx "Exec=$prefix/$libexecdir/xscreensaver/huewhirl-saver --root" "$entry" &&
    grep -qx "TryExec=$prefix/$libexecdir/xscreensaver/huewhirl-saver" "$entry" ||
    fail "the hack's desktop entry does not run $prefix/$libexecdir/xscreensaver/huewhirl-saver --root: $(grep Exec "$entry")"
  [ -x "$hack" ] || fail "the display hack is not executable"
  "$hack" --help >/dev/null || fail "the installed hack does not run"
  local settings
  settings=$(python3 - "$root/$datadir/xscreensaver/config/huewhirl-saver.xml" <<'PY') || fail "the hack's settings description is wrong"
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
# Each setting, at each value the dialog gives it, as the arguments it adds: one line each.
labels = set()
for number in saver.iter("number"):
    labels.add(number.get("_label"))
    for at in ("low", "high", "default"):
        print(number.get("arg").replace("%", number.get(at)))
for boolean in saver.iter("boolean"):
    labels.add(boolean.get("_label"))
    print(boolean.get("arg-set") or boolean.get("arg-unset"))
for wanted in ("Show frame rate", "Speed"):
    if wanted not in labels:
        problems.append(f"no setting '{wanted}'")
for problem in problems:
    print("huewhirl-saver.xml:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
  local args
  while IFS= read -r args; do
    # shellcheck disable=SC2086  # the setting's arguments
    "$hack" --root $args --help >/dev/null 2>"$work/setting.err" ||
      fail "the hack refuses its own setting '$args': $(cat "$work/setting.err")"
  done <<<"$settings"
  echo "   the hack takes its settings: $(tr '\n' ',' <<<"$settings")"
}

# A manual page: compressed without a name or time in it (so that builds repeat bit for bit),
# titled for the section whose directory holds it, and formatting without a warning.
check_man_page() {
  local page=$1 section name title warnings
  section=$(basename "$(dirname "$page")")
  section=${section#man}
  name=$(basename "$page" ".$section.gz")
  gzip -t "$page" 2>/dev/null || fail "$page is not gzip-compressed"
  # Bytes 4 to 8 of a gzip header: flags (a stored name sets 0x08) and the time.
  [ "$(od -An -tx1 -j3 -N5 "$page" | tr -d ' ')" = 0000000000 ] ||
    fail "$page keeps a file name or time in its gzip header"
  title=$(zcat "$page" | grep -m 1 '^\.TH ' | tr -d '\\')
  [[ $title == ".TH ${name^^} $section "* ]] || fail "$page is not titled ${name^^} in section $section: $title"
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page does not format cleanly: $warnings"
}

# Pedantic AppStream: nothing but the id's capitals, which the reverse-DNS name needs, and, on
# AppStream older than 1.0, the developer element it does not know yet.
check_metainfo_pedantic() {
  local out
  out=$(appstreamcli validate --pedantic --no-net "$1" 2>&1 | grep -E '^[EWIP]: ' |
    grep -vE ': cid-contains-uppercase-letter org\.huewhirl\.Huewhirl$' |
    grep -vE ': unknown-tag developer$')
  [ -z "$out" ] || fail "appstreamcli validate --pedantic: $out"
}

# cmake --install --component NAME: its own files, and none of another part's.
check_component() {
  local component=$1 stage="$work/component-$1"
  shift
  rm -rf "$stage"
  DESTDIR="$stage" cmake --install "$build" --component "$component" >"$stage.log" 2>&1 ||
    fail "cmake --install --component $component failed: $(cat "$stage.log")"
  local files
  files=$(cd "$stage$configured" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)
  local want
  for want in "$@"; do
    if [[ $want == !* ]]; then
      ! grep -qx "${want#!}" <<<"$files" || fail "--component $component installs ${want#!}"
    else
      grep -qx "$want" <<<"$files" || fail "--component $component does not install $want"
    fi
  done
  echo "-- --component $component: $(tr '\n' ' ' <<<"$files")"
}

need cmake desktop-file-validate appstreamcli groff
rm -rf "$work"
mkdir -p "$work"
check_prefix "$configured" 1
check_prefix /opt/huewhirl 2 --prefix /opt/huewhirl
check_component Runtime "$bindir/huewhirl" "$datadir/applications/$id.desktop" "$mandir/man1/huewhirl.1.gz" \
  "$docdir/copyright" "!$bindir/huewhirl-snapshot" "!$mandir/man1/huewhirl-snapshot.1.gz" \
  "!$libexecdir/xscreensaver/huewhirl-saver"
if ((tools)); then
  check_component Tools "$bindir/huewhirl-snapshot" "$mandir/man1/huewhirl-snapshot.1.gz" "$docdir/copyright" \
    "!$bindir/huewhirl" "!$datadir/applications/$id.desktop" "!$datadir/metainfo/$id.metainfo.xml"
fi
if [ "$libexecdir" != - ]; then
  check_component Saver "$libexecdir/xscreensaver/huewhirl-saver" "$mandir/man6/huewhirl-saver.6.gz" \
    "$datadir/applications/screensavers/huewhirl-saver.desktop" \
    "!$bindir/huewhirl" "!$datadir/applications/$id.desktop"
fi
# A component that does not exist is an error naming those that do, not a silent empty install.
out=$(DESTDIR="$work/component-none" cmake --install "$build" --component Nothing 2>&1) &&
  fail "--component Nothing did not fail"
grep -q "No install component Nothing: there are Runtime" <<<"$out" ||
  fail "--component Nothing does not name the components: $out"
[ ! -e "$work/component-none" ] || fail "--component Nothing installed something"
((failures == 0)) || exit 1
echo "-- passed: install"
