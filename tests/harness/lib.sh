# Helpers for the end-to-end tests (tests/e2e/test_*.sh), sourced at their top:
#   source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"
# Needs CLOCK_BUILD_DIR (the cross build dir, set by CTest) and a running session
# (tests/harness/session.sh start BUILD_DIR). Every process a test starts is stopped when the test
# ends, however it ends.
#
# Environment after sourcing: the session's (DISPLAY WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL
# SESSION_DIR APPDATA BROWSER_LOG) plus TEST_NAME, TEST_DIR (a fresh folder for this test's files)
# and CLOCK_TEST_ID (marks the test's processes).
#
# Every wait below waits on a condition with a generous limit (WAIT_S, 20 s, unless a test's claim is
# itself about time): a loaded machine makes things slower, never wrong.
#
# Programs:     start_clock [--unmanaged] [ARGS]  clock.exe in the background; CLOCK_PID. --unmanaged
#                                           keeps it out of the window manager's hands (see there)
#               stop_clock [TIMEOUT_S]      WM_CLOSE to Tclockform, waits for the exit (CLOCK_STATUS);
#                                           kills it and returns 1 when it does not close in time
#               start_win NAME EXE [ARGS]   any Windows program in the background; LAST_PID
#               wait_ready NAME             waits for a started program's "ready=1" line
#               start_quote_terminal [LINES...]  the quote terminal stand-in with these control lines;
#                                           TERMINAL_PID, TERMINAL_HWND
#               terminal_set [LINES...]     replaces the terminal's control lines (it reads them in 100 ms)
#               start_fee_service [ARGS]    the fee service stand-in on CLOCK_FEE_HOST's port; FEE_PID
#               fee_map JSON                replaces the fee service's code -> reply map
#               fee_requests                paths of the recorded raw requests, oldest first
#               fee_request_count, fee_requests_at_least N
#               fee_requests_received       requests the fee service started last read (its log; a
#                                           restarted service numbers its request files from 1 again)
#               start_time_server [ARGS]    the SNTP stand-in on CLOCK_TIME_HOST's port (ARGS: --shift S,
#                                           --mode M, ...); TIME_PID, requests logged in $TEST_DIR/sntp.log
#               start_compositor            xcompmgr on the session's screen until the test ends, so that
#                                           Wine blends per-pixel alpha as Windows' desktop does; COMPOSITOR_PID
# Win32 view:   probe ARGS                  tests/e2e/probe.cpp (see its header for commands and output)
#               kv KEY                      value of KEY from key=value lines on stdin
#               wait_window CLASS [TIMEOUT_S] [TITLE]   waits for a visible window, prints probe find's lines
#               wait_gone CLASS WHAT        waits until no window of CLASS is left, else fails "WHAT stayed"
#               window_rect CLASS           "left top right bottom" of the first window of CLASS
#               clock_rect                  sets L T R B W H from the clock window's rectangle
#               screenshot NAME             $SESSION_DIR/shots/NAME.png of the whole screen; prints the path
#               color_pixels NAME COLOUR   pixels of exactly COLOUR (#RRGGBB) inside L T W H on a new
#                                           screenshot NAME
#               clock_ticks [LIMIT_S]       whether the clock's pixels (L T W H) change within the limit
#               park_pointer [X Y]          moves the pointer there (default: the screen's far corner)
#               press KEY...                xdotool keys, once the foreground window is a Wine window
#               dismiss_box KEY WHAT        once a dialog (#32770) is the foreground window, presses KEY and
#                                           waits until no dialog is left, else fails "WHAT stayed after KEY"
# Files:        appdata_dir, settings_dir (APPDATA\veltrano), settings_ini, font_file, reset_settings,
#               ini_has LINE, ini_set KEY VALUE (one line of the settings file), winpath UNIX_PATH,
#               browser_log (addresses handed to the browser)
# Checks:       fail MSG, assert_eq EXPECTED ACTUAL [MSG], assert_contains TEXT PART [MSG],
#               wait_until TIMEOUT_S CMD...  (polls every 0.1 s), pass
set -euo pipefail

: "${CLOCK_BUILD_DIR:?CLOCK_BUILD_DIR must name the cross build dir}"
CLOCK_SOURCE_DIR=${CLOCK_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
CLOCK_FEE_HOST=${CLOCK_FEE_HOST:-127.0.0.1:18931}
WAIT_S=20

fail() {
  echo "FAIL: ${TEST_NAME:-test}: $*" >&2
  exit 1
}

_lib_session=${CLOCK_SESSION:-$CLOCK_BUILD_DIR/session}
[[ -f $_lib_session/env ]] || fail "no test session in $_lib_session (tests/harness/session.sh start $CLOCK_BUILD_DIR)"
set -a
# shellcheck disable=SC1091
. "$_lib_session/env"
set +a

TEST_NAME=$(basename "$0" .sh)
TEST_DIR=$SESSION_DIR/tests/$TEST_NAME
rm -rf "$TEST_DIR"
mkdir -p "$TEST_DIR" "$SESSION_DIR/shots"
export CLOCK_TEST_ID="$TEST_NAME.$$"
_lib_pids=()

# --- checks -----------------------------------------------------------------------------------------

assert_eq() {
  [[ $1 == "$2" ]] || fail "${3:-values differ}: expected '$1', got '$2'"
}

assert_contains() {
  [[ $1 == *"$2"* ]] || fail "${3:-text lacks a part}: '$2' not in '$1'"
}

wait_until() {  # TIMEOUT_S may have a fraction
  local deadline
  deadline=$(($(date +%s%N) + $(awk -v s="$1" 'BEGIN {printf "%.0f", s * 1000000000}')))
  shift
  until "$@"; do
    (($(date +%s%N) < deadline)) || return 1
    sleep 0.1
  done
}

pass() { echo "PASS: $TEST_NAME"; }

# --- Win32 view -------------------------------------------------------------------------------------

winpath() {  # a Unix path as Wine sees it through drive Z:
  local p
  p=$(realpath -m "$1")
  echo "Z:${p//\//\\}"
}

probe() {
  wine "$CLOCK_BUILD_DIR/probe.exe" "$@" </dev/null 2>>"$TEST_DIR/probe.err" | tr -d '\r'
}

kv() {
  local line
  while IFS= read -r line; do
    if [[ $line == "$1="* ]]; then
      echo "${line#*=}"
      cat >/dev/null
      return 0
    fi
  done
  return 1
}

wait_window() {
  local cls=$1 timeout=${2:-$WAIT_S} title=${3:-}
  probe wait "$cls" $((timeout * 1000)) ${title:+"$title"} || fail "no visible $cls window after ${timeout}s"
}

wait_gone() {
  probe gone "$1" $((WAIT_S * 1000)) >/dev/null || fail "$2 stayed"
}

window_rect() {
  probe find "$1" | kv rect
}

clock_rect() {
  local rect
  rect=$(window_rect Tclockform) || fail "no clock window"
  read -r L T R B <<<"$rect"
  W=$((R - L)) H=$((B - T))
}

screenshot() {
  local path=$SESSION_DIR/shots/$1.png
  import -window root "$path" 2>>"$TEST_DIR/import.err" || fail "screenshot $1 failed"
  echo "$path"
}

color_pixels() {
  local shot
  shot=$(screenshot "$1")
  convert "$shot" -crop "${W}x${H}+$L+$T" +repage -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*w*h)]' info:
}

_lib_region_sum() { import -window root -crop "${W}x${H}+$L+$T" rgb:- 2>>"$TEST_DIR/import.err" | md5sum; }

# Every format shows the seconds, so a clock that ticks changes its pixels at least once a second.
clock_ticks() {
  local limit=${1:-$WAIT_S} first
  first=$(_lib_region_sum)
  _lib_changed() { [[ $(_lib_region_sum) != "$first" ]]; }
  wait_until "$limit" _lib_changed
}

# Wine follows the pointer only while it moves: two moves, so the last place is the one it knows.
park_pointer() {
  local x=${1:-1919} y=${2:-1079}
  xdotool mousemove $((x - 2)) $((y - 2)) mousemove "$x" "$y"
}

# The text of the clock's tooltip (the usage text and the lines below it).
tooltip_text() { probe text tooltips_class32 | kv text; }
# Rests the pointer on the time. A clock that ended fails the test; a window the probe did not see
# this once is looked for again on the next round.
hover_time() {
  local rect
  _lib_exited "$CLOCK_PID" && fail "the clock ended: $(cat "$TEST_DIR/clock.err")"
  rect=$(window_rect Tclockform) && [[ -n $rect ]] || return 1
  read -r L T R B <<<"$rect"
  xdotool mousemove $((L + 10)) $((T + 10))
}

# Keys go to the X window that has the input focus: wait until Wine has given it one of its own
# windows (a menu, dialog or box that has just opened takes it a moment later under load).
_lib_wine_has_focus() { [[ -n $(probe foreground | kv class) ]]; }
press() {
  wait_until "$WAIT_S" _lib_wine_has_focus || fail "no Wine window has the focus for the keys $*"
  xdotool key "$@"
}

_lib_box_foreground() { [[ $(probe foreground | kv class) == '#32770' ]]; }
dismiss_box() {
  wait_until "$WAIT_S" _lib_box_foreground || fail "$2 is not the foreground window: $(probe foreground | tr '\n' ' ')"
  xdotool key "$1"
  probe gone '#32770' $((WAIT_S * 1000)) >/dev/null || fail "$2 stayed after $1"
}

appdata_dir() { echo "$APPDATA"; }
settings_dir() { echo "$APPDATA/veltrano"; }
settings_ini() { echo "$APPDATA/veltrano/raviraz_uvuza.ini"; }
font_file() { echo "$APPDATA/veltrano/raviraz_uvuza.fnt"; }
reset_settings() { rm -rf "$APPDATA/veltrano"; }
browser_log() { cat "$BROWSER_LOG"; }

ini_has() { tr -d '\r' <"$(settings_ini)" 2>/dev/null | grep -qx "$1"; }

ini_set() {  # KEY VALUE: the one line KEY=... (any case) of the settings file, its line end kept
  python3 - "$(settings_ini)" "$1" "$2" <<'EOF' || fail "cannot set $1 in $(settings_ini)"
import re, sys
path, key, value = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
data = open(path, "rb").read()
data, n = re.subn(rb"(?mi)^" + re.escape(key) + rb"=[^\r\n]*", lambda m: key + b"=" + value, data)
if n != 1:
    sys.exit("%d lines for %s" % (n, key.decode()))
open(path, "wb").write(data)
EOF
}

# --- programs ---------------------------------------------------------------------------------------

start_win() {
  local name=$1 exe=$2
  shift 2
  wine "$exe" "$@" </dev/null >"$TEST_DIR/$name.out" 2>"$TEST_DIR/$name.err" &
  LAST_PID=$!
  _lib_pids+=("$LAST_PID")
}

_lib_ready() { grep -q '^ready=1' "$1" 2>/dev/null; }

wait_ready() {
  wait_until "$WAIT_S" _lib_ready "$TEST_DIR/$1.out" || fail "$1 did not start: $(cat "$TEST_DIR/$1.err")"
}

# The window manager: Wine hands a window that it has kept to itself to the window manager the first
# time the window is activated (a click on it does that), and now and then it then loses track of the
# window's place: it believes the window stands at 0,0 inside the manager's frame while the screen
# shows it elsewhere, for the rest of the window's life, and a drag or a hover then misses. On Windows
# no manager takes the clock over; --unmanaged keeps it so here (Wine's per-program X11 setting
# Managed=N, read when the program starts). It cannot be the rule for every clock: the clock's own
# menus, dialogs and boxes are then unmanaged too, and after one of them closes the keyboard's focus
# goes where no key reaches the next one.
_lib_app_key='HKCU\Software\Wine\AppDefaults\clock.exe\X11 Driver'
_lib_unmanaged=0
_lib_managed_again() {
  ((_lib_unmanaged)) || return 0
  wine reg delete "$_lib_app_key" /v Managed /f </dev/null >/dev/null 2>&1 || true
  _lib_unmanaged=0
}

start_clock() {
  local unmanaged=0
  [[ ${1:-} == --unmanaged ]] && { unmanaged=1; shift; }
  if ((unmanaged)); then
    wine reg add "$_lib_app_key" /v Managed /d N /f </dev/null >/dev/null 2>&1 || fail "cannot set Managed=N"
    _lib_unmanaged=1
  fi
  start_win clock "$CLOCK_BUILD_DIR/clock.exe" "$@"
  CLOCK_PID=$LAST_PID
  if ((unmanaged)); then
    # Wine reads the setting once its first window is made; later clocks are managed again.
    wait_window Tclockform >/dev/null
    _lib_managed_again
  fi
}

_lib_exited() {  # gone, or a zombie waiting to be reaped
  local state
  state=$(awk '/^State:/ {print $2}' "/proc/$1/status" 2>/dev/null || true)
  [[ -z $state || $state == Z ]]
}

stop_clock() {
  local timeout=${1:-10}
  [[ -n ${CLOCK_PID:-} ]] || return 0
  if ! _lib_exited "$CLOCK_PID"; then
    probe close Tclockform >/dev/null || true
    if ! wait_until "$timeout" _lib_exited "$CLOCK_PID"; then
      kill -9 "$CLOCK_PID" 2>/dev/null || true
      wait "$CLOCK_PID" 2>/dev/null || true
      CLOCK_PID=
      echo "stop_clock: the clock did not close within ${timeout}s; killed" >&2
      return 1
    fi
  fi
  CLOCK_STATUS=0
  wait "$CLOCK_PID" || CLOCK_STATUS=$?
  CLOCK_PID=
}

terminal_set() {
  printf '%s\n' "$@" >"$TEST_DIR/terminal.ctl.tmp"
  mv "$TEST_DIR/terminal.ctl.tmp" "$TEST_DIR/terminal.ctl"
}

start_quote_terminal() {  # [--lifetime SECONDS] SETTING...: the terminal ends by itself after 600 s unless told
  local options=()
  if [[ ${1:-} == --lifetime ]]; then options=(--lifetime-s "$2"); shift 2; fi
  terminal_set "$@"
  start_win terminal "$CLOCK_BUILD_DIR/quote_terminal.exe" "$(winpath "$TEST_DIR/terminal.ctl")" "${options[@]}"
  TERMINAL_PID=$LAST_PID
  wait_ready terminal
  TERMINAL_HWND=$(tr -d '\r' <"$TEST_DIR/terminal.out" | kv hwnd)
}

fee_map() {
  printf '%s\n' "$1" >"$TEST_DIR/fee-map.json.tmp"
  mv "$TEST_DIR/fee-map.json.tmp" "$TEST_DIR/fee-map.json"
}

start_fee_service() {
  local port=80
  [[ $CLOCK_FEE_HOST == *:* ]] && port=${CLOCK_FEE_HOST##*:}
  [[ -f $TEST_DIR/fee-map.json ]] || fee_map '{}'
  mkdir -p "$TEST_DIR/fee-requests"
  python3 "$CLOCK_SOURCE_DIR/tests/fixtures/fee_service.py" --port "$port" --map "$TEST_DIR/fee-map.json" \
    --log-dir "$TEST_DIR/fee-requests" "$@" </dev/null >"$TEST_DIR/fee.out" 2>"$TEST_DIR/fee.err" &
  FEE_PID=$!
  _lib_pids+=("$FEE_PID")
  wait_until 90 _lib_ready "$TEST_DIR/fee.out" || fail "the fee service did not start: $(cat "$TEST_DIR/fee.err")"
}

start_time_server() {
  local port=${CLOCK_TIME_HOST##*:}
  python3 "$CLOCK_SOURCE_DIR/tests/fixtures/sntp_server.py" --port "$port" --log "$TEST_DIR/sntp.log" "$@" \
    </dev/null >"$TEST_DIR/sntp.out" 2>"$TEST_DIR/sntp.err" &
  TIME_PID=$!
  _lib_pids+=("$TIME_PID")
  _lib_time_server_ready() { grep -q '^ready ' "$TEST_DIR/sntp.out" 2>/dev/null; }
  wait_until "$WAIT_S" _lib_time_server_ready || fail "the time server did not start: $(cat "$TEST_DIR/sntp.err")"
}

# Wine blends a window's per-pixel alpha with what lies behind it only while a compositing manager
# runs; without one it cuts the alpha to a shape. The manager owns the selection _NET_WM_CM_S0 once
# it has taken over the screen.
_lib_compositing() {
  python3 - <<'EOF'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
owner = x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"_NET_WM_CM_S0", 0))
x11.XCloseDisplay(display)
sys.exit(0 if owner else 1)
EOF
}

start_compositor() {
  command -v xcompmgr >/dev/null || fail "xcompmgr is not installed (tools/deps.sh installs it)"
  _lib_compositing && fail "a compositing manager already runs on $DISPLAY"
  xcompmgr </dev/null >"$TEST_DIR/xcompmgr.out" 2>"$TEST_DIR/xcompmgr.err" &
  COMPOSITOR_PID=$!
  _lib_pids+=("$COMPOSITOR_PID")
  wait_until "$WAIT_S" _lib_compositing || fail "xcompmgr did not take over the screen: $(cat "$TEST_DIR/xcompmgr.err")"
}

fee_requests() { find "$TEST_DIR/fee-requests" -name '*.http' 2>/dev/null | sort; }
fee_request_count() { fee_requests | wc -l; }
fee_requests_at_least() { (($(fee_request_count) >= $1)); }
fee_requests_received() {
  if [[ -f $TEST_DIR/fee.out ]]; then grep -c '^request ' "$TEST_DIR/fee.out" || true; else echo 0; fi
}

# --- cleanup ----------------------------------------------------------------------------------------

# Wine's own services, which a test's program may have started for the whole session.
_lib_wine_service='^C:\\windows\\system32\\(services|winedevice|plugplay|explorer|svchost|rpcss)\.exe'

_lib_marked_pids() {
  local ancestors=" " p=$$ pid f
  while [[ -n $p && $p != 0 && $p != 1 ]]; do
    ancestors+="$p "
    p=$(awk '/^PPid:/ {print $2}' "/proc/$p/status" 2>/dev/null || true)
  done
  for f in /proc/[0-9]*/environ; do
    pid=${f#/proc/}; pid=${pid%/environ}
    [[ $ancestors == *" $pid "* ]] && continue
    grep -qzxF "CLOCK_TEST_ID=$CLOCK_TEST_ID" "$f" 2>/dev/null || continue
    [[ $(awk '/^State:/ {print $2}' "/proc/$pid/status" 2>/dev/null) == Z ]] && continue
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qE "$_lib_wine_service" && continue
    echo "$pid"
  done
}

# Programs of an earlier test of this session that was killed before it could clean up (a CTest
# timeout, say) would disturb this one: stop them first.
_lib_reap_strays() {
  local f pid strays=()
  for f in /proc/[0-9]*/environ; do
    pid=${f#/proc/}; pid=${pid%/environ}
    grep -qzxF "SESSION_DIR=$SESSION_DIR" "$f" 2>/dev/null || continue
    grep -qz '^CLOCK_TEST_ID=' "$f" 2>/dev/null || continue
    grep -qzxF "CLOCK_TEST_ID=$CLOCK_TEST_ID" "$f" 2>/dev/null && continue
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qE "$_lib_wine_service" && continue
    strays+=("$pid")
  done
  if ((${#strays[@]})); then
    echo "setup: stopping ${#strays[@]} program(s) left by an earlier test: ${strays[*]}" >&2
    kill -9 "${strays[@]}" 2>/dev/null || true
  fi
}

_lib_cleanup() {
  local status=$? pid left
  set +e
  _lib_managed_again
  for pid in "${_lib_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${_lib_pids[@]}"; do
    wait_until 3 _lib_exited "$pid" || kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  left=$(_lib_marked_pids)
  if [[ -n $left ]]; then
    for pid in $left; do echo "cleanup: stopping leftover $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2; done
    kill -9 $left 2>/dev/null
  fi
  exit "$status"
}
_lib_reap_strays
trap _lib_cleanup EXIT
trap 'exit 130' INT TERM
