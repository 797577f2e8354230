#!/usr/bin/env bash
# A quote terminal whose windows answer every text message late, each within the clock's limit for
# one message but slowly in sum: a search that runs past its time budget counts as no search (no
# request, and the next poll tries again), one that fits in it is made as usual, and closing the
# clock ends its process at once although a search is waiting on the terminal.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
requests_at_least() { (($(fee_request_count) >= $1)); }

# The terminal stand-in with its text messages answered late: start_slow_terminal ARGS...
start_slow_terminal() {
  terminal_set "contract=rb2410"
  start_win terminal "$CLOCK_BUILD_DIR/quote_terminal.exe" "$(winpath "$TEST_DIR/terminal.ctl")" "$@"
  TERMINAL_PID=$LAST_PID
  wait_until 20 _lib_ready "$TEST_DIR/terminal.out" || fail "the quote terminal did not start: $(cat "$TEST_DIR/terminal.err")"
}
stop_terminal() {
  terminal_set quit
  wait_until 10 _lib_exited "$TERMINAL_PID" || fail "the quote terminal did not quit"
  rm -f "$TEST_DIR/terminal.out"
}

reset_settings  # the fee display is on by default
fee_map '{"*": "3.5元|螺纹钢 手续费"}'
start_fee_service

# --- slow, but a search fits in its budget: the contract is found and asked for ---------------------
# Four texts can decide (three "Edit" windows and position 124): 8 messages of 40 ms.
start_slow_terminal --slow-ms 40
start_clock
wait_window Tclockform 20 >/dev/null
wait_until 10 requests_at_least 1 || fail "no request from a terminal that answers in 40 ms"
assert_contains "$(head -n1 "$(fee_requests | head -n1)")" "/instrumentid/rb2410?type=desc" "request"
stop_clock 5 || fail "the clock did not close"
stop_terminal

# --- 150 ms a message: the same four texts take 1.2 s, past the search's budget ----------------------
before=$(fee_request_count)
start_slow_terminal --slow-ms 150
start_clock
wait_window Tclockform 20 >/dev/null
sleep 4  # three searches or more, each given up at its budget
assert_eq "$before" "$(fee_request_count)" "requests while every search runs past its budget"
stop_clock 5 || fail "the clock did not close"
stop_terminal

# --- closing while a search waits on the terminal ------------------------------------------------------
# A hundred empty "Edit" windows more: read one after another, they would hold a search for 15 s.
# Searches follow each other without a break, so the close comes while one is under way; the process
# must be gone within about a second.
start_slow_terminal --slow-ms 150 --extra-edits 100
start_clock
wait_window Tclockform 20 >/dev/null
sleep 2.5
t0=$(now_ms)
probe close Tclockform >/dev/null
t1=$(now_ms)
while ! _lib_exited "$CLOCK_PID"; do
  (($(now_ms) - t1 <= 1500)) || fail "the clock's process still runs $(($(now_ms) - t1)) ms after the close"
  sleep 0.05
done
t2=$(now_ms)
echo "the clock's process ended $((t2 - t1)) ms after the close was posted ($((t2 - t0)) ms with the probe's start)"
wait "$CLOCK_PID" || true
CLOCK_PID=
assert_eq "$before" "$(fee_request_count)" "requests from the terminal with a hundred slow windows more"
pass
