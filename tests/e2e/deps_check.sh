#!/usr/bin/env bash
# scripts/install-deps notes the packages it installs (those it named and what they pulled in) and
# --remove purges exactly those: packages that were there before stay, and when a package
# installed since needs one of them, nothing is removed and that package is named. Run against a
# fake dpkg-query and apt-get first on PATH, over a package list in a file, so that it changes
# nothing on this machine.
#
#   deps_check.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script="$here/../../scripts/install-deps"
work="$PWD/deps-check"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/bin"
db="$work/installed"
export FAKE_DB=$db FAKE_DEPENDS="$work/depends" FAKE_LOG="$work/apt.log"
export HUEWHIRL_DEPS_STATE="$work/state/installed-packages" TMPDIR="$work"
# What each package pulls in; glib's development files need python3, which is there before.
cat >"$FAKE_DEPENDS" <<'DEPENDS'
g++ gcc-12 cpp
libgtk-3-dev libgtk-3-0 libglib2.0-dev
libglib2.0-dev python3
clang-14 libllvm14
someapp git
otherapp cpp
DEPENDS
# There before: some of the test set, and cmake of the run set.
printf '%s\n' python3 git procps cmake >"$db"

cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
# dpkg-query -W -f=FORMAT [PACKAGE]: the status of one package, or every package as
# name:arch<TAB>installed.
[ "$1" = -W ] || exit 2
if [ $# -eq 3 ]; then
  grep -qx "$3" "$FAKE_DB" || exit 1
  echo -n 'install ok installed'
else
  sed 's/$/:amd64\tinstalled/' "$FAKE_DB"
fi
FAKE
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
# update, install NAMES (with what they depend on), purge NAMES (with what depends on them), and
# -s purge (prints what purge would remove, as apt-get does); --assume-no only tells. Talks as
# apt-get and dpkg do: a line for each package, debconf's note, and, with APT::Status-Fd=3, status
# lines on fd 3. A purge fails while FAKE_PURGE_FAILS names a file, which it then removes.
echo "apt-get $*" >>"$FAKE_LOG"
simulate=
names=()
while (($#)); do
  case $1 in
    -s | --assume-no) simulate=1 ;;
    -o) shift ;;
    -*) ;;
    *) names+=("$1") ;;
  esac
  shift
done
action=${names[0]}
names=("${names[@]:1}")
depends_of() { awk -v p="$1" '$1 == p { for (i = 2; i <= NF; i++) print $i }' "$FAKE_DEPENDS"; }
needing() { awk -v p="$1" '{ for (i = 2; i <= NF; i++) if ($i == p) print $1 }' "$FAKE_DEPENDS"; }
closure() {
  local next=("${@:2}") seen=() p
  while ((${#next[@]})); do
    p=${next[0]}
    next=("${next[@]:1}")
    [[ " ${seen[*]} " == *" $p "* ]] && continue
    seen+=("$p")
    mapfile -t -O "${#next[@]}" next < <("$1" "$p")
  done
  printf '%s\n' "${seen[@]}"
}
talk() {
  local i=0 p
  echo "debconf: delaying package configuration, since apt-utils is not installed" >&2
  for p in "$@"; do
    i=$((i + 1))
    echo "Selecting previously unselected package $p."
    { echo "dlstatus:$i:$((i * 50 / $#)):Retrieving file $i of $#" >&3; } 2>/dev/null
    { echo "pmstatus:$p:$((50 + i * 50 / $#)):Installing $p (amd64)" >&3; } 2>/dev/null
  done
}
case $action in
  update) ;;
  install)
    if [ -n "$simulate" ]; then
      echo "Need to get 1024 kB of archives."
    else
      mapfile -t new < <(closure depends_of "${names[@]}" | sort -u | comm -23 - <(sort "$FAKE_DB"))
      talk "${new[@]}"
      printf '%s\n' "${new[@]}" | sort -u - "$FAKE_DB" -o "$FAKE_DB"
    fi
    ;;
  purge)
    if [ -z "$simulate" ] && [ -n "${FAKE_PURGE_FAILS:-}" ] && [ -e "$FAKE_PURGE_FAILS" ]; then
      rm -f "$FAKE_PURGE_FAILS"
      echo "E: Sub-process /usr/bin/dpkg returned an error code (1)" >&2
      exit 100
    fi
    gone=$(closure needing "${names[@]}" | sort -u | comm -12 - <(sort "$FAKE_DB"))
    if [ -n "$simulate" ]; then
      sed 's/^/Purg /; s/$/ [1.0]/' <<<"$gone"
    else
      comm -23 <(sort "$FAKE_DB") <(echo "$gone") >"$FAKE_DB.new" && mv "$FAKE_DB.new" "$FAKE_DB"
    fi
    ;;
  *) exit 100 ;;
esac
FAKE
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH"

before=$(sort "$db")
run_set=$(bash "$script" --list run | sort)
test_set=$(bash "$script" --list test | sort)

# expect_noted WHAT SET: the noted packages are SET, one a line (sorted).
expect_noted() {
  local noted
  noted=$(sort "$HUEWHIRL_DEPS_STATE" 2>/dev/null)
  [ "$noted" = "$2" ] || fail "$1: noted $(echo $noted), not $(echo $2)"
}

out=$(bash "$script" run 2>&1) || fail "install-deps run failed: $out"
# The run set's missing packages and what they pulled in; not cmake, python3 or git.
expected=$(printf '%s\n' $(comm -23 <(echo "$run_set") <(echo "$before")) gcc-12 cpp libgtk-3-0 \
  libglib2.0-dev | sort -u)
expect_noted "install-deps run" "$expected"
comm -23 <(echo "$run_set") <(sort "$db") | grep -q . && fail "install-deps run left some of its set missing"
echo "-- install-deps run: noted $(wc -l <"$HUEWHIRL_DEPS_STATE") packages"

: >"$FAKE_LOG"
out=$(bash "$script" run 2>&1) || fail "install-deps run, again, failed: $out"
! grep -q 'install' "$FAKE_LOG" || fail "install-deps run, with everything there, ran: $(cat "$FAKE_LOG")"
expect_noted "install-deps run, again" "$expected"

out=$(bash "$script" test 2>&1) || fail "install-deps test failed: $out"
# What a newcomer sees: how far the download and the installation are, not dpkg's line for every
# package nor debconf's notes.
grep -q '^  download .* %' <<<"$out" && grep -q '^  dpkg .* 100 %' <<<"$out" ||
  fail "install-deps test showed no progress: $out"
grep -q 'Need to get' <<<"$out" || fail "install-deps test did not say how much it downloads: $out"
! grep -qE '^debconf:|^Selecting previously' <<<"$out" ||
  fail "install-deps test showed apt's noise: $(grep -E '^debconf:|^Selecting' <<<"$out" | head -n 3)"
expected=$(printf '%s\n' $expected $(comm -23 <(echo "$test_set") <(echo "$before")) libllvm14 | sort -u)
expect_noted "install-deps test" "$expected"
echo "-- install-deps test: noted $(wc -l <"$HUEWHIRL_DEPS_STATE") packages"

# Installed since, by someone else: one needs git (there before), one needs cpp (installed here).
apt-get install someapp otherapp >/dev/null 2>&1
all=$(sort "$db")
status=0
out=$(bash "$script" --remove 2>&1) || status=$?
((status == 1)) || fail "--remove, with otherapp needing cpp, ended with $status, not 1: $out"
grep -q 'would also remove these.*' <<<"$out" && grep -q '^  otherapp$' <<<"$out" ||
  fail "--remove did not name otherapp: $out"
[ "$(sort "$db")" = "$all" ] || fail "--remove that refused still removed: $(comm -23 <(echo "$all") <(sort "$db"))"
[ -s "$HUEWHIRL_DEPS_STATE" ] || fail "--remove that refused forgot the noted packages"
echo "-- --remove with otherapp needing cpp: refused, naming it"

apt-get purge otherapp
# A purge that fails keeps the note, so that --remove again purges them.
touch "$work/purge-fails"
status=0
out=$(FAKE_PURGE_FAILS="$work/purge-fails" bash "$script" --remove 2>&1) || status=$?
((status != 0)) || fail "--remove whose purge failed ended with status 0: $out"
grep -q 'purge failed' <<<"$out" && grep -q 'Sub-process /usr/bin/dpkg' <<<"$out" ||
  fail "--remove whose purge failed did not say so with apt's words: $out"
[ -s "$HUEWHIRL_DEPS_STATE" ] || fail "--remove whose purge failed forgot the noted packages"
echo "-- --remove whose purge failed: status $status, the note kept"
out=$(bash "$script" --remove 2>&1) || fail "--remove failed: $out"
left=$(sort "$db")
wanted=$(printf '%s\n' $before someapp | sort)
[ "$left" = "$wanted" ] || fail "after --remove installed: $(echo $left); wanted $(echo $wanted)"
[ ! -e "$(dirname "$HUEWHIRL_DEPS_STATE")" ] || fail "--remove left its note or its directory: $(ls -A "$(dirname "$HUEWHIRL_DEPS_STATE")")"
echo "-- --remove: left $(echo $left)"

out=$(bash "$script" --remove 2>&1) || fail "--remove with nothing noted failed: $out"
grep -q '^Nothing to remove' <<<"$out" || fail "--remove with nothing noted said: $out"
[ "$(sort "$db")" = "$wanted" ] || fail "--remove with nothing noted changed the packages"

((failures == 0)) || exit 1
echo "-- passed: deps"
