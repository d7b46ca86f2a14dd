# shellcheck shell=bash disable=SC2034  # (sets variables for the scripts that source it)
# Shared pieces of the end-to-end cases, sourced by them: an X server with a window manager, the
# program in it, and looking at what it shows. Every wait has a deadline; everything started here
# is ended by its process id when the case ends. Screenshots stay in the working directory.
#
# Needs HUEWHIRL (the program) and HUEWHIRL_SNAPSHOT (the figure renderer) in the environment,
# and for the ring's turning HUEWHIRL_RING_ENV (the build's ring.env, which CTest passes).
# E2E_PRESENTER=gl runs a case with the GL presenter forced (HUEWHIRL_PRESENTER=gl); unset, the
# program chooses, and must choose shared memory: no server here has a hardware GL. Either way the
# program's debug line says which it took.

E2E_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=
RUNTIME_DIR=
TITLE='Huewhirl - by the Huewhirl team'
RING_PERIOD=
RING_TICK_MS=
# Pictures compare in FIGURE_BITS bits a primary when set (a display of fewer than 8).
FIGURE_BITS=
# Deadlines stretch on slow machines: E2E_DEADLINE_SCALE=3 triples them.
DEADLINE_SCALE=${E2E_DEADLINE_SCALE:-1}

STARTED=()
APP_PID=
WIN=

say() { echo "-- $*"; }

# skip REASON: the case cannot run on this machine. CTest takes status 77 for "skipped"; under
# CI=true nothing may pass by being skipped, so there it is a failure.
skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL (CI=true, so not skipped): $*" >&2
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 77
}

# The Debian packages of the commands the cases run, for saying what to install.
declare -A E2E_PACKAGE=(
  [Xvfb]=xvfb [openbox]=openbox [xdotool]=xdotool [xprop]=x11-utils [xwininfo]=x11-utils
  [import]=imagemagick [convert]=imagemagick [identify]=imagemagick [python3]=python3
  [weston]=weston [weston-screenshooter]=weston [desktop-file-validate]=desktop-file-utils
  [appstreamcli]=appstream [groff]=groff-base
  [xscreensaver]=xscreensaver [xscreensaver-command]=xscreensaver [xtrace]=xtrace
  [runuser]=util-linux [prlimit]=util-linux [unshare]=util-linux [xscreensaver-settings]=xscreensaver
  [i3]=i3-wm [i3-msg]=i3-wm [sway]=sway [swaymsg]=sway [grim]=grim [wtype]=wtype [swayidle]=swayidle [strace]=strace
  [xsecurelock]=xsecurelock
)
# What every case in an X server runs (with start_x, openbox too).
E2E_X_TOOLS=(Xvfb xdotool xprop xwininfo import convert identify python3)

# need COMMAND...: skips the case, naming what is missing, unless every COMMAND is installed.
need() {
  local tool missing=()
  for tool in "$@"; do
    type -P "$tool" >/dev/null || missing+=("$tool${E2E_PACKAGE[$tool]:+ (${E2E_PACKAGE[$tool]})}")
  done
  ((${#missing[@]} == 0)) && return 0
  local list
  list=$(printf ', %s' "${missing[@]}")
  skip "not installed: ${list:2}"
}

# The X clients and picture tools get deadlines too: a hung server must not hang a case.
for tool in xdotool xprop xwininfo import convert identify; do
  eval "$tool() { timeout \$((20 * DEADLINE_SCALE)) $tool \"\$@\"; }"
done
unset tool

fail() {
  echo "FAIL: $*" >&2
  if [ -n "$APP_PID" ] && [ -s "$WORK/program.err" ]; then
    echo "program's stderr ($WORK/program.err):" >&2
    tail -n 20 "$WORK/program.err" >&2
  fi
  exit 1
}

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# wait_for SECONDS WHAT COMMAND...: repeats COMMAND until it succeeds; false after the deadline,
# or at once when COMMAND returns 2 (nothing left to wait for: the program ended).
wait_for() {
  local what=$2 end=$(($(now_ms) + $1 * 1000 * DEADLINE_SCALE)) status
  shift 2
  while :; do
    "$@" && return 0
    status=$?
    if ((status == 2)); then
      echo "stopped waiting for $what: the program ended" >&2
      return 2
    fi
    if (($(now_ms) > end)); then
      echo "timed out waiting for $what" >&2
      return 1
    fi
    sleep 0.05
  done
}

alive() { kill -0 "$1" 2>/dev/null; }

# running COMMAND...: COMMAND's status while the program runs; 2 (nothing to wait for) once it
# ended.
running() { alive "$APP_PID" || return 2; "$@"; }

# How the program is doing, for messages: "running", or how it ended.
program_state() {
  if alive "$APP_PID"; then
    echo running
    return
  fi
  local status=0
  wait "$APP_PID" 2>/dev/null || status=$?
  if ((status > 128)); then
    echo "ended by signal $((status - 128)) ($(kill -l $((status - 128))))"
  else
    echo "ended with status $status"
  fi
}

# wait_running SECONDS WHAT COMMAND...: wait_for while the program runs; when it ends meanwhile,
# the case fails at once, saying how it ended, instead of waiting out the deadline.
wait_running() {
  local what=$2 status=0
  wait_for "$1" "$what" running "${@:3}" || status=$?
  ((status == 2)) && fail "the program $(program_state) while waiting for $what"
  return "$status"
}

stop_all() {
  local i pid
  for ((i = ${#STARTED[@]} - 1; i >= 0; i--)); do
    pid=${STARTED[i]}
    alive "$pid" && kill -TERM "$pid" 2>/dev/null
  done
  for pid in "${STARTED[@]}"; do
    for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
    alive "$pid" && kill -KILL "$pid" 2>/dev/null
  done
  # Decoded pels are large, and the pictures they came from are kept beside them.
  [ -n "$WORK" ] && rm -f "$WORK"/*.rgb
  [ -n "$NOBODY_DIR" ] && rm -rf "$NOBODY_DIR"
  return 0
}
# end_all: at the case's end, also the runtime directory goes (a case may start servers again
# after a stop_all).
end_all() {
  stop_all
  [ -n "$RUNTIME_DIR" ] && rm -rf "$RUNTIME_DIR"
  return 0
}
trap end_all EXIT

# prepare_work NAME: a fresh directory NAME under the current one for the case's files, and a
# private desktop environment: no session bus, no user settings. The runtime directory, where
# compositors put their sockets, is a short one of its own under /tmp (mode 0700, gone at the
# end): a socket's path has room for 107 bytes, which a build tree in a deep checkout exceeds.
prepare_work() {
  WORK="$PWD/${E2E_PRESENTER:+$E2E_PRESENTER-}$1"
  rm -rf "$WORK"
  mkdir -p "$WORK/config" "$WORK/cache"
  RUNTIME_DIR=$(mktemp -d /tmp/huewhirl-run.XXXXXX) || fail "cannot make a runtime directory in /tmp"
  export XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$RUNTIME_DIR"
  export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY GDK_SCALE GDK_DPI_SCALE
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Openbox as Debian installs it: its keys and menus are the window manager's users have (Alt+Space
# opens openbox's own window menu, for one), so no case may count on keys that it takes.
OPENBOX_RC=/etc/xdg/openbox/rc.xml

# start_x [SCREEN]: Xvfb on a free display, openbox in its stock settings managing it; exports
# DISPLAY.
start_x() {
  need openbox "${E2E_X_TOOLS[@]}"
  [ -f "$OPENBOX_RC" ] || fail "no $OPENBOX_RC: openbox's stock settings are missing"
  start_x_alone "$@"
  openbox --config-file "$OPENBOX_RC" --sm-disable --debug >"$WORK/openbox.log" 2>&1 &
  STARTED+=($!)
  wait_for 20 "openbox to manage the screen" wm_running || fail "openbox did not start (see $WORK/openbox.log)"
  # The first key xdotool sends comes from the server's test keyboard, whose keymap replaces the
  # core one: openbox then drops and takes again every key it binds, and a key sent meanwhile
  # (Alt+F4, say) slips past it to the program. So one key no one binds goes first, and the cases
  # start once openbox has taken its keys again (its debug output says when it starts to).
  # The switch is the server's at once; where the two keymaps agree there is none, and nothing
  # to wait for.
  xdotool key shift
  wait_for 3 "openbox to take its keys again" grep -q 'Keyboard map changed' "$WORK/openbox.log" 2>/dev/null ||
    say "openbox saw no change of keymap"
  sleep 0.3
  say "X server $DISPLAY ($SCREEN) with openbox"
}

# start_x_alone [SCREEN]: Xvfb on a free display (with XVFB_OPTIONS too, when set), no window
# manager; exports DISPLAY, sets SCREEN.
start_x_alone() {
  local screen=${1:-1920x1080x24}
  SCREEN=$screen
  need "${E2E_X_TOOLS[@]}"
  : >"$WORK/display"
  # -noreset: by default the server resets whenever its last client leaves, and a client that
  # connects meanwhile (the window manager, while the waits' xprop come and go) is turned away.
  # shellcheck disable=SC2086  # XVFB_OPTIONS: more of the server's options, a word each
  Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp ${XVFB_OPTIONS:-} 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  STARTED+=($!)
  wait_for 20 "Xvfb to report its display" test -s "$WORK/display" ||
    fail "Xvfb did not start (see $WORK/xvfb.log)"
  DISPLAY=":$(head -n 1 "$WORK/display")"
  export DISPLAY GDK_BACKEND=x11
}

# open_foreign WxH [input-only]: the test's own window (the daemon's, as it were); sets FOREIGN to
# its id.
open_foreign() {
  coproc FOREIGN_IO { exec "$E2E_FOREIGN_WINDOW" "$@" 2>"$WORK/foreign.err"; }
  STARTED+=("$FOREIGN_IO_PID")
  read -r -t $((20 * DEADLINE_SCALE)) FOREIGN <&"${FOREIGN_IO[0]}" ||
    fail "the test's window did not open ($(cat "$WORK/foreign.err"))"
  say "the test's window $FOREIGN, $*"
}

# start_closed COMMAND...: COMMAND with its standard streams closed, as some launchers and cron
# jobs start programs; sets APP_PID.
start_closed() {
  "$@" 0<&- 1>&- 2>&- &
  APP_PID=$!
  STARTED+=("$APP_PID")
  say "started $* as pid $APP_PID, its standard streams closed"
}

# expect_null_streams: the running program has /dev/null on descriptors 0, 1 and 2, so that
# nothing it opened (the display's connection, a file) took their place.
expect_null_streams() {
  local fd target
  for fd in 0 1 2; do
    target=$(readlink "/proc/$APP_PID/fd/$fd") || fail "descriptor $fd is closed"
    [ "$target" = /dev/null ] || fail "descriptor $fd is $target, not /dev/null"
  done
  say "descriptors 0, 1 and 2 are /dev/null"
}

# start_program [VAR=value...]: the program with extra environment, as if started from a terminal
# (SIGINT not ignored, as it would be for a background job).
start_program() {
  env --default-signal=INT G_MESSAGES_DEBUG=Huewhirl ${E2E_PRESENTER:+HUEWHIRL_PRESENTER=$E2E_PRESENTER} \
    "$@" "$HUEWHIRL" >"$WORK/program.out" 2>"$WORK/program.err" &
  APP_PID=$!
  STARTED+=("$APP_PID")
  say "started $HUEWHIRL as pid $APP_PID $*"
}

# The faults that make the program's presenters give way, for presenters_took_over: GL asked for
# and made to fail to start, shared memory made to fail at its second picture; the toolkit's
# drawing takes over.
PRESENTER_FAULTS=(HUEWHIRL_PRESENTER=gl HUEWHIRL_PRESENTER_FAULT=gl:start,shm:2)
# presenters_took_over: after a start with PRESENTER_FAULTS, the debug log says shared memory
# took over from GL, then the toolkit's drawing from shared memory, and stderr the one line
# saying GL failed (FILE: where the program's stderr went, beside a protocol log).
presenters_took_over() {
  local err=${1:-$WORK/program.err} said lines
  lines=$(grep -a -o 'presenter: .*' "$WORK/program.out")
  say "the presenters: $(tr '\n' '|' <<<"$lines")"
  [ "$lines" = "presenter: shm (HUEWHIRL_PRESENTER=gl: no usable GL: made to fail (HUEWHIRL_PRESENTER_FAULT))
presenter: cairo (HUEWHIRL_PRESENTER=gl: shm failed: made to fail (HUEWHIRL_PRESENTER_FAULT))" ] ||
    fail "the presenters did not take over in turn: $lines"
  said=$(grep -a -v '^\[' "$err" | grep -a 'huewhirl: ')
  [ "$said" = "huewhirl: cannot present with GL: made to fail (HUEWHIRL_PRESENTER_FAULT); presenting through shared memory" ] ||
    fail "stderr is not the one line saying that GL failed: $said"
}

# Visible windows of the program whose name matches the regular expression, one id a line.
program_windows() {
  xdotool search --all --onlyvisible --pid "$APP_PID" --name "$1" 2>/dev/null || true
}

find_main_window() {
  alive "$APP_PID" || return 2
  WIN=$(program_windows "^${TITLE}\$" | head -n 1)
  [ -n "$WIN" ]
}

# Waits for the program's window with the full title; sets WIN.
wait_main_window() {
  wait_for 30 "a visible window titled '$TITLE'" find_main_window ||
    fail "no window titled '$TITLE' appeared (program $(program_state))"
  say "window $WIN: '$(xdotool getwindowname "$WIN")'"
  expect_presenter
}

presenter_said() { alive "$APP_PID" || return 2; grep -q 'Huewhirl-DEBUG: .*presenter: ' "$WORK/program.out"; }

# The program's debug line (on stdout) says it presents with gl when E2E_PRESENTER=gl, else shm.
expect_presenter() {
  local want=${E2E_PRESENTER:-shm} line
  wait_for 10 "the debug line naming the presenter" presenter_said ||
    fail "the program named no presenter on stdout (G_MESSAGES_DEBUG=Huewhirl)"
  line=$(grep -m 1 -o 'presenter: .*' "$WORK/program.out")
  [[ $line == "presenter: $want "* ]] || fail "the program presents otherwise than with $want: $line"
  say "$line"
}

# geometry ID: sets GEO_X GEO_Y (on the screen) GEO_W GEO_H of an X window. (xdotool's own
# getwindowgeometry misplaces windows that the window manager framed.)
geometry() {
  local info
  info=$(xwininfo -id "$1") || return 1
  GEO_X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  GEO_Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  GEO_W=$(sed -n 's/.*Width: *//p' <<<"$info")
  GEO_H=$(sed -n 's/.*Height: *//p' <<<"$info")
}

# Sets WIN_W WIN_H (the X window's size, frame borders drawn by the program included).
window_size() {
  geometry "$1"
  WIN_W=$GEO_W WIN_H=$GEO_H
}

# capture COMMAND...: runs COMMAND, which takes a picture, and notes in LOOK_FROM and LOOK_TO
# (microseconds since the epoch) the times between which the picture was taken: what a look
# decodes after it does not count.
capture() {
  local status=0
  LOOK_FROM=${EPOCHREALTIME/./}
  "$@" || status=$?
  LOOK_TO=${EPOCHREALTIME/./}
  return $status
}

# shoot NAME: the window's pels into NAME.png (kept) and NAME.rgb; sets SHOT_W SHOT_H (and, as
# capture, LOOK_FROM LOOK_TO). With SHOOT_FROM=screen, what the screen shows where the window lies
# (a shot of the root window, cropped): what a compositing manager made of the window's pels.
shoot() {
  SHOT="$WORK/$1.png"
  if [ "${SHOOT_FROM:-}" = screen ]; then
    geometry "${2:-$WIN}" || return 1
    capture import -window root -crop "${GEO_W}x${GEO_H}+${GEO_X}+${GEO_Y}" +repage "$SHOT" \
      2>>"$WORK/import.log" || return 1
  else
    capture import -window "${2:-$WIN}" "$SHOT" 2>>"$WORK/import.log" || return 1
  fi
  convert "$SHOT" -alpha off -depth 8 "rgb:$WORK/$1.rgb" 2>>"$WORK/import.log" || return 1
  read -r SHOT_W SHOT_H < <(identify -format '%w %h\n' "$SHOT")
}

shoot_screen() {
  import -window root "$WORK/$1.png" 2>>"$WORK/import.log" && say "screen: $WORK/$1.png"
}

# The colours the figure can show: every ring colour appears at every pel over a whole turn.
ring_colours() {
  [ -s "$WORK/ring.rgb" ] && return
  timeout 120 "$HUEWHIRL_SNAPSHOT" --size 48x48 --gif "$WORK/ring.gif" || fail "$HUEWHIRL_SNAPSHOT failed"
  convert "$WORK/ring.gif" -coalesce -depth 8 "rgb:$WORK/ring.rgb" || fail "cannot decode $WORK/ring.gif"
}

# locate NAME: finds the client in screenshot NAME; sets CLIENT_X CLIENT_Y CLIENT_W CLIENT_H.
locate() {
  ring_colours
  local found
  found=$(python3 "$E2E_HERE/figure_match.py" locate --ring "$WORK/ring.rgb" --image "$WORK/$1.rgb" \
    --image-size "${SHOT_W}x${SHOT_H}" ${FIGURE_BITS:+--bits "$FIGURE_BITS"} 2>&1) || {
    MISMATCH=$found
    return 1
  }
  read -r CLIENT_X CLIENT_Y CLIENT_W CLIENT_H <<<"$found"
}

# match NAME [EXCLUDE]: which rotation screenshot NAME shows at the client rectangle; sets K, or
# leaves the difference in MISMATCH. EXCLUDE (x,y,w,h in the window) is left out of the compare.
match() {
  ring_colours
  local out
  if out=$(python3 "$E2E_HERE/figure_match.py" match --snapshot "$HUEWHIRL_SNAPSHOT" --work "$WORK" \
    --ring "$WORK/ring.rgb" --ring-size 48x48 --size "${CLIENT_W}x${CLIENT_H}" \
    --image "$WORK/$1.rgb" --image-size "${SHOT_W}x${SHOT_H}" --rect "$CLIENT_X,$CLIENT_Y" \
    ${2:+--exclude "$2"} ${FIGURE_BITS:+--bits "$FIGURE_BITS"} 2>&1); then
    K=$out
    return 0
  fi
  MISMATCH=$out
  return 1
}

# One try of expect_figure.
figure_try() {
  local name=$1 size=$2 exclude=$3
  alive "$APP_PID" || return 2
  CLIENT_X='?' CLIENT_Y='?' CLIENT_W='?' CLIENT_H='?'
  shoot "$name" || return 1
  locate "$name" || return 1
  if [ -n "$size" ] && [ "${CLIENT_W}x${CLIENT_H}" != "$size" ]; then
    MISMATCH="client is ${CLIENT_W}x${CLIENT_H}, not $size"
    return 1
  fi
  match "$name" "$exclude"
}

# expect_figure NAME [WxH] [EXCLUDE]: waits until the window shows the figure at the client's size
# (WxH if given) under some rotation; sets CLIENT_* and K.
expect_figure() {
  local name=$1 size=${2:-} exclude=${3:-}
  MISMATCH=
  if ! wait_for 20 "the figure in screenshot $name" figure_try "$name" "$size" "$exclude"; then
    alive "$APP_PID" || fail "the program $(program_state) before it showed the figure (screenshot $name)"
    fail "the window does not show the figure${size:+ at $size}: ${MISMATCH:-program ended}" \
      "(last screenshot: $SHOT, client ${CLIENT_W}x${CLIENT_H}+${CLIENT_X}+${CLIENT_Y})"
  fi
  say "$name: client ${CLIENT_W}x${CLIENT_H} at +${CLIENT_X}+${CLIENT_Y} of the window shows rotation $K ($SHOT)"
}

# overlay NAME: which rotation screenshot NAME shows at the client rectangle, with the display
# hack's frame rate over its bottom-left corner (white text on a black box, everything else the
# exact figure); sets K, BOX_W and BOX_H, or leaves the difference in MISMATCH.
overlay() {
  ring_colours
  local out
  if out=$(python3 "$E2E_HERE/figure_match.py" overlay --snapshot "$HUEWHIRL_SNAPSHOT" --work "$WORK" \
    --ring "$WORK/ring.rgb" --ring-size 48x48 --size "${CLIENT_W}x${CLIENT_H}" \
    --image "$WORK/$1.rgb" --image-size "${SHOT_W}x${SHOT_H}" --rect "$CLIENT_X,$CLIENT_Y" 2>&1); then
    read -r K BOX_W BOX_H <<<"$out"
    return 0
  fi
  MISMATCH=$out
  return 1
}

# whole_client ID: the client is all of window ID (a window the display hack draws in); sets WIN
# and CLIENT_*.
whole_client() {
  WIN=$1
  geometry "$WIN" || fail "no window $WIN"
  CLIENT_X=0 CLIENT_Y=0 CLIENT_W=$GEO_W CLIENT_H=$GEO_H
}

rate_box_try() {
  alive "$APP_PID" || return 2
  shoot "$1" && overlay "$1"
}

# expect_rate_box NAME: waits until the client (whole_client) shows the frame rate over the figure;
# sets K, BOX_W and BOX_H.
expect_rate_box() {
  MISMATCH=
  if ! wait_for 20 "the frame rate over the figure in screenshot $1" rate_box_try "$1"; then
    alive "$APP_PID" || fail "the program $(program_state) before it showed the frame rate (screenshot $1)"
    fail "the window does not show the frame rate over the figure: ${MISMATCH:-program ended} (last screenshot: $SHOT)"
  fi
  say "$1: the ${CLIENT_W}x${CLIENT_H} client shows rotation $K with a ${BOX_W}x${BOX_H} box of text in its bottom-left corner ($SHOT)"
}

# look_pair NAME GAP [EXCLUDE]: two looks at the client learnt before, NAME-a and, GAP seconds
# later, NAME-b, each by the command in TURNING_SHOOT given the look's name (a compositor's
# screenshot, as shoot sets SHOT SHOT_W SHOT_H), else shoot; then each matched, by TURNING_MATCH
# (overlay: with the frame rate in the corner) or match. Sets FIRST and K, their rotations; STEP,
# the ticks from the one to the other modulo the ring's period, counted the way it turns; and
# APART_US, the most time that lay between the two pictures, and NEAR_US, the least (from the
# captures' own times where the look says them, as capture does, else the whole looks'). Decoding
# comes after both captures, so that a loaded machine spreads the pair no more than it must.
look_pair() {
  local name=$1 gap=$2 exclude=${3:-} look=${TURNING_SHOOT:-shoot} how=${TURNING_MATCH:-match}
  local from from_a to_a which
  ring_facts
  for which in a b; do
    [ "$which" = b ] && { sleep "$gap" || fail "sleep $gap failed"; }
    LOOK_FROM=
    from=${EPOCHREALTIME/./}
    # shellcheck disable=SC2086  # (the command splits into its words)
    if ! $look "$name-$which"; then
      alive "$APP_PID" || fail "the program $(program_state) before the ring's turning was seen ($name)"
      fail "cannot take screenshots"
    fi
    [ -n "$LOOK_FROM" ] || LOOK_FROM=$from LOOK_TO=${EPOCHREALTIME/./}
    [ "$which" = a ] && from_a=$LOOK_FROM to_a=$LOOK_TO
  done
  APART_US=$((LOOK_TO - from_a)) NEAR_US=$((LOOK_FROM - to_a))
  # The middle of each capture: where the picture was taken, give or take half its length.
  MIDDLES_US=$(((LOOK_FROM + LOOK_TO - from_a - to_a) / 2))
  "$how" "$name-a" "$exclude" || fail "$WORK/$name-a.png: $MISMATCH"
  FIRST=$K
  "$how" "$name-b" "$exclude" || fail "$WORK/$name-b.png: $MISMATCH"
  STEP=$(((K - FIRST + RING_PERIOD) % RING_PERIOD))
}

# step_rate NAME HIGH [overlay]: how fast the ring turns at the client learnt before, from two
# looks about a second apart (each timed at the middle of its capture): sets RATE, steps a second
# to one decimal. At HIGH steps a second the ring could turn a whole turn between two pictures
# that lie farther apart than that: those are taken again (closer where a second is too long).
# With overlay, the looks may show the frame rate in the corner.
step_rate() {
  local name=$1 high=$2 how=${3:-match} gap whole_us try
  ring_facts
  whole_us=$(awk -v p="$RING_PERIOD" -v h="$high" 'BEGIN { printf "%d", p * 1e6 / h }')
  gap=$(awk -v w="$whole_us" 'BEGIN { g = w / 2e6; printf "%.2f", g < 1 ? g : 1 }')
  for try in 1 2 3 4 5; do
    TURNING_MATCH=$how look_pair "$name-$try" "$gap"
    if ((APART_US < whole_us)); then
      RATE=$(awk -v steps="$STEP" -v us="$MIDDLES_US" 'BEGIN { printf "%.1f", steps * 1e6 / us }')
      [ -n "$RATE" ] || fail "$name: no rate from rotations $FIRST and $K"
      say "$name: rotation $FIRST, then $K $((MIDDLES_US / 1000)) ms later: $RATE steps a second"
      return 0
    fi
    say "$name-$try: the pictures lay up to $((APART_US / 1000)) ms apart, in which the ring can" \
      "turn a whole turn at $high steps a second: taken again"
  done
  fail "$name: no two looks came within a whole turn at $high steps a second" \
    "($((whole_us / 1000)) ms) of each other (last: $((APART_US / 1000)) ms)"
}

# rate_within NAME LOW HIGH [overlay]: the ring turns LOW to HIGH steps a second (step_rate); a
# few looks are tried, as a stalled machine can slow one pair down.
rate_within() {
  local try rates=
  for try in 1 2 3; do
    step_rate "$1-$try" "$3" "${4:-match}"
    rates+=" $RATE"
    awk -v r="$RATE" -v lo="$2" -v hi="$3" 'BEGIN { exit !(r >= lo && r <= hi) }' && return 0
  done
  fail "$1: the ring turned$rates steps a second, not $2 to $3"
}

# expect_turning NAME [EXCLUDE]: two looks a moment apart (look_pair) show the ring turned forward,
# by less than half a turn, at the client learnt before. Which way it turned can be told only of
# pictures less than half a turn apart at the program's pace (TURNING_TICK_MS a tick, else the
# program's own tick): a pair that lay farther apart, on a loaded machine, is said and taken
# again. A few judged pairs are tried, as a stalled machine can make one pair look still.
expect_turning() {
  local name=$1 exclude=${2:-} try=0 judged=0 steps='' half_us
  ring_facts
  half_us=$((RING_PERIOD * ${TURNING_TICK_MS:-$RING_TICK_MS} * 1000 / 2))
  while ((judged < 5 && try < 15)); do
    try=$((try + 1))
    look_pair "$name-$try" 0.1 "$exclude"
    steps+=" $FIRST->$K ($((NEAR_US / 1000))-$((APART_US / 1000)) ms)"
    if ((APART_US >= half_us)); then
      say "$name-$try: rotation $FIRST, then $K, up to $((APART_US / 1000)) ms later: half a turn" \
        "($((half_us / 1000)) ms) or more, so which way it turned cannot be told; taken again"
      continue
    fi
    judged=$((judged + 1))
    if ((STEP > 0 && STEP <= RING_PERIOD / 2)); then
      say "$name: rotation $FIRST, then $K $((NEAR_US / 1000)) to $((APART_US / 1000)) ms later:" \
        "the ring turned forward by $STEP ticks ($SHOT)"
      return 0
    fi
  done
  ((judged > 0)) || fail "$name: no two looks came within half a turn ($((half_us / 1000)) ms) of" \
    "each other:$steps (last: $SHOT)"
  fail "the ring did not turn forward between two looks less than half a turn apart:$steps" \
    "(last: $SHOT)"
}

# The context switches so far of all of PID's threads, voluntary or not: each is a wake-up. With
# GL forced (E2E_PRESENTER=gl: Mesa's llvmpipe here) the software rasterizer's threads and Mesa's
# shader cache writers are left out: they finish the GL's own work (a cache write seconds later
# on a loaded machine) and run only where a software GL was asked for by name.
context_switches() {
  local task status key value total=0 comm
  for task in /proc/"$1"/task/*; do
    status=$task/status
    if [ "${E2E_PRESENTER:-}" = gl ]; then
      comm=$(<"$task/comm") 2>/dev/null || continue
      [[ $comm =~ ^llvmpipe-|:disk\$ ]] && continue
    fi
    while read -r key value _; do
      case $key in voluntary_ctxt_switches: | nonvoluntary_ctxt_switches:) total=$((total + value)) ;; esac
    done 2>/dev/null <"$status"
  done
  echo "$total"
}

QUIET_PID=
# Whether QUIET_PID woke at most twice in each of the two seconds from now; 2 once it ended.
quiet_seconds() {
  alive "$QUIET_PID" || return 2
  local a b c
  a=$(context_switches "$QUIET_PID")
  sleep 1
  b=$(context_switches "$QUIET_PID")
  ((b - a <= 2)) || return 1
  sleep 1
  c=$(context_switches "$QUIET_PID")
  ((c - b <= 2))
}

# expect_quiet NAME PID: with nothing of it to be seen, PID's threads together wake at most twice
# a second over 3 s: no tick of the cycler, no picture. What was under way when it went out of
# sight may take a moment on a loaded machine (a software GL's last frame wakes all its threads
# at once): the 3 s begin once two seconds in a row were that quiet (at QUIET_SINCE, seconds
# since the epoch). Counts events, not time.
QUIET_SINCE=
expect_quiet() {
  local name=$1 a b
  QUIET_PID=$2
  wait_for 15 "$name: the program to fall quiet" quiet_seconds ||
    fail "$name: the program $QUIET_PID still wakes more than twice a second ($(context_switches "$QUIET_PID") context switches so far)"
  QUIET_SINCE=$EPOCHREALTIME
  a=$(context_switches "$QUIET_PID")
  sleep 3
  b=$(context_switches "$QUIET_PID")
  alive "$QUIET_PID" || fail "$name: the program $QUIET_PID ended"
  say "$name: $((b - a)) wake-ups in 3 s"
  ((b - a <= 6)) || fail "$name: the program woke $((b - a)) times in 3 s, more than twice a second"
}

# ring_facts: sets RING_PERIOD, the ticks after which the ring is as built again (the modulus of
# a rotation), and RING_TICK_MS, the program's tick, from the facts the build took from its code. Builtins only: a case may
# run with a PATH of a few commands.
ring_facts() {
  [ -n "$RING_PERIOD" ] && return 0
  local file=${HUEWHIRL_RING_ENV:-} key value
  [ -r "$file" ] || fail "HUEWHIRL_RING_ENV names no readable file of the ring's facts: '$file'" \
    "(ring.env in the build directory)"
  while IFS='=' read -r key value; do
    case $key in
      PERIOD) RING_PERIOD=$value ;;
      TICK_MS) RING_TICK_MS=$value ;;
    esac
  done <"$file"
  [[ $RING_PERIOD =~ ^[1-9][0-9]*$ ]] || fail "$file gives no period of the ring"
  [[ $RING_TICK_MS =~ ^[1-9][0-9]*$ ]] || fail "$file gives no tick of the ring"
}

# focus_main [ID]: the main window, or window ID, gets the keyboard.
focus_main() {
  local id=${1:-$WIN}
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id"
}

# A popup of the program (its menu: a window the window manager does not manage); sets POPUP.
find_popup() {
  local id
  POPUP=
  for id in $(program_windows '.*'); do
    if [ "$id" != "$WIN" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
      POPUP=$id
      return 0
    fi
  done
  return 1
}

# open_system_menu HOW: HOW is a key (F10, alt+space) or "button" (a click on the header bar's
# start, where the menu button sits: the header bar spans the top border to the client).
open_system_menu() {
  focus_main
  case $1 in
    button)
      local header=$((CLIENT_Y - CLIENT_X))
      xdotool mousemove --window "$WIN" $((CLIENT_X + header / 2)) $((CLIENT_X + header / 2)) click 1
      ;;
    *) xdotool key "$1" ;;
  esac
  if ! wait_for 10 "the system menu" find_popup; then
    shoot_screen menu-missing
    fail "the system menu did not open with $1"
  fi
  say "system menu open ($1): window $POPUP"
  sleep 0.2
}

menu_closed() { ! find_popup; }

# choose KEY...: keys in the open menu, the last of which picks the item; waits for it to close.
choose() {
  xdotool key --delay 80 "$@"
  wait_for 10 "the system menu to close" menu_closed || {
    shoot_screen menu-stuck
    fail "the menu stayed open after $*"
  }
}

# wait_exit SECONDS: waits for the program to end; sets STATUS.
wait_exit() {
  if ! wait_for "$1" "the program to end" eval '! alive "$APP_PID"'; then
    shoot_screen still-running
    fail "the program is still running"
  fi
  STATUS=0
  wait "$APP_PID" || STATUS=$?
  say "program ended with status $STATUS"
}

# Pids of PID's descendants named NAME, one a line.
descendants_named() {
  local child
  for child in $(pgrep -P "$1"); do
    [ "$(ps -o comm= -p "$child")" = "$2" ] && echo "$child"
    descendants_named "$child" "$2"
  done
}

# start_weston NAME WxH [OPTION...]: a headless weston on socket NAME with an output of WxH, the
# options added; WAYLAND_DISPLAY names it. Skips the case when it does not come up.
start_weston() {
  local socket=$1 size=$2
  shift 2
  weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config \
    --width="${size%x*}" --height="${size#*x}" "$@" >"$WORK/weston.log" 2>&1 &
  weston_pid=$!
  STARTED+=("$weston_pid")
  compositor_up() { alive "$weston_pid" && [ -S "$XDG_RUNTIME_DIR/$socket" ]; }
  if ! wait_for 20 "weston's socket" compositor_up; then
    tail -n 5 "$WORK/weston.log"
    skip "headless weston${*:+ ($*)} did not start (see $WORK/weston.log)"
  fi
  say "weston (headless${*:+, $*}) on $socket"
  export WAYLAND_DISPLAY=$socket
}

# compositor_dirs DIR: DIR/runtime (mode 0700) and DIR/home for a compositor run as an
# unprivileged user; sets AS_USER to the command words that run it so (none when not root,
# nobody when root: sway and phoc refuse root).
compositor_dirs() {
  mkdir -p "$1/runtime" "$1/home" && chmod 700 "$1/runtime" || fail "cannot make $1's directories"
  AS_USER=()
  if [ "$(id -u)" -eq 0 ]; then
    need setpriv
    chown nobody "$1/runtime" "$1/home" || fail "cannot give $1's directories to nobody"
    AS_USER=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
}
# need_daemon PROGRAM: skips the case unless the screen saver daemon (Debian's xscreensaver) can
# run PROGRAM as nobody: as root it launches no hacks. A build tree nobody cannot reach (a
# checkout under /root) gets PROGRAM copied into NOBODY_DIR, and HACK names the copy.
NOBODY_DIR=
make_nobody_dir() {
  [ -n "$NOBODY_DIR" ] && return 0
  NOBODY_DIR=$(mktemp -d /tmp/huewhirl-daemon.XXXXXX) && chmod 755 "$NOBODY_DIR" ||
    fail "cannot make a directory for the daemon"
}
need_daemon() {
  need xscreensaver xscreensaver-command runuser
  [ "$(id -u)" -eq 0 ] || skip "running the screen saver daemon as nobody needs root"
  make_nobody_dir
  HACK=$1
  if ! runuser -u nobody -- sh -c 'command -v "$1" >/dev/null' sh "$HACK"; then
    cp "$HACK" "$NOBODY_DIR/" && HACK=$NOBODY_DIR/$(basename "$HACK")
  fi
  runuser -u nobody -- sh -c 'command -v "$1" >/dev/null' sh "$HACK" || skip "nobody cannot run $1"
}

# daemon_home COMMAND [SETTINGS]: a home of nobody's own, whose settings make the daemon run only
# COMMAND (a display hack named huewhirl-saver), Huewhirl selected (or SETTINGS, the whole of
# ~/.xscreensaver, when given); sets DAEMON_HOME.
daemon_home() {
  make_nobody_dir
  local home="$NOBODY_DIR/home"
  mkdir -p "$home"
  if [ $# -ge 2 ]; then
    printf '%s\n' "$2" >"$home/.xscreensaver"
  else
    cat >"$home/.xscreensaver" <<SETTINGS
timeout:	0:30:00
cycle:		0:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
mode:		one
selected:	0
programs:	"Huewhirl" $1 \\n
SETTINGS
  fi
  chown -R nobody "$home"
  DAEMON_HOME=$home
}

# start_daemon: the daemon as nobody, in the home of daemon_home, answering; sets DAEMON_PID.
start_daemon() {
  as_nobody xscreensaver --no-splash --verbose >"$WORK/daemon.log" 2>&1 &
  DAEMON_PID=$!
  STARTED+=("$DAEMON_PID")
  say "started the daemon as nobody: pid $DAEMON_PID (log: $WORK/daemon.log)"
  wait_for 30 "the daemon to answer" daemon_answers ||
    fail "the daemon does not answer (it is $(APP_PID=$DAEMON_PID program_state)); its log ends: $(tail -n 3 "$WORK/daemon.log")"
}

# daemon_runs COMMAND SIZE [SETTINGS]: (DAEMON_SELECTED: the settings' selected:, when not 0) the daemon, configured to run only COMMAND (a display hack
# named huewhirl-saver), runs as nobody with a home of its own holding the settings (or SETTINGS,
# the whole of ~/.xscreensaver, when given). Activated, the whole screen (SIZE) shows the figure
# and a later look shows it turned; deactivated, the hack is gone within 2 s, having written
# nothing on stderr. APP_PID is the daemon.
daemon_runs() {
  local command=$1 size=$2
  daemon_home "$command" "${@:3}"
  start_daemon
  APP_PID=$DAEMON_PID
  say "the daemon is to run '$command'"
  as_nobody xscreensaver-command -activate || fail "xscreensaver-command -activate failed"
  HACK_PID=
  wait_for 20 "the daemon to run huewhirl-saver" find_hack ||
    fail "the daemon runs no huewhirl-saver (see $WORK/daemon.log)"
  say "the daemon runs huewhirl-saver as pid $HACK_PID: $(ps -o user=,args= -p "$HACK_PID")"
  WIN=root
  expect_figure daemon "$size"
  expect_turning daemon-later
  # The daemon stops a hack with SIGTERM and logs how it ended once it has reaped it: it does so
  # when it starts another (here Huewhirl again, by its place in the list, counted from 1) while it
  # stays active.
  local first=$HACK_PID select=$((${DAEMON_SELECTED:-0} + 1))
  as_nobody xscreensaver-command -select "$select" || fail "xscreensaver-command -select $select failed"
  next_hack() { find_hack && [ "$HACK_PID" != "$first" ]; }
  wait_for 20 "the daemon to run huewhirl-saver again" next_hack ||
    fail "the daemon runs no new huewhirl-saver after -select $select (see $WORK/daemon.log)"
  wait_for 5 "the daemon to log the first huewhirl-saver's end" eval \
    'grep -q -E "pid $first \(.*huewhirl-saver\) (exited|terminated)" "$WORK/daemon.log"' ||
    fail "the daemon logged no end of huewhirl-saver pid $first (see $WORK/daemon.log)"
  say "the daemon's log of the first hack: $(grep -F "pid $first " "$WORK/daemon.log" | tr '\n' '|')"
  ! grep -q -E "pid $first \(.*huewhirl-saver\) exited abnormally" "$WORK/daemon.log" ||
    fail "the daemon logged the end of huewhirl-saver by its SIGTERM as abnormal"
  expect_figure daemon-next "$size"
  local t0 elapsed
  t0=$(now_ms)
  as_nobody xscreensaver-command -deactivate || fail "xscreensaver-command -deactivate failed"
  wait_for 2 "huewhirl-saver to end" hack_ended || fail "huewhirl-saver still runs 2 s after -deactivate"
  elapsed=$(($(now_ms) - t0))
  say "huewhirl-saver ended $elapsed ms after xscreensaver-command -deactivate"
  ! grep 'huewhirl-saver: ' "$WORK/daemon.log" || fail "huewhirl-saver wrote on stderr under the daemon"
}

as_nobody() { runuser -u nobody -- env HOME="$DAEMON_HOME" DISPLAY="$DISPLAY" "$@"; }
daemon_answers() { alive "$DAEMON_PID" || return 2; as_nobody xscreensaver-command -time >/dev/null 2>&1; }
find_hack() {
  HACK_PID=$(descendants_named "$APP_PID" huewhirl-saver | head -n 1)
  [ -n "$HACK_PID" ]
}
# Ended: gone, or a zombie that the daemon's helper has not reaped yet (it takes its time).
hack_ended() {
  local state
  state=$(ps -o stat= -p "$HACK_PID") || return 0
  [[ $state == Z* ]]
}

# end_server NAME PID: the display server PID ends under the running program NAME, which must end
# within a second; sets STATUS. A program still there after three seconds hangs: it is ended by
# force and the case fails.
LOST_WITHIN_MS=1000
end_server() {
  local t0 elapsed
  t0=$(now_ms)
  kill -KILL "$2"
  if ! wait_for 3 "$1 to end" eval '! alive "$APP_PID"'; then
    say "$1 hangs; its main thread is $(cut -d' ' -f3 "/proc/$APP_PID/task/$APP_PID/stat" 2>/dev/null)" \
      "(R: running) in $(cat "/proc/$APP_PID/task/$APP_PID/wchan" 2>/dev/null)"
    kill -KILL "$APP_PID" 2>/dev/null
    fail "$1 still runs 3 s after its display server ended"
  fi
  elapsed=$(($(now_ms) - t0))
  STATUS=0
  wait "$APP_PID" || STATUS=$?
  say "$1 ended with status $STATUS $elapsed ms after its display server"
  ((elapsed <= LOST_WITHIN_MS)) || fail "$1 took $elapsed ms to end after its display server, more than $LOST_WITHIN_MS"
}

# lose_display NAME: the X server ends under the running program NAME, which must end within a
# second with status 3 and the one line on stderr that names the display.
lose_display() {
  end_server "$1" "$XVFB_PID"
  local err expected="$1: lost the connection to the display \"$DISPLAY\""
  err=$(cat "$WORK/program.err")
  say "stderr: $err"
  [ "$STATUS" -eq 3 ] || fail "losing the display ended $1 with status $STATUS, not 3"
  [ "$err" = "$expected" ] || fail "stderr is not the one line '$expected'"
}

# lose_display_in_startup NAME REFUSED LINE: the X server killed at a random moment 0-300 ms after
# NAME was started: from before it connects to past its first frame. Connected, it must end as
# losing the display does (status 3, the one line, within a second), however far it was (a GL
# driver that dies of the dead connection, the toolkit still setting the display up); where the
# server was gone before it connected, it refuses as for no display (status REFUSED, the one LINE).
lose_display_in_startup() {
  local delay=$((RANDOM % 301)) err
  sleep "$(printf '0.%03d' "$delay")"
  say "the X server killed $delay ms into the start-up"
  end_server "$1" "$XVFB_PID"
  err=$(cat "$WORK/program.err")
  say "stderr: $err"
  if [ "$STATUS" -eq 3 ]; then
    [ "$err" = "$1: lost the connection to the display \"$DISPLAY\"" ] ||
      fail "status 3, but stderr is not the one line of the lost display"
  elif [ "$STATUS" -eq "$2" ]; then
    [ "$err" = "$3" ] || fail "status $2 (refused), but stderr is not the one line '$3'"
  else
    fail "the X server killed $delay ms into the start-up ended $1 with status $STATUS, neither 3 nor $2"
  fi
}

# cut_connection_at NAME REQUESTS: the display server hangs up on NAME exactly when it has made
# REQUESTS requests after connecting (x_cut.py, in front of the test's server), for start_program
# or start_saver run next with DISPLAY set to it: wherever NAME was in its start-up, it must end
# within a second with status 3 and the one line naming the display it was given.
cut_connection_at() {
  need python3
  : >"$WORK/cut.display"
  python3 "$(dirname "${BASH_SOURCE[0]}")/x_cut.py" "$SERVER_DISPLAY" "$2" 3 3>"$WORK/cut.display" \
    >"$WORK/cut.out" 2>"$WORK/cut.err" &
  CUT_PID=$!
  STARTED+=("$CUT_PID")
  wait_for 10 "the cutting proxy to listen" test -s "$WORK/cut.display" ||
    fail "x_cut.py did not start ($(cat "$WORK/cut.err"))"
  DISPLAY=":$(head -n 1 "$WORK/cut.display")"
}

# cut_ended NAME: after cut_connection_at, NAME ended as a lost display.
cut_ended() {
  wait_for 30 "the proxy to hang up" eval '! alive "$CUT_PID"' || fail "the proxy never hung up: $1 made fewer requests"
  local t0 err
  t0=$(now_ms)
  wait_for 3 "$1 to end" eval '! alive "$APP_PID"' || fail "$1 still runs 3 s after the server hung up"
  ((($(now_ms) - t0) <= LOST_WITHIN_MS)) || fail "$1 took more than $LOST_WITHIN_MS ms to end"
  STATUS=0
  wait "$APP_PID" || STATUS=$?
  err=$(cat "$WORK/program.err")
  say "cut after $(cat "$WORK/cut.out") requests: status $STATUS, stderr: $err"
  [ "$STATUS" -eq 3 ] || fail "the server hanging up after $(cat "$WORK/cut.out") requests ended $1 with status $STATUS, not 3"
  [ "$err" = "$1: lost the connection to the display \"$DISPLAY\"" ] || fail "stderr is not the lost display's one line"
  DISPLAY=$SERVER_DISPLAY
}

# tries N FUNCTION: FUNCTION N times (E2E_TRIES times when set), each with servers of its own;
# what one try started is ended before the next.
tries() {
  local count=${E2E_TRIES:-$1} try
  for ((try = 1; try <= count; try++)); do
    say "try $try of $count"
    "$2" "$try"
    stop_all
    STARTED=()
  done
}
