#!/usr/bin/env bash
# The fee under the time, end to end: the clock reads the contract from the quote terminal stand-in,
# sends the fee service stand-in exactly the expected request, grows by the fee line, shows the
# description while the pointer rests on the fee, opens the contract's fee page on a click, asks
# again only when the terminal changes contract, retries a one-field reply, and with the fee switched
# off in the settings file neither searches nor asks.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

site_host=${CLOCK_SITE_HOST:-www.veltrano.example}
host_header=${CLOCK_FEE_HOST%:80}

clock_rect_text() { window_rect Tclockform; }  # left top right bottom
height_of() { local r=($1); echo $((r[3] - r[1])); }
width_of() { local r=($1); echo $((r[2] - r[0])); }
clock_height() { height_of "$(clock_rect_text)"; }

# The request that the clock must send for a code, byte for byte, in a file.
expected_request() {
  printf 'GET /data/getshouxufei/instrumentid/%s?type=desc HTTP/1.1\r\nHost: %s\r\nAccept: %s\r\nUser-Agent: %s\r\n\r\n' \
    "$1" "$host_header" 'text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8' \
    'Mozilla/3.0 (compatible; Indy Library)' >"$TEST_DIR/expected-$1.http"
  echo "$TEST_DIR/expected-$1.http"
}
assert_request() {  # assert_request N CODE: the Nth recorded request is the one for CODE
  local got
  got=$(fee_requests | sed -n "$1p")
  [[ -n $got ]] || fail "no request number $1"
  cmp -s "$(expected_request "$2")" "$got" ||
    fail "request $1 differs from the one for $2: $(od -c "$got" | head -n 12)"
}

reset_settings
fee_map '{"rb2410": "3.5元|螺纹钢 手续费 开平各3.5元/手", "ag2412": "0.5元|白银 手续费", "cu2501": "查询中"}'
start_fee_service

# Wine follows the pointer only over its own windows, so the pointer is parked on the terminal, away
# from the clock, rather than on the bare root window.
park_on_terminal() { park_pointer 1502 902; }

# --- 1. The terminal shows no contract: time only, no request -----------------------------------------
start_quote_terminal "contract="
park_on_terminal
start_clock
wait_window Tclockform >/dev/null
sleep 1.5  # room for a wrong request
assert_eq 0 "$(fee_request_count)" "requests without a contract"
rect0=$(clock_rect_text)
h0=$(height_of "$rect0")
read -r left top _ <<<"$rect0"

# --- 2. The terminal shows rb2410: one exact request, the window grows by the fee line ----------------
terminal_set "contract=rb2410"
wait_until "$WAIT_S" fee_requests_at_least 1 || fail "no fee request within $WAIT_S s"
assert_request 1 rb2410
grown() { (($(clock_height) > h0)); }
wait_until "$WAIT_S" grown || fail "the window did not grow by the fee line: $(clock_rect_text) (was $rect0)"
rect1=$(clock_rect_text)
h1=$(height_of "$rect1")
w1=$(width_of "$rect1")
echo "time only: $rect0; with the fee: $rect1"
screenshot fee-shown >/dev/null

# --- 3. Hover on the fee shows the description; leaving hides it --------------------------------------
fee_x=$((left + w1 / 2))
fee_y=$((top + h0 + (h1 - h0) / 2))
xdotool mousemove "$fee_x" "$fee_y"
taller() { (($(clock_height) > h1)); }
wait_until "$WAIT_S" taller || fail "the description did not show on hover: $(clock_rect_text)"
screenshot fee-hover >/dev/null
park_on_terminal
back() { (($(clock_height) == h1)); }
wait_until "$WAIT_S" back || fail "the description stayed after the pointer left: $(clock_rect_text)"

# --- 4. A click on the fee opens the contract's fee page ----------------------------------------------
xdotool mousemove "$((fee_x - 8))" "$fee_y"
wait_until "$WAIT_S" taller || fail "no description on the second hover"
xdotool click 1
opened() { grep -qx "https://$site_host/shouxufei/heyue/rb" "$BROWSER_LOG"; }
wait_until "$WAIT_S" opened || fail "browser log: $(browser_log)"
park_on_terminal

# --- 5. A new request for each change of contract, none while it stays --------------------------------
terminal_set "contract=ag2412"
wait_until "$WAIT_S" fee_requests_at_least 2 || fail "no request after the switch to ag2412"
assert_request 2 ag2412
terminal_set "contract=rb2410"
wait_until "$WAIT_S" fee_requests_at_least 3 || fail "no request after the switch back to rb2410"
assert_request 3 rb2410
sleep 2  # room for a wrong request
assert_eq 3 "$(fee_request_count)" "requests while the terminal stays on rb2410"

# --- 6. A reply without "|" is asked for again and again ----------------------------------------------
terminal_set "contract=cu2501"
wait_until "$WAIT_S" fee_requests_at_least 6 || fail "a one-field reply was not retried: $(fee_request_count) requests"
for n in 4 5 6; do assert_request "$n" cu2501; done
stop_clock || fail "the clock did not close"

# --- 7. The fee switched off in the settings file: no search, no request ------------------------------
ini=$(settings_ini)
[[ -f $ini ]] || fail "no settings file after closing: $(ls -la "$(settings_dir)" 2>&1)"
ini_set showmenufee 0
before=$(fee_request_count)
start_clock
wait_window Tclockform >/dev/null
sleep 3  # room for a wrong search and request
assert_eq "$before" "$(fee_request_count)" "requests with the fee switched off"
assert_eq "$h0" "$(clock_height)" "window height with the fee switched off"
screenshot fee-off >/dev/null
stop_clock || fail "the clock did not close"
pass
