#!/bin/bash
# The maps of the tree: the README's ("How it is built") names every room of src/platform and
# every driver and presenter folder in them, and no room that is not there; driver.h's list of
# what drivers may use names every shared file of driver/.
# Usage: maps_test.sh README PLATFORM_DIR
set -u
readme=${1:?README} platform=${2:?src/platform}
map=$(awk '/^## How it is built/ { on = 1 } on && /^```/ { n++; next } on && n == 1' "$readme")
[ -n "$map" ] || { echo "FAIL: no map of the tree under '## How it is built' in $readme"; exit 1; }
failures=0

# The rooms: "  NAME/  what it holds" lines below src/platform/.
rooms=$(awk '/^src\/platform\// { on = 1; next } on && /^[^ ]/ { on = 0 } on && /^  [a-z_]+\// { print $1 }' <<<"$map" | tr -d / | sort)
present=$(find "$platform" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
for room in $(comm -13 - <(echo "$present") <<<"$rooms"); do
  echo "FAIL: src/platform/$room/ is not in the README's map"
  failures=$((failures + 1))
done
for room in $(comm -23 - <(echo "$present") <<<"$rooms"); do
  echo "FAIL: the README's map names src/platform/$room/, which is not there"
  failures=$((failures + 1))
done

# Each folder of a driver or a presenter, by its name, in its room's entry.
for room in driver presenter; do
  entry=$(awk -v room="  $room/" 'index($0, room) == 1 { on = 1; print; next } on && /^  [a-z_]+\// { on = 0 } on' <<<"$map")
  for folder in $(find "$platform/$room" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort); do
    grep -qw -- "$folder" <<<"$entry" && continue
    echo "FAIL: $room/$folder is not named in the README's entry for $room/"
    failures=$((failures + 1))
  done
done

# driver.h's rules name each shared helper of the drivers.
for helper in $(find "$platform/driver" -mindepth 1 -maxdepth 1 -name '*.h' ! -name driver.h -printf '%f\n' | sort); do
  grep -q -- "$helper" "$platform/driver/driver.h" && continue
  echo "FAIL: driver/$helper is not in driver/driver.h's list of the helpers a driver may use"
  failures=$((failures + 1))
done

((failures == 0)) && echo "-- the README's map names the $(wc -w <<<"$present") rooms of src/platform and their drivers' and presenters' folders; driver.h the drivers' helpers"
exit $((failures > 0))
