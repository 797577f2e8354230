#!/usr/bin/env bash
# The demo (bash tools/run.sh --demo [--shots DIR]): the clock beside the stand-in quote terminal and
# the stand-in fee service with a small table of fees (tools/demo/fees.txt), the terminal switching its
# contract every few seconds, so the fee under the time changes as it would for a trader.
#
# With $DISPLAY set everything runs there (Wine prefix: ~/.wine or $WINEPREFIX) until the clock is
# closed (its context menu: 退出时钟). Without a display it runs in a private Xvfb session
# (tests/harness/session.sh), takes five pictures, prints their paths and stops everything:
#   clock.png             the clock over the terminal, with the fee under the time
#   fee-description.png   the fee's description, shown while the pointer rests on the fee
#   context-menu.png      the context menu (right click)
#   see-through.png       the clock switched to its transparent background over a chart
#                         (tools/demo/chart.py), with a compositing manager (xcompmgr) blending it
#   trading-line.png      the trading line under the fee (显示交易时段 and 网络校时 switched on, the
#                         stand-in time server moving the clock to a little before a bell of the
#                         contract's market, as the end-to-end test does: tests/e2e/trading_bell.py)
# cropped to the clock, in DIR (default build/demo/screenshots; `--shots docs/` renews the README's),
# and the whole screen of each in build/demo/screenshots/full-*.png.
#
# CLOCK_DEMO_FEE_HOST (default 127.0.0.1:18939, preset demo) moves the fee service to another port,
# CLOCK_DEMO_TIME_HOST (default 127.0.0.1:18199) the time server.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
shots=$root/build/demo/screenshots
while (($#)); do
  case $1 in
    --shots) shots=$(realpath -m "$2"); shift 2 ;;
    *) echo "usage: run.sh --demo [--shots DIR]" >&2; exit 2 ;;
  esac
done
fee_host=${CLOCK_DEMO_FEE_HOST:-127.0.0.1:18939}
time_host=${CLOCK_DEMO_TIME_HOST:-127.0.0.1:18199}
contracts=(rb2410 ag2412 cu2501 IF2412)
switch_seconds=4

bash tools/deps.sh
mkdir -p build
cmake --preset demo ${CLOCK_DEMO_FEE_HOST:+-DCLOCK_FEE_HOST=$CLOCK_DEMO_FEE_HOST} \
  ${CLOCK_DEMO_TIME_HOST:+-DCLOCK_TIME_HOST=$CLOCK_DEMO_TIME_HOST} >build/demo-configure.log 2>&1 ||
  { cat build/demo-configure.log; exit 1; }
cmake --build --preset demo
build=$root/build/demo
run=$build/run
rm -rf "$run"
mkdir -p "$run" "$build/screenshots" "$shots"

winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
probe() { wine "$build/probe.exe" "$@" </dev/null 2>>"$run/probe.err" | tr -d '\r'; }
kv() { sed -n "s/^$1=//p" | head -n1; }
ready() { grep -q '^ready=1' "$1" 2>/dev/null; }
alive() { [[ ! $(awk '/^State:/ {print $2}' "/proc/$1/status" 2>/dev/null) =~ ^(Z|)$ ]]; }
wait_until() {  # wait_until SECONDS CMD...
  local deadline=$(($(date +%s) + $1))
  shift
  until "$@"; do
    (($(date +%s) < deadline)) || return 1
    sleep 0.2
  done
}
die() { echo "demo: $*" >&2; exit 1; }

# The terminal lies under the clock's first place (714, 152), as on a trader's screen.
terminal_set() { printf '%s\n' "$@" >"$run/terminal.ctl.tmp" && mv "$run/terminal.ctl.tmp" "$run/terminal.ctl"; }
terminal_rect="rect=420 60 1000 640"
start_terminal() {
  wine "$build/quote_terminal.exe" "$(winpath "$run/terminal.ctl")" </dev/null >"$run/terminal.out" 2>"$run/terminal.err" &
  terminal=$!
  wait_until 30 ready "$run/terminal.out" || die "the quote terminal did not start: $(cat "$run/terminal.err")"
}
requests() { find "$run/fee-requests" -name '*.http' 2>/dev/null | wc -l; }
requests_at_least() { (($(requests) >= $1)); }

fee=
time_server=
terminal=
clock=
chart=
compositor=
session_started=0
cleanup() {
  set +e
  [[ -n $chart ]] && kill "$chart" 2>/dev/null
  [[ -n $compositor ]] && kill "$compositor" 2>/dev/null
  [[ -f $run/terminal.ctl ]] && terminal_set quit
  if [[ -n $clock ]] && alive "$clock"; then
    probe close Tclockform >/dev/null
    wait_until 10 eval '! alive "$clock"' || kill "$clock"
  fi
  [[ -n $terminal ]] && { wait_until 5 eval '! alive "$terminal"' || kill "$terminal"; }
  [[ -n $fee ]] && kill "$fee" 2>/dev/null
  [[ -n $time_server ]] && kill "$time_server" 2>/dev/null
  wait 2>/dev/null
  ((session_started)) && bash tests/harness/session.sh stop "$build"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [[ -z ${DISPLAY:-} ]]; then
  bash tests/harness/session.sh start "$build"
  session_started=1
  set -a
  # shellcheck disable=SC1091
  . "$build/session/env"
  set +a
else
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
fi

python3 tests/fixtures/fee_service.py --port "${fee_host##*:}" --table tools/demo/fees.txt \
  --log-dir "$run/fee-requests" --lifetime 604800 </dev/null >"$run/fee.out" 2>"$run/fee.err" &
fee=$!
wait_until 60 ready "$run/fee.out" || die "the fee service did not start: $(cat "$run/fee.err")"

terminal_set "contract=" "$terminal_rect"
start_terminal
wine "$build/clock.exe" </dev/null >"$run/clock.out" 2>&1 &
clock=$!
probe wait Tclockform 30000 >/dev/null || die "the clock did not show: $(cat "$run/clock.out")"

if [[ -n ${DISPLAY:-} && $session_started == 0 ]]; then
  echo "demo: clock.exe, the quote terminal and the fee service ($fee_host) on $DISPLAY; close the clock to end"
  i=0
  while alive "$clock"; do
    terminal_set "contract=${contracts[i % ${#contracts[@]}]}" "$terminal_rect"
    i=$((i + 1))
    alive "$terminal" || start_terminal  # it ends by itself after ten minutes
    sleep "$switch_seconds"
  done
  exit 0
fi

# --- no display: the pictures ----------------------------------------------------------------------
clock_rect() { probe find Tclockform | kv rect; }
height() { local r=($1); echo $((r[3] - r[1])); }
park_pointer() { xdotool mousemove 1300 600 mousemove 1302 602; }  # on the terminal, off the clock
full_shot() { import -window root "$build/screenshots/full-$1.png"; echo "$build/screenshots/full-$1.png"; }
crop() {  # crop NAME LEFT TOP RIGHT BOTTOM MARGIN: the full shot NAME cut to the rectangle plus margin
  local name=$1 l=$(($2 - $6)) t=$(($3 - $6)) r=$(($4 + $6)) b=$(($5 + $6))
  ((l < 0)) && l=0; ((t < 0)) && t=0; ((r > 1920)) && r=1920; ((b > 1080)) && b=1080
  convert "$build/screenshots/full-$name.png" -crop "$((r - l))x$((b - t))+$l+$t" +repage "$shots/$name.png"
  echo "$shots/$name.png"
}

park_pointer
sleep 1
read -r L T R B <<<"$(clock_rect)"
h0=$((B - T))
terminal_set "contract=${contracts[0]}" "$terminal_rect"
wait_until 15 requests_at_least 1 || die "the clock asked for no fee"
grown() { (($(height "$(clock_rect)") > h0)); }
wait_until 10 grown || die "no fee under the time: $(clock_rect)"
sleep 1.5  # the background match runs once a second after a change
read -r L T R B <<<"$(clock_rect)"
h1=$((B - T))
paths=()
full_shot clock >/dev/null
# With the terminal's contract field (合约 rb2410) at the left, so the picture shows where the fee comes from.
terminal_left=${terminal_rect#rect=}; terminal_left=${terminal_left%% *}
paths+=("$(crop clock "$((terminal_left + 84))" "$((T - 20))" "$((R + 60))" "$((B + 10))" 80)")

# The description shows while the pointer rests on the fee.
xdotool mousemove $(((L + R) / 2)) $((T + h0 + (h1 - h0) / 2))
taller() { (($(height "$(clock_rect)") > h1)); }
wait_until 10 taller || die "no description on hover: $(clock_rect)"
sleep 0.5
read -r dl dt dr db <<<"$(clock_rect)"
full_shot fee-description >/dev/null
paths+=("$(crop fee-description "$dl" "$dt" "$dr" "$db" 40)")
park_pointer
back() { (($(height "$(clock_rect)") == h1)); }
wait_until 10 back || true

# The context menu opens at the pointer: near the time's right end, so the digits stay in sight.
xdotool mousemove $((R - 12)) $((T + h0 / 2 + 6)) click 3
menu=$(probe wait '#32768' 10000) || die "no context menu"
read -r ml mt mr mb <<<"$(kv rect <<<"$menu")"
sleep 0.5
full_shot context-menu >/dev/null
paths+=("$(crop context-menu "$((L < ml ? L : ml))" "$((T < mt ? T : mt))" "$((R > mr ? R : mr))" "$((B > mb ? B : mb))" 20)")
xdotool key Escape
probe gone '#32768' 5000 >/dev/null || true
park_pointer

# The trading line: the stand-in time server moves the clock to a little before a bell of the
# contract's market (the nearest one the clock can be moved to), and both switches go on.
eval "$(python3 tests/e2e/trading_bell.py 25 "$(date +%s.%N)")"
python3 tests/fixtures/sntp_server.py --port "${time_host##*:}" --shift "$SHIFT_S" </dev/null >"$run/sntp.out" 2>"$run/sntp.err" &
time_server=$!
wait_until 30 grep -q '^ready ' "$run/sntp.out" || die "the time server did not start: $(cat "$run/sntp.err")"
before=$(requests)
terminal_set "contract=$CODE" "$terminal_rect"
wait_until 15 requests_at_least $((before + 1)) || die "no fee request for $CODE"
probe menu-command Tclockform 10 >/dev/null || die "the network time switch could not be chosen"  # 网络校时
probe menu-command Tclockform 9 >/dev/null || die "the trading line switch could not be chosen"   # 显示交易时段
# The line on the corrected time: the text trading_bell.py expects before the bell (or, with no
# bell within reach, the closed line), in the fee's font.
expected=${BELL:+$BEFORE}
probe screen-text Tclockform 微软雅黑 10 "${expected:-$CLOSED}" --timeout 20000 >/dev/null ||
  die "no trading line \"${expected:-$CLOSED}\" under the fee: $(full_shot no-trading-line)"
sleep 1.5  # a background match
read -r L T R B <<<"$(clock_rect)"
full_shot trading-line >/dev/null
paths+=("$(crop trading-line "$((terminal_left + 84))" "$((T - 20))" "$((R + 60))" "$((B + 10))" 80)")
probe menu-command Tclockform 9 >/dev/null || true  # off again for the rest of the demo
probe menu-command Tclockform 10 >/dev/null || true

# The terminal moves on to the other contracts, one every few seconds, and the fee follows.
n=$(requests)
for contract in "${contracts[@]:1}"; do
  n=$((n + 1))
  terminal_set "contract=$contract" "$terminal_rect"
  wait_until 15 requests_at_least "$n" || die "no fee request for $contract"
  sleep "$switch_seconds"
  echo "demo: the terminal shows $contract: $(full_shot "contract-$contract")"
done

# See-through over a chart: Windows' desktop composes every window; here xcompmgr does, so Wine
# blends the clock's per-pixel alpha with the chart behind it.
xcompmgr </dev/null >"$run/xcompmgr.out" 2>&1 &
compositor=$!
python3 tools/demo/chart.py "$run/chart.bmp" 640 360
read -r L T R B <<<"$(clock_rect)"
# The chart is an application window: Wine hands it to the window manager, as it has handed over
# the clock once the menu activated it, and the manager keeps the topmost clock above it.
wine "$build/probe.exe" image-window $((L - 260)) $((T - 90)) "$(winpath "$run/chart.bmp")" --managed --seconds 600 \
  </dev/null >"$run/chart.out" 2>"$run/chart.err" &
chart=$!
wait_until 30 ready "$run/chart.out" || die "the chart did not show: $(cat "$run/chart.err")"
probe menu-command Tclockform 7 >/dev/null || die "the transparent switch could not be chosen"  # 底色透明
layered() { [[ $(probe find Tclockform | kv layered) == 1 ]]; }
wait_until 10 layered || die "the clock did not turn see-through"
alive "$compositor" || die "xcompmgr did not start: $(cat "$run/xcompmgr.out")"
park_pointer
sleep 1.5
read -r L T R B <<<"$(clock_rect)"
full_shot see-through >/dev/null
paths+=("$(crop see-through "$L" "$T" "$R" "$B" 50)")

grep -o 'GET [^ ]*' "$run/fee.out" | sed 's/^/demo: fee service: /'
for p in "${paths[@]}"; do echo "screenshot: $p"; done
