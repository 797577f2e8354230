#!/usr/bin/env bash
# Builds the fee benchmarks and runs them under Wine in a private test session, printing their figures:
#   1. search: wine_fee_search, the contract search on a terminal of 2,000 windows in another process,
#      as built and reading every text: time and messages per search;
#   2. gaps: wine_fee_gaps, the gaps between changes of the displayed time of the real clock window
#      with the real fee worker, against the stand-ins: an answering fee service, a fee service that
#      accepts and never answers, and a quote terminal that does not answer messages; for comparison
#      also with the poll run inside the fee timer's handler on the window's thread ("inline");
#   3. cpu: the real clock.exe beside the quote terminal stand-in of 135, 2,135 and 5,135 windows
#      (its extra=N panel) with the contract unchanged and the fee service answering: the CPU of the
#      clock's process, of the session's wineserver and of the terminal's process over
#      FEE_BENCH_CPU_SECONDS, as a share of one core;
#   4. delay: over FEE_BENCH_CHANGES contract changes of the 135-window terminal (each 1.2-1.8 s
#      after the last), the delay from the terminal setting the contract field's text to the fee
#      service reading the request for it: median, p90 and largest. Run with the terminal raising the
#      window events that Windows raises for a text it sets (Wine 8.0 raises none: the stand-in's
#      raise_events=1 raises them itself) and without them, as Wine 8.0 is.
# Sections 3 and 4 run for this build and, beside it, for clock.exe built from an earlier commit
# ("before"): FEE_BENCH_BEFORE (default: the commit before the terminal's window events were first
# followed), exported with git archive into build/bench-before/ and built there with the same fee
# service host; FEE_BENCH_BEFORE=none leaves it out.
# Figures only: nothing is checked, and these are not part of the tests. The CPU figures are only as
# quiet as the machine: the script prints the load average beside them.
#
#   bench/run_fee_benchmarks.sh [BUILD_DIR]     (default build/cross-test, made with preset cross-test)
# Environment: FEE_BENCH_SECONDS (default 15) for each gap run, FEE_BENCH_CPU_SECONDS (60),
# FEE_BENCH_CHANGES (50), FEE_BENCH_ONLY (search,gaps,cpu,delay: the sections to run), FEE_BENCH_BEFORE.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/.." && pwd)

if [[ ${1:-} == --inside ]]; then
  # ---- inside the session ----
  export CLOCK_BUILD_DIR=$2 CLOCK_SOURCE_DIR=$source_dir
  before_exe=${3:-}
  CLOCK_FEE_HOST=$(sed -n 's/^CLOCK_FEE_HOST:[A-Z]*=//p' "$CLOCK_BUILD_DIR/CMakeCache.txt")
  export CLOCK_FEE_HOST
  # shellcheck disable=SC1091
  source "$source_dir/tests/harness/lib.sh"
  seconds=${FEE_BENCH_SECONDS:-15}
  cpu_seconds=${FEE_BENCH_CPU_SECONDS:-60}
  change_count=${FEE_BENCH_CHANGES:-50}
  only=,${FEE_BENCH_ONLY:-search,gaps,cpu,delay},
  wants() { [[ $only == *",$1,"* ]]; }
  bench() { wine "$CLOCK_BUILD_DIR/$1.exe" "${@:2}" </dev/null 2>>"$TEST_DIR/bench.err" | tr -d '\r'; }

  if wants search; then
    echo "== contract search: 2,000 descendants, 20 \"Edit\", in another process"
    bench wine_fee_search 50 5
    echo
  fi

  fee_map '{"*": "3.5元|螺纹钢 手续费"}'
  start_fee_service --lifetime 7200
  if wants gaps; then
    echo "== gaps between changes of the displayed time (${seconds} s each; fee service at $CLOCK_FEE_HOST)"
    start_quote_terminal "contract=rb2410"
    gaps() {  # gaps LABEL MODE
      local before after
      before=$(fee_requests_received)
      printf '%-34s ' "$1"
      bench wine_fee_gaps "$seconds" "$2"
      after=$(fee_requests_received)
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
    terminal_set quit
    wait_until 10 _lib_exited "$TERMINAL_PID" || kill "$TERMINAL_PID" 2>/dev/null || true
    echo
  fi

  # CPU time (user + system) of a process so far, in clock ticks.
  ticks() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | awk '{print $12 + $13}'; }
  session_wineserver() {
    local pid
    for pid in $(pgrep wineserver); do
      grep -qzxF "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null && { echo "$pid"; return 0; }
    done
    return 1
  }
  hz=$(getconf CLK_TCK)
  percent() { awk -v t="$1" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.2f", t / hz / s * 100 }'; }
  loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

  # run_clock EXE: the clock from a fresh settings folder (fee on), once it has asked for the fee of
  # the terminal's contract.
  received_more_than() { (($(fee_requests_received) > $1)); }
  run_clock() {
    local before
    reset_settings
    before=$(fee_requests_received)
    start_win clock "$1"
    CLOCK_PID=$LAST_PID
    wait_until 60 received_more_than "$before" || echo "   (no fee request from the clock within 60 s)"
  }

  builds=("now|$CLOCK_BUILD_DIR/clock.exe")
  [[ -n $before_exe ]] && builds+=("before|$before_exe")

  if wants cpu; then
    echo "== CPU, share of one core, contract unchanged, fee on and answered; ${cpu_seconds} s each"
    printf '%-12s %-7s %9s %11s %10s   %s\n' "windows" "build" "clock %" "wineserver %" "terminal %" "load average (start; end)"
    for extra in 0 2000 5000; do
      for entry in "${builds[@]}"; do
        label=${entry%%|*} exe=${entry#*|}
        start_quote_terminal --lifetime $((cpu_seconds + 300)) "contract=rb2410" "extra=$extra"
        run_clock "$exe"
        sleep 5  # the first searches, and the hooks set, before the measurement
        server=$(session_wineserver || echo "")
        load0=$(loadavg)
        c0=$(ticks "$CLOCK_PID") s0=$( [[ -n $server ]] && ticks "$server" || echo 0) t0=$(ticks "$TERMINAL_PID")
        sleep "$cpu_seconds"
        c1=$(ticks "$CLOCK_PID") s1=$( [[ -n $server ]] && ticks "$server" || echo 0) t1=$(ticks "$TERMINAL_PID")
        printf '%-12s %-7s %9s %11s %10s   %s; %s\n' "$((135 + extra))" "$label" "$(percent $((c1 - c0)) "$cpu_seconds")" \
          "$( [[ -n $server ]] && percent $((s1 - s0)) "$cpu_seconds" || echo "?")" \
          "$(percent $((t1 - t0)) "$cpu_seconds")" "$load0" "$(loadavg)"
        stop_clock || true
        terminal_set quit
        wait_until 10 _lib_exited "$TERMINAL_PID" || kill "$TERMINAL_PID" 2>/dev/null || true
      done
    done
    echo
  fi

  if wants delay; then
    contracts=(rb2410 ag2412 cu2501 IF2412 SR501 au2412 m2501 TA501)
    echo "== contract change in the terminal to the fee request, ${change_count} changes, 135 windows"
    printf '%-7s %-34s %8s %11s %8s %8s\n' "build" "terminal" "answered" "median ms" "p90 ms" "max ms"
    for entry in "${builds[@]}"; do
      label=${entry%%|*} exe=${entry#*|}
      for events in 1 0; do
        # The earlier build does not follow events: one run of it is enough.
        [[ $label == before && $events == 1 ]] && continue
        what="raises events as Windows does"
        ((events)) || what="raises no text events (as Wine 8.0)"
        [[ $label == before ]] && what="(either)"
        start_quote_terminal --lifetime $((change_count * 2 + 300)) "contract=rb2410" "raise_events=$events"
        run_clock "$exe"
        sleep 3
        from=$(date +%s.%N)
        for ((i = 1; i <= change_count; i++)); do
          terminal_set "contract=${contracts[i % ${#contracts[@]}]}" "raise_events=$events"
          sleep "1.$((2 + RANDOM % 7))"
        done
        sleep 2
        stop_clock || true
        terminal_set quit
        wait_until 10 _lib_exited "$TERMINAL_PID" || kill "$TERMINAL_PID" 2>/dev/null || true
        figures=$(python3 "$here/fee_change_delays.py" <(tr -d '\r' <"$TEST_DIR/terminal.out") "$TEST_DIR/fee.out" --after "$from")
        printf '%-7s %-34s %8s %11s %8s %8s\n' "$label" "$what" \
          "$(kv answered <<<"$figures")/$(kv changes <<<"$figures")" "$(kv median_ms <<<"$figures")" \
          "$(kv p90_ms <<<"$figures")" "$(kv max_ms <<<"$figures")"
      done
    done
    echo
  fi
  exit 0
fi

source "$here/common.sh"
bench_build "${1:-}" wine_fee_search wine_fee_gaps quote_terminal probe clock
build=$BENCH_BUILD

# clock.exe of an earlier commit, built beside this build with the same service hosts.
before_exe=
only=,${FEE_BENCH_ONLY:-search,gaps,cpu,delay},
if [[ ${FEE_BENCH_BEFORE:-} != none && ( $only == *,cpu,* || $only == *,delay,* ) ]]; then
  commit=${FEE_BENCH_BEFORE:-}
  if [[ -z $commit ]]; then
    added=$(git -C "$source_dir" log --diff-filter=A --format=%H -1 -- src/win32/terminal_events.cpp 2>/dev/null || true)
    [[ -n $added ]] && commit=$added^
  fi
  if [[ -n $commit ]] && hash=$(git -C "$source_dir" rev-parse --verify --quiet "$commit^{commit}"); then
    work=$source_dir/build/bench-before/$hash
    if [[ ! -f $work/src/build/cross-test/clock.exe ]]; then
      echo "building clock.exe of $hash (the \"before\" figures) in $work" >&2
      rm -rf "$work" && mkdir -p "$work/src"
      git -C "$source_dir" archive "$hash" | tar -x -C "$work/src"
      hosts=()
      for key in CLOCK_FEE_HOST CLOCK_TIME_HOST CLOCK_SITE_HOST; do
        value=$(sed -n "s/^$key:[A-Z]*=//p" "$build/CMakeCache.txt")
        [[ -n $value ]] && hosts+=("-D$key=$value")
      done
      (cd "$work/src" && cmake --preset cross-test "${hosts[@]}" >/dev/null && cmake --build build/cross-test --target clock >&2)
    fi
    before_exe=$work/src/build/cross-test/clock.exe
  else
    echo "no earlier commit to compare with (FEE_BENCH_BEFORE=${FEE_BENCH_BEFORE:-}): \"before\" figures left out" >&2
  fi
fi
exec bash "$source_dir/tests/harness/session.sh" run "$build" -- bash "$here/run_fee_benchmarks.sh" --inside "$build" "$before_exe"
