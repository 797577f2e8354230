#!/usr/bin/env bash
# Network time as the user sees it: with the switch on and a time server whose clock runs 2.5 s ahead
# of the PC's, the tooltip says the PC's clock is 2.500 s slow and the shown second changes half a
# second into the PC's second; with a server that never answers, the PC's time shows, the clock keeps
# ticking and the tooltip says so. The switch is written as nettime=1; a clock that never used it
# writes the ten lines of old.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

ini=$(settings_ini)

# How far into the PC's second the shown time changes: the median over 6 s.
change_phase() { probe phase Tclockform 6 | kv phase_median_ms; }
time_requests() { [[ -f $TEST_DIR/sntp.log ]] && wc -l <"$TEST_DIR/sntp.log" || echo 0; }
time_requests_at_least() { (($(time_requests) >= $1)); }

# --- 1. Without the switch: the PC's seconds, and the file of old -------------------------------------
reset_settings
park_pointer
start_time_server --shift 2.5
start_clock
wait_window Tclockform >/dev/null
phase=$(change_phase)
echo "without the switch: changes ${phase} ms into the PC's second"
((phase < 200)) || fail "without the switch the time changes ${phase} ms into the PC's second"
stop_clock || fail "the clock did not close"
assert_eq 10 "$(wc -l <"$ini")" "the first save without the switch: ten lines"
grep -q nettime "$ini" && fail "nettime written although never switched on"
assert_eq 0 "$(time_requests)" "requests to the time server without the switch"

# --- 2. Switched on in the menu: written, and the server is asked -----------------------------------
start_clock
wait_window Tclockform >/dev/null
probe menu-command Tclockform 10 >/dev/null || fail "the network time switch could not be chosen"
_switched() { ini_has nettime=1; }
wait_until "$WAIT_S" _switched || fail "nettime=1 was not written"
wait_until "$WAIT_S" time_requests_at_least 4 || fail "no burst of requests after the switch: $(time_requests)"

# --- 3. The corrected time: half a second into the PC's second, and the tooltip says why ------------
_offset_shown() { hover_time && [[ $(tooltip_text) == *"已按网络时间校准：电脑时钟慢 2.5"* ]]; }
wait_until "$WAIT_S" _offset_shown || fail "the tooltip does not give the offset: $(tooltip_text)"
park_pointer
phase=$(change_phase)
echo "server 2.5 s ahead: changes ${phase} ms into the PC's second"
((phase >= 480 && phase <= 650)) || fail "with the server 2.5 s ahead the time changes ${phase} ms into the PC's second"
stop_clock || fail "the clock did not close"

# --- 4. A server that never answers: the PC's time, ticking, and the tooltip says so ---------------
kill "$TIME_PID"
rm -f "$TEST_DIR/sntp.log"
start_time_server --mode silent
start_clock
wait_window Tclockform >/dev/null
_no_reply_shown() { hover_time && [[ $(tooltip_text) == *"网络校时：时间服务器无应答，显示电脑时间"* ]]; }
wait_until 30 _no_reply_shown || fail "the tooltip does not say that the server is silent: $(tooltip_text)"
time_requests_at_least 4 || fail "the silent server was not asked: $(time_requests)"
park_pointer
clock_rect
clock_ticks || fail "the clock stands still with a silent time server"
phase=$(change_phase)
echo "silent server: changes ${phase} ms into the PC's second"
((phase < 200)) || fail "with a silent server the time changes ${phase} ms into the PC's second"
stop_clock || fail "the clock did not close"
pass
