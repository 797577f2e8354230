#!/usr/bin/env bash
# Checks the test harness itself: the quote terminal stand-in and its control file, the probe's view of
# windows, pixels, stacking and focus, screenshots, the fee service's byte-exact request log, the
# browser hand-off, and that everything a test starts is gone when it stops.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

# --- 1. Quote terminal: title, tree, live control file, hang ------------------------------------------
start_quote_terminal "contract=rb2410"
info=$(wait_window QuoteTerminalFrame "$WAIT_S" "文华")
assert_contains "$(kv title <<<"$info")" "文华财经" "terminal title"

tree=$(probe tree QuoteTerminalFrame)
assert_eq 135 "$(grep -c '^index=' <<<"$tree")" "descendants of the terminal window"
line124=$(grep '^index=124 ' <<<"$tree")
assert_contains "$line124" "class=Static" "position 124"
assert_contains "$line124" "text=成交量" "position 124"
line131=$(grep '^index=131 ' <<<"$tree")
assert_contains "$line131" "class=Edit" "contract field"
assert_contains "$line131" "text=rb2410" "contract field"

terminal_set "contract=螺纹钢 ag2412" "text.124=cu2501"
contract_is() { probe tree QuoteTerminalFrame | grep "^index=$1 " | grep -q "text=$2\$"; }
wait_until "$WAIT_S" contract_is 131 "螺纹钢 ag2412" || fail "the terminal did not take the new contract"
contract_is 124 cu2501 || fail "text.124 not applied"

terminal_set "contract=ag2412" hidden=1 hugelen=1000000
odd_field() { probe tree QuoteTerminalFrame | grep "^index=131 " | grep -q 'visible=0 len=1000000 text=ag2412$'; }
wait_until "$WAIT_S" odd_field || fail "hidden/hugelen not applied: $(probe tree QuoteTerminalFrame | grep '^index=131 ')"

terminal_set "contract=ag2412" hang
hung() { probe tree QuoteTerminalFrame | grep "^index=131 " | grep -q 'text=<no answer>'; }
wait_until "$WAIT_S" hung || fail "a hung terminal still answered WM_GETTEXT"
terminal_set "contract=ag2412"
wait_until "$WAIT_S" contract_is 131 ag2412 || fail "the terminal did not recover from hanging"

# --- 2. Pixels, hit testing, stacking, screenshot -----------------------------------------------------
start_win pane "$CLOCK_BUILD_DIR/probe.exe" topmost-window 100 100 200 150 '#12ab34'
wait_ready pane
pane_has_color() { [[ $(probe pixel 150 150 | kv pixel) == 0x0034ab12 ]]; }
wait_until "$WAIT_S" pane_has_color || fail "pixel at the pane: $(probe pixel 150 150)"
assert_eq ProbeColorWindow "$(probe at 150 150 | kv root_class)" "window at the pane"
assert_eq 1 "$(probe find ProbeColorWindow | kv topmost)" "pane is topmost"
first_visible=$(probe zorder --visible | grep -E 'class=(ProbeColorWindow|QuoteTerminalFrame) ' | head -n1)
assert_contains "$first_visible" "class=ProbeColorWindow" "topmost pane above the terminal"
shot=$(screenshot harness-pane)
assert_eq "srgb(18,171,52)" "$(convert "$shot" -format '%[pixel:p{150,150}]' info:)" "screenshot pixel"

# --- 3. Focus: a window that has it keeps it while a non-activating pane appears ----------------------
start_win focus "$CLOCK_BUILD_DIR/probe.exe" focus-window 500 200 300 200
wait_ready focus
has_focus() { [[ $(probe focus-state | kv foreground) == 1 ]]; }
wait_until "$WAIT_S" has_focus || fail "focus window never got the focus: $(probe foreground)"
start_win pane2 "$CLOCK_BUILD_DIR/probe.exe" topmost-window 520 220 50 50 '#ff0000'
wait_ready pane2
sleep 0.5  # room for a wrong activation
assert_eq "foreground=1 lost=0" "$(probe focus-state | tr '\n' ' ' | sed 's/ $//')" "focus after a non-activating pane"
assert_eq ProbeFocusWindow "$(probe foreground | kv class)" "foreground window"

# --- 4. Fee service: raw request bytes recorded, reply from the map -----------------------------------
fee_map '{"rb2410": "3.5元|螺纹钢 手续费", "IF2412": {"status": 404}}'
start_fee_service
reply=$(python3 - "${CLOCK_FEE_HOST##*:}" "$TEST_DIR/sent.bin" <<'EOF'
import socket, sys
request = (b"GET /data/getshouxufei/instrumentid/rb2410?type=desc HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           b"Accept: text/html\r\nUser-Agent: harness\r\n\r\n")
open(sys.argv[2], "wb").write(request)
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5)
s.sendall(request)
data = b""
while b"\r\n\r\n" not in data:
    data += s.recv(4096)
head, _, body = data.partition(b"\r\n\r\n")
length = int([l.split(b":")[1] for l in head.split(b"\r\n") if l.lower().startswith(b"content-length")][0])
while len(body) < length:
    body += s.recv(4096)
print(head.split(b"\r\n")[0].decode(), body.decode("utf-8"))
EOF
)
assert_eq "HTTP/1.1 200 OK 3.5元|螺纹钢 手续费" "$reply" "fee reply"
assert_eq 1 "$(fee_request_count)" "recorded requests"
cmp -s "$TEST_DIR/sent.bin" "$(fee_requests | head -n1)" || fail "recorded request differs from the bytes sent"

# --- 5. Browser hand-off: ShellExecute of an https address lands in the browser log -------------------
wine start https://example.test/shouxufei/heyue/rb </dev/null >/dev/null 2>&1 || true
browser_got() { grep -qx 'https://example.test/shouxufei/heyue/rb' "$BROWSER_LOG"; }
wait_until "$WAIT_S" browser_got || fail "browser log: $(browser_log)"

# --- 6. Graceful close and cleanup --------------------------------------------------------------------
probe close QuoteTerminalFrame >/dev/null
wait_until "$WAIT_S" _lib_exited "$TERMINAL_PID" || fail "the terminal did not close on WM_CLOSE"
wait_gone QuoteTerminalFrame "the terminal window"
for pid in "${_lib_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
wait_until "$WAIT_S" _lib_exited "$FEE_PID" || fail "fee service did not stop"
all_gone() { [[ -z $(_lib_marked_pids) ]]; }
wait_until "$WAIT_S" all_gone || fail "left running: $(_lib_marked_pids)"
wait_gone ProbeColorWindow "the colour pane"
pass
