#!/usr/bin/env bash
# The clock keeps ticking while the fee service accepts and never answers and while the quote terminal
# stops answering messages: the displayed time changes, a silent lookup is given up at its limit and
# tried again, the clock closes at once with a lookup under way, and a terminal that answers again is
# read on the next ticks.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

park_on_terminal() { park_pointer 1502 902; }  # Wine sees the pointer only over its own windows
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The displayed time changes within 1.5 s.
assert_ticking() {
  clock_rect
  clock_ticks 1.5 || fail "$1: the clock's picture did not change in 1.5 s"
  screenshot "$1" >/dev/null
}

reset_settings
fee_map '{"*": {"mode": "silent"}, "ag2412": "0.5元|白银 手续费"}'
start_fee_service

# --- 1. The fee service accepts and never answers -----------------------------------------------------
start_quote_terminal "contract=rb2410"
park_on_terminal
start_clock
wait_window Tclockform >/dev/null
wait_until "$WAIT_S" fee_requests_at_least 1 || fail "no fee request within $WAIT_S s"
t1=$(now_ms)
assert_ticking silent-service
wait_until 10 fee_requests_at_least 2 || fail "the silent lookup was not tried again within 10 s"
gap=$(($(now_ms) - t1))
echo "silent service: second request ${gap} ms after the first"
((gap >= 4000)) || fail "the lookup gave up after ${gap} ms, before its limit"
# A lookup has just begun and waits on the service: closing must not wait for it.
start=$(now_ms)
stop_clock 3 || fail "the clock did not close within 3 s while a lookup was under way"
echo "closed in $(($(now_ms) - start)) ms with a lookup under way"

# --- 2. The terminal stops answering messages ---------------------------------------------------------
terminal_set "contract=ag2412" hang
hung() { probe tree QuoteTerminalFrame | grep "^index=131 " | grep -q 'text=<no answer>'; }
wait_until "$WAIT_S" hung || fail "the terminal did not stop answering"
before=$(fee_request_count)
start_clock
wait_window Tclockform >/dev/null
assert_ticking hung-terminal
assert_eq "$before" "$(fee_request_count)" "requests while the terminal is hung"
terminal_set "contract=ag2412"
wait_until "$WAIT_S" fee_requests_at_least $((before + 1)) || fail "no request after the terminal answered again"
assert_contains "$(head -n1 "$(fee_requests | tail -n1)")" "/instrumentid/ag2412?type=desc" "request after the hang"
stop_clock || fail "the clock did not close"
pass
