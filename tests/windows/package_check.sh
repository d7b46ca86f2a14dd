#!/usr/bin/env bash
# The Windows zip as scripts/windows makes it: its four files under one folder, and programs that
# need no DLL but Windows' own (the C++ runtime and winpthreads linked in).
#
#   package_check.sh ZIP
set -euo pipefail
zip=$1
name=$(basename "$zip" .zip)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
unzip -q "$zip" -d "$work" || fail "cannot unpack $zip"
listing=$(cd "$work" && find . -type f | sort | tr '\n' ' ')
expected="./$name/LICENSE.txt ./$name/README.txt ./$name/huewhirl.exe ./$name/huewhirl.scr "
[ "$listing" = "$expected" ] || fail "the zip holds $listing, not $expected"
system_dlls='^(ADVAPI32|COMCTL32|GDI32|KERNEL32|USER32|msvcrt)\.dll$'
for program in huewhirl.exe huewhirl.scr; do
  headers=$(x86_64-w64-mingw32-objdump -p "$work/$name/$program")
  dlls=$(awk '/DLL Name:/ { print $3 }' <<<"$headers")
  others=$(grep -Ev "$system_dlls" <<<"$dlls" || true)
  [ -z "$others" ] || fail "$program needs $others beside it"
  grep -q 'Time/Date.*1970' <<<"$headers" || fail "$program carries its link time"
done
grep -q $'\r$' "$work/$name/README.txt" || fail "README.txt has no Windows line ends"
echo "-- $zip: $listing; system DLLs only, no link time"
