#!/usr/bin/env bash
# The test command: installs what is missing, builds and runs the native unit tests, smoke-runs each
# fuzz target, builds the Windows programs for the local test services (preset cross-test) and runs
# the Wine tests in a private Xvfb session that is always stopped afterwards. Exits non-zero when
# anything failed; the last line sums up the tests run.
#
# Environment: CLOCK_FUZZ_SECONDS (default 20) is how long each fuzz target runs; CLOCK_TEST_FEE_HOST
# (default 127.0.0.1:18931) is where the test builds look for the local fee service, CLOCK_TEST_TIME_HOST
# (default 127.0.0.1:18123) for the local time server.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
fuzz_seconds=${CLOCK_FUZZ_SECONDS:-20}
logs=$root/build/test-logs
mkdir -p "$logs"

# One run at a time per work tree: runs share the build dirs and the test session.
exec 8>"$root/build/.test.lock"
if ! flock -n 8; then
  echo "test: waiting for another test run in this tree to finish"
  flock 8
fi

passed=0
failed=0
report=()
failures=0
t0=$(date +%s)

stage() {  # stage NAME CMD...: runs CMD, records its time and result
  local name=$1 start status
  shift
  echo
  echo "=== $name"
  start=$(date +%s)
  "$@"
  status=$?
  report+=("$(printf '%-24s %-4s %5ss' "$name" "$([[ $status == 0 ]] && echo ok || echo FAIL)" $(($(date +%s) - start)))")
  ((status == 0)) || failures=$((failures + 1))
  return $status
}

# Adds a CTest run's counts ("N% tests passed, F tests failed out of T") to the totals.
count_ctest() {
  local line total fail
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n1)
  [[ -n $line ]] || return 0
  fail=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((passed + total - fail))
  failed=$((failed + fail))
}

run_ctest() {  # run_ctest LOG ARGS...: ctest with output on failure, counted
  local log=$1 status
  shift
  ctest "$@" --output-on-failure 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  count_ctest "$log"
  return $status
}

native() {
  cmake --preset native >"$logs/native-configure.log" 2>&1 || { cat "$logs/native-configure.log"; return 1; }
  cmake --build --preset native || return 1
  run_ctest "$logs/native-ctest.log" --preset native
}

fuzz() {
  local src name status=0 out
  cmake --preset fuzz >"$logs/fuzz-configure.log" 2>&1 || { cat "$logs/fuzz-configure.log"; return 1; }
  cmake --build --preset fuzz || return 1
  mkdir -p build/fuzz/artifacts
  for src in fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    mkdir -p "build/fuzz/corpus/$name"
    local seeds=()
    [[ -d fuzz/corpus/$name ]] && seeds=("fuzz/corpus/$name")
    out=$logs/fuzz-$name.log
    # UBSan only reports by default; halting makes undefined behaviour a finding like a crash.
    if UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "build/fuzz/$name" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="build/fuzz/artifacts/$name-" "build/fuzz/corpus/$name" "${seeds[@]}" >"$out" 2>&1; then
      echo "fuzz $name: ok ($(grep -Eo 'Done [0-9]+ runs' "$out" | tail -n1 || true))"
      passed=$((passed + 1))
    else
      echo "fuzz $name: FAILED (artifacts in build/fuzz/artifacts)"
      tail -n 40 "$out"
      failed=$((failed + 1))
      status=1
    fi
  done
  return $status
}

cross_build() {
  # CLOCK_TEST_FEE_HOST and CLOCK_TEST_TIME_HOST move the local services to other ports (two work trees
  # testing at once).
  cmake --preset cross-test ${CLOCK_TEST_FEE_HOST:+-DCLOCK_FEE_HOST=$CLOCK_TEST_FEE_HOST} \
    ${CLOCK_TEST_TIME_HOST:+-DCLOCK_TIME_HOST=$CLOCK_TEST_TIME_HOST} >"$logs/cross-configure.log" 2>&1 ||
    { cat "$logs/cross-configure.log"; return 1; }
  cmake --build --preset cross-test
}

session_started=0
stop_session() {
  if ((session_started)); then
    session_started=0
    bash tests/harness/session.sh stop build/cross-test
  fi
}
trap 'stop_session' EXIT
trap 'exit 130' INT TERM

wine_tests() {
  bash tests/harness/session.sh start build/cross-test || return 1
  session_started=1
  local status=0
  # No second chance for a failed test: the tests wait on conditions with generous limits, and the
  # one clock that a window manager quirk could spoil is kept out of its hands (tests/harness/lib.sh).
  run_ctest "$logs/cross-ctest.log" --preset cross-test --timeout 900 || status=1
  stop_session || { echo "test: the session left processes running"; status=1; }
  ls build/cross-test/session/shots/*.png >/dev/null 2>&1 && echo "screenshots: $root/build/cross-test/session/shots/"
  return $status
}

stage deps bash tools/deps.sh || {
  echo "test: installing the dependencies failed"
  exit 1
}
stage "native unit tests" native
if compgen -G "fuzz/*.cpp" >/dev/null; then
  stage "fuzz smoke (${fuzz_seconds}s each)" fuzz
fi
if stage "cross build" cross_build; then
  stage "wine tests" wine_tests
fi

echo
echo "=== summary ($(($(date +%s) - t0))s)"
printf '%s\n' "${report[@]}"
if ((failures == 0 && failed == 0)); then
  echo "test: all stages passed"
else
  echo "test: FAILED ($failures stage(s) failed)"
fi
echo "summary: $passed passed, $failed failed"
((failures == 0 && failed == 0))
