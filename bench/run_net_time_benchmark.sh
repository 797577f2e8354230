#!/usr/bin/env bash
# Builds wine_net_time and runs it under Wine in a private test session against SNTP stand-ins
# (tests/fixtures/sntp_server.py), one per combination of a shift of the server's clock (-3 s to
# +3 s) and a simulated round-trip delay (0 to 40 ms, symmetric or all on the way there), and prints
# the error of the measured offset against each true shift next to the error of the PC's clock alone.
# Figures only: nothing is checked, and this is not part of the tests.
#
#   bench/run_net_time_benchmark.sh [BUILD_DIR]    (default build/cross-test, made with preset cross-test)
# Environment: NET_TIME_BENCH_BURSTS (default 10) bursts per server; NET_TIME_BENCH_PORT (default
# 18124) the first of the stand-ins' ports.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/.." && pwd)

if [[ ${1:-} == --inside ]]; then
  # ---- inside the session ----
  build=$2
  bursts=${NET_TIME_BENCH_BURSTS:-10}
  port=${NET_TIME_BENCH_PORT:-18124}
  work=$(mktemp -d)
  pids=()
  cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
  }
  trap cleanup EXIT
  servers=()
  for shift_s in -3 -1.5 0 1.5 3; do
    for delay in 0 10 20 40; do
      for sided in sym one; do
        [[ $delay == 0 && $sided == one ]] && continue
        args=(--port "$port" --shift "$shift_s" --delay-ms "$delay")
        [[ $sided == one ]] && args+=(--one-sided)
        python3 "$source_dir/tests/fixtures/sntp_server.py" "${args[@]}" >"$work/$port.out" 2>&1 &
        pids+=($!)
        servers+=("$port:$shift_s:$delay:$sided")
        port=$((port + 1))
      done
    done
  done
  for s in "${servers[@]}"; do  # each says "ready" once it listens
    for _ in $(seq 100); do grep -q ready "$work/${s%%:*}.out" && break; sleep 0.05; done
    grep -q ready "$work/${s%%:*}.out" || { echo "stand-in on port ${s%%:*} did not start" >&2; exit 1; }
  done
  echo "== network time: error of the measured offset against the server's true shift"
  echo "   ($bursts bursts of 4 requests per server; the corrected second boundary is off by the same error)"
  wine "$build/wine_net_time.exe" "$bursts" "${servers[@]}" </dev/null | tr -d '\r'
  exit 0
fi

source "$here/common.sh"
bench_build "${1:-}" wine_net_time
build=$BENCH_BUILD
exec bash "$source_dir/tests/harness/session.sh" run "$build" -- bash "$here/run_net_time_benchmark.sh" --inside "$build"
