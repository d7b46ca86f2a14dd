#!/usr/bin/env bash
# The Windows build's picture a tick at 1920x1080 (expanded into the DIB section and blitted,
# under Wine on an Xvfb of its own) against the Linux build's expansion into memory, in one run,
# and their ratio (the goal: at most 1.2).
#
#   bench/windows/frame_bench.sh [RELEASE_BUILD] [WINDOWS_BUILD]   (build/release, build/windows)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
release=${1:-$here/../../build/release}
windows=${2:-$here/../../build/windows}
linux_bench=$release/bench/windows/huewhirl_frame_bench
windows_bench=$windows/bench/windows/huewhirl_frame_bench.exe
for f in "$linux_bench" "$windows_bench"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "no $f: build the release and windows presets" >&2; exit 1; }
done
export HUEWHIRL_WINEPREFIX=${HUEWHIRL_WINEPREFIX:-$windows/wine-prefix}
work=$(mktemp -d)
xvfb=
cleanup() {
  # Wine's own processes let go of the display first.
  WINEPREFIX=$HUEWHIRL_WINEPREFIX "$(dirname "${HUEWHIRL_WINE:-/usr/lib/wine/wine64}")/wineserver" -w 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")
# Interleaved: Linux, Windows, Linux, Windows.
for round in 1 2; do
  "$linux_bench" >"$work/linux-$round"
  "$here/../../cmake/windows/wine-run" "$windows_bench" | tr -d '\r' >"$work/windows-$round"
done
value() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }
best() { printf '%s\n' "$@" | sort -g | head -1; }
linux=$(best "$(value expand_ms "$work/linux-1")" "$(value expand_ms "$work/linux-2")")
wine_expand=$(best "$(value expand_ms "$work/windows-1")" "$(value expand_ms "$work/windows-2")")
dib=$(best "$(value dib_frame_ms "$work/windows-1")" "$(value dib_frame_ms "$work/windows-2")")
blit=$(best "$(value blit_ms "$work/windows-1")" "$(value blit_ms "$work/windows-2")")
echo "1920x1080, ms a frame (medians, the better of two runs each):"
echo "  Linux build, expansion into memory:          $linux"
echo "  Windows build under Wine, the same:          $wine_expand"
echo "  Windows build under Wine, DIB + BitBlt:      $dib (the blit alone: $blit)"
awk -v d="$dib" -v l="$linux" -v e="$wine_expand" 'BEGIN {
  printf "  ratio DIB frame / Linux expansion: %.2f (goal <= 1.2); expansion alone: %.2f\n", d / l, e / l }'
