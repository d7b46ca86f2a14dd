#!/usr/bin/env bash
# The cases skip, in one line naming what is missing, when a tool they need is not installed, and
# fail instead under CI=true; a case that needs none of the tools still runs. Tools are hidden by
# running the cases with a PATH of chosen commands only.
#
#   HUEWHIRL=... HUEWHIRL_SNAPSHOT=... skip_check.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work="$PWD/skip-check"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

basics=(bash dirname mkdir mktemp rm chmod env timeout head tail wc cat seq sleep)
x_tools=(Xvfb openbox xdotool xprop xwininfo import convert identify python3)

# path_without NAME TOOL...: a directory holding the basic commands and every X tool but TOOL.
path_without() {
  local dir="$work/$1" tool hidden
  shift
  mkdir -p "$dir"
  for tool in "${basics[@]}" "${x_tools[@]}"; do
    for hidden in "$@"; do [ "$tool" = "$hidden" ] && continue 2; done
    ln -sf "$(type -P "$tool")" "$dir/$tool" || fail "no $tool on this machine to link"
  done
  echo "$dir"
}

# expect_skip TOOLS EXPECTED_LINE: the window case with TOOLS hidden.
expect_skip() {
  local hidden=$1 line=$2 dir out status
  # shellcheck disable=SC2086  # (a list of tools)
  dir=$(path_without "no-${hidden// /-}" $hidden)
  status=0
  out=$(cd "$work" && env -u CI PATH="$dir" bash "$here/huewhirl_e2e.sh" window 2>&1) || status=$?
  [ "$status" -eq 77 ] || fail "without $hidden the case ended with $status, not 77 (skipped): $out"
  [ "$out" = "$line" ] || fail "without $hidden the case said '$out', not '$line'"
  status=0
  out=$(cd "$work" && CI=true PATH="$dir" bash "$here/huewhirl_e2e.sh" window 2>&1) || status=$?
  [ "$status" -eq 1 ] || fail "under CI=true, without $hidden the case ended with $status, not 1"
  grep -q "not installed: ${line#SKIPPED: not installed: }" <<<"$out" ||
    fail "under CI=true, without $hidden the case did not say what is missing: $out"
  echo "-- without $hidden: skipped ('$line'); under CI=true: failed"
}

rm -rf "$work"
mkdir -p "$work"
expect_skip Xvfb "SKIPPED: not installed: Xvfb (xvfb)"
expect_skip xdotool "SKIPPED: not installed: xdotool (xdotool)"
expect_skip "xwininfo convert" "SKIPPED: not installed: xwininfo (x11-utils), convert (imagemagick)"

# The no-display case runs no X tool, so hiding them all skips nothing.
# shellcheck disable=SC2086
dir=$(path_without no-x "${x_tools[@]}")
status=0
out=$(cd "$work" && CI=true PATH="$dir" bash "$here/huewhirl_e2e.sh" no-display 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "with no X tools the no-display case ended with $status, not 0: $out"

# A case's runtime directory, where compositors put their sockets, is short and private however
# deep the build tree lies (a socket's path has room for 107 bytes), and goes with the case.
deep="$work/$(printf 'd%.0s' {1..120})/$(printf 'e%.0s' {1..120})"
mkdir -p "$deep"
runtime=$(cd "$deep" && bash -c 'source "$1/session.sh" && prepare_work deep && echo "$XDG_RUNTIME_DIR" &&
  stat -c %a "$XDG_RUNTIME_DIR"' sh "$here")
dir=$(head -n 1 <<<"$runtime")
mode=$(tail -n 1 <<<"$runtime")
((${#dir} > 0 && ${#dir} + 40 <= 107)) ||
  fail "from a build tree ${#deep} bytes deep, a socket in the runtime directory '$dir' would not fit"
[ "$mode" = 700 ] || fail "the runtime directory $dir has mode $mode, not 700"
[ -n "$dir" ] && [ ! -e "$dir" ] || fail "the runtime directory $dir stays after the case"
echo "-- from a build tree ${#deep} bytes deep: runtime directory $dir (mode $mode), gone at the end"

((failures == 0)) || exit 1
echo "-- passed: skip"
