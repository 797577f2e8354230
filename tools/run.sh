#!/usr/bin/env bash
# The run command: builds clock.exe (preset cross, the real service hosts) and runs it under Wine.
# With $DISPLAY set it runs on that display, in the user's own Wine prefix (~/.wine, or $WINEPREFIX),
# until the clock is closed. Without a display it starts a private Xvfb session, lets the clock run
# for CLOCK_RUN_SECONDS (default 6), saves a screenshot and prints its path, and stops everything.
# With --demo [--shots DIR] it runs the demo instead (tools/demo.sh): the clock beside stand-ins for the
# quote terminal and the fee service, and without a display the README's pictures.
set -euo pipefail

if [[ ${1:-} == --demo ]]; then
  shift
  exec bash "$(dirname "${BASH_SOURCE[0]}")/demo.sh" "$@"
fi

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
seconds=${CLOCK_RUN_SECONDS:-6}

bash tools/deps.sh
mkdir -p build
cmake --preset cross >build/cross-configure.log 2>&1 || { cat build/cross-configure.log; exit 1; }
cmake --build --preset cross --target clock probe
exe=$root/build/cross/clock.exe

if [[ -n ${DISPLAY:-} ]]; then
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
  echo "run: clock.exe on $DISPLAY (prefix ${WINEPREFIX:-~/.wine})"
  exec wine "$exe"
fi

session() { bash tests/harness/session.sh "$@" build/cross; }
in_session() { (set -a && . build/cross/session/env && set +a && exec "$@"); }
trap 'session stop' EXIT
session start

in_session wine "$exe" </dev/null >build/cross/session/clock.out 2>&1 &
clock=$!
sleep "$seconds"
shot=$root/build/cross/screenshots/clock-$(date +%Y%m%d-%H%M%S).png
mkdir -p "$(dirname "$shot")"
in_session import -window root "$shot"
if kill -0 "$clock" 2>/dev/null && [[ $(awk '/^State:/ {print $2}' "/proc/$clock/status") != Z ]]; then
  in_session wine "$root/build/cross/probe.exe" close Tclockform >/dev/null 2>&1 || true
  for _ in $(seq 50); do
    [[ $(awk '/^State:/ {print $2}' "/proc/$clock/status" 2>/dev/null) =~ ^(Z|)$ ]] && break
    sleep 0.1
  done
  kill "$clock" 2>/dev/null || true
else
  status=0
  wait "$clock" || status=$?
  echo "run: clock.exe ended before the screenshot (exit status $status); its output:"
  cat build/cross/session/clock.out
fi
wait "$clock" 2>/dev/null || true
echo "screenshot: $shot"
