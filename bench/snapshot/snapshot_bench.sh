#!/usr/bin/env bash
# huewhirl-snapshot before and after: builds the tool from another revision's sources (default
# main) beside this tree's release build and runs both in the same run of the benchmark.
#
#   bench/snapshot/snapshot_bench.sh [REVISION] [DIRECTORY for the pictures]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
revision=${1:-main}
pictures=${2:-${TMPDIR:-/tmp}}
build="$repo/build/release"
bench="$build/bench/snapshot/huewhirl_snapshot_bench"
[ -x "$bench" ] || { echo "build the release preset first: $bench is missing" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/huewhirl-snapshot-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
git -C "$repo" archive "$revision" | tar -x -C "$work"
# The same build type as the release preset; only the tool.
cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DHUEWHIRL_GTK=OFF -DHUEWHIRL_SAVER=OFF -DHUEWHIRL_BENCH=OFF >"$work/configure.log"
cmake --build "$work/build" --target huewhirl-snapshot >"$work/build.log"
echo "before: $revision ($(git -C "$repo" rev-parse --short "$revision")); after: this tree"
"$bench" --old "$work/build/tools/huewhirl-snapshot" --new "$build/tools/huewhirl-snapshot" \
  --dir "$pictures"
