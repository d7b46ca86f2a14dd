#!/usr/bin/env bash
# The README gives the colour ring's facts in prose, which the build cannot fill in: each sentence
# below must be there and give the number the build took from the program's code (ring.env). A
# copy with each number changed in turn must be caught, so that the check itself is seen to work.
#
#   readme_facts_test.sh README ring.env
set -uo pipefail
readme=${1:?README}
facts=${2:?ring.env}
failures=0

# FACT|sentence, its number as ([0-9]+); a sentence may run over lines.
sentences=(
  'RING|a ring of ([0-9]+) palette entries'
  'TICKS_PER_SECOND|rotates the palette ([0-9]+) times a second'
  'PERIOD|returns to the start after ([0-9]+)'
  'PERIOD|writes all ([0-9]+) turns'
  'TICK_MS|turns as a looping animation, ([0-9]+) ms a frame'
)

declare -A fact
while IFS='=' read -r key value; do fact[$key]=$value; done <"$facts"

# problems TEXT: one line for each sentence missing from TEXT or giving another number.
problems() {
  local text=$1 entry key pattern rest
  for entry in "${sentences[@]}"; do
    key=${entry%%|*} pattern=${entry#*|}
    [ -n "${fact[$key]:-}" ] || {
      echo "$facts gives no $key"
      continue
    }
    rest=$text
    [[ $rest =~ $pattern ]] || echo "no sentence '$pattern' (the ring's $key, ${fact[$key]})"
    while [[ $rest =~ $pattern ]]; do
      [ "${BASH_REMATCH[1]}" = "${fact[$key]}" ] ||
        echo "'${BASH_REMATCH[0]}' gives ${BASH_REMATCH[1]}, the build's $key is ${fact[$key]}"
      rest=${rest#*"${BASH_REMATCH[0]}"}
    done
  done
}

# The README as one line: sentences wrap.
text=$(tr -s '\n ' '  ' <"$readme")
found=$(problems "$text")
if [ -n "$found" ]; then
  echo "FAIL: $readme disagrees with the build's facts ($facts):" >&2
  echo "$found" >&2
  failures=$((failures + 1))
fi

for entry in "${sentences[@]}"; do
  pattern=${entry#*|}
  [[ $text =~ $pattern ]] || continue
  wrong=${BASH_REMATCH[0]/${BASH_REMATCH[1]}/$((BASH_REMATCH[1] + 1))}
  if [ -z "$(problems "${text/"${BASH_REMATCH[0]}"/$wrong}")" ]; then
    echo "FAIL: a README saying '$wrong' would pass" >&2
    failures=$((failures + 1))
  fi
done

((failures == 0)) && echo "-- $readme gives the ring's facts as the build has them: ${#sentences[@]} sentences"
((failures == 0))
