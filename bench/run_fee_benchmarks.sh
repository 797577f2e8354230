#!/usr/bin/env bash
# Builds the fee benchmarks and runs them under Wine in a private test session, printing their figures:
#   1. wine_fee_search: the contract search on a terminal of 2,000 windows in another process, as built
#      and reading every text: time and messages per search;
#   2. wine_fee_gaps: the gaps between changes of the displayed time of the real clock window with the
#      real fee worker, against the stand-ins: an answering fee service, a fee service that accepts and
#      never answers, and a quote terminal that does not answer messages; for comparison also with the
#      poll run inside the fee timer's handler on the window's thread ("inline").
# Figures only: nothing is checked, and these are not part of the tests.
#
#   bench/run_fee_benchmarks.sh [BUILD_DIR]     (default build/cross-test, made with preset cross-test)
# Environment: FEE_BENCH_SECONDS (default 15) for each gap run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/.." && pwd)

if [[ ${1:-} == --inside ]]; then
  # ---- inside the session ----
  export CLOCK_BUILD_DIR=$2 CLOCK_SOURCE_DIR=$source_dir
  CLOCK_FEE_HOST=$(sed -n 's/^CLOCK_FEE_HOST:[A-Z]*=//p' "$CLOCK_BUILD_DIR/CMakeCache.txt")
  export CLOCK_FEE_HOST
  # shellcheck disable=SC1091
  source "$source_dir/tests/harness/lib.sh"
  seconds=${FEE_BENCH_SECONDS:-15}
  bench() { wine "$CLOCK_BUILD_DIR/$1.exe" "${@:2}" </dev/null 2>>"$TEST_DIR/bench.err" | tr -d '\r'; }

  echo "== contract search: 2,000 descendants, 20 \"Edit\", in another process"
  bench wine_fee_search 50 5

  echo
  echo "== gaps between changes of the displayed time (${seconds} s each; fee service at $CLOCK_FEE_HOST)"
  fee_map '{"*": "3.5元|螺纹钢 手续费"}'
  start_fee_service
  start_quote_terminal "contract=rb2410"
  gaps() {  # gaps LABEL MODE
    local before after
    before=$(fee_request_count)
    printf '%-34s ' "$1"
    bench wine_fee_gaps "$seconds" "$2"
    after=$(fee_request_count)
    printf '%-34s %d fee requests\n' "" $((after - before))
  }
  gaps "service answers:" worker
  fee_map '{"*": {"mode": "silent"}}'
  gaps "service accepts, never answers:" worker
  gaps "  same, poll on the window thread:" inline
  fee_map '{"*": "3.5元|螺纹钢 手续费"}'
  terminal_set "contract=ag2412" hang
  gaps "terminal does not answer:" worker
  gaps "  same, poll on the window thread:" inline
  terminal_set "contract=ag2412"
  exit 0
fi

source "$here/common.sh"
bench_build "${1:-}" wine_fee_search wine_fee_gaps quote_terminal probe
build=$BENCH_BUILD
exec bash "$source_dir/tests/harness/session.sh" run "$build" -- bash "$here/run_fee_benchmarks.sh" --inside "$build"
