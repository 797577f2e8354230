#!/usr/bin/env bash
# One clock per session: starting clock.exe again while a clock runs makes no second window. The
# second start brings the running clock into view (back where a clock starts when its place is off
# every monitor) and ends with status 0 within a second, writing no file; the first clock ticks on.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

park_pointer
reset_settings
start_clock
wait_window Tclockform >/dev/null
clock_rect
width=$W height=$H

clock_windows() { probe zorder | grep -c ' class=Tclockform ' || true; }

# Starts clock.exe once more and waits for it to end: SECOND_MS (from the start to the end, polled
# every 0.1 s) and SECOND_STATUS.
start_again() {
  local started pid
  started=$(date +%s%N)
  start_win "second-$1" "$CLOCK_BUILD_DIR/clock.exe"
  pid=$LAST_PID
  wait_until "$WAIT_S" _lib_exited "$pid" || fail "the second start ($1) did not end"
  SECOND_MS=$((($(date +%s%N) - started) / 1000000))
  SECOND_STATUS=0
  wait "$pid" || SECOND_STATUS=$?
}

# What any Windows program takes here to start and end, for comparison.
started=$(date +%s%N)
probe foreground >/dev/null || true
baseline_ms=$((($(date +%s%N) - started) / 1000000))

# --- 1. A second start while the clock is in view -----------------------------------------------------
start_again in-view
echo "second start: ${SECOND_MS} ms to end (a Windows program that does nothing: ${baseline_ms} ms)"
assert_eq 0 "$SECOND_STATUS" "the second start's exit status"
((SECOND_MS <= 1000)) || fail "the second start took ${SECOND_MS} ms to end"
assert_eq 1 "$(clock_windows)" "clock windows after a second start"
_lib_exited "$CLOCK_PID" && fail "the first clock ended"
clock_ticks 5 || fail "the first clock no longer ticks"
assert_eq "" "$(ls -A "$(settings_dir)" 2>/dev/null)" "files written by a second start"

# --- 2. A second start while the clock is off every monitor: it comes back as at start -----------------
moved=$(probe move Tclockform 4000 3000 | kv rect) || fail "cannot move the clock"
assert_eq "4000 3000 $((4000 + width)) $((3000 + height))" "$moved" "the clock moved off the screen"
start_again off-screen
assert_eq 0 "$SECOND_STATUS" "the second start's exit status"
_back() { [[ $(window_rect Tclockform) == "960 540 $((960 + width)) $((540 + height))" ]]; }
wait_until 5 _back || fail "the clock did not come back to the middle of the screen: $(window_rect Tclockform)"
screenshot single-clock-back >/dev/null
assert_eq 1 "$(clock_windows)" "clock windows after a second start"
clock_rect
clock_ticks 5 || fail "the clock does not tick where it came back"

# --- 3. The first clock still closes normally and saves its place --------------------------------------
stop_clock || fail "the clock did not close"
assert_eq 0 "$CLOCK_STATUS" "the first clock's exit status"
ini_has Left=960 || fail "the place it came back to was not saved: $(tr '\r\n' '| ' <"$(settings_ini)")"
pass
