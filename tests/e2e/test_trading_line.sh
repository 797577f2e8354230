#!/usr/bin/env bash
# The trading line under the fee, as the screen shows it. The quote terminal stand-in shows a
# contract; the network-time stand-in moves the clock to 30 s before a bell of its market (a session's
# end, a break, an open: the nearest one the clock can be moved to, since it believes a time server
# only within a day of the PC's clock; trading_bell.py picks it and says what the line must read), and
# the PC runs in UTC-5. Without the switch there is no line and the first save is the ten lines of
# old. Switched on: the time shows the PC's zone, the line counts down Beijing time second by second
# without the window changing size, and within a second of the bell it shows the next phase. In the
# few hours of a week (and the days of a long holiday) with no bell within a day, the line is checked
# to say when the market opens instead. The time's tooltip gives the product's hours, and a bad line
# of holidays.txt in the settings folder is named there.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

ITEM_TRADING_LINE=9 ITEM_NET_TIME=10
FACE=微软雅黑  # the design font; the fee and the line take it at 10 points
ini=$(settings_ini)

# Whether the clock's window shows TEXT in the fee's font (probe screen-text; ARGS: --timeout MS ...).
sees() { probe screen-text Tclockform "$FACE" 10 "$@"; }
sees_time() { probe screen-text Tclockform "$FACE" 24 "$@"; }
clock_height() { local r=($(window_rect Tclockform)); echo $((r[3] - r[1])); }
park_on_terminal() { park_pointer 1502 902; }  # Wine follows the pointer only over its own windows

lead_s=30
eval "$(python3 "$CLOCK_SOURCE_DIR/tests/e2e/trading_bell.py" "$lead_s" "$(date +%s.%N)")"
fee_map "{\"$CODE\": \"3.5元|手续费 开平各3.5元/手\"}"
start_fee_service
start_quote_terminal "contract=$CODE"

# --- 1. Without the switch: the fee, no line, and a first save of ten lines ---------------------------
reset_settings
park_on_terminal
start_clock
wait_window Tclockform >/dev/null
sees "3.5元" --timeout $((WAIT_S * 1000)) >/dev/null || fail "the fee did not show"
h_fee=$(clock_height)
sleep 2  # room for a wrong line
assert_eq "$h_fee" "$(clock_height)" "the window's height without the switch"
stop_clock || fail "the clock did not close"
assert_eq 10 "$(wc -l <"$ini")" "the first save without the switch: ten lines"
grep -q session "$ini" && fail "session written although never switched on"

# --- 2. The clock 30 s before a bell, the PC in UTC-5, the switches on ---------------------------------
if [[ -n $BELL ]]; then
  echo "bell $(TZ=Asia/Shanghai date -d "@$BELL" '+%F %T') Beijing for $CODE: \"$BEFORE..\" then \"$AFTER\""
  bell_pc_ms=$(python3 -c "print(round(($BELL - $SHIFT_S) * 1000))")  # the bell on the PC's own clock
else
  echo "no bell within a day of now: the line must read \"$CLOSED\""
fi
start_time_server --shift "$SHIFT_S"
TZ=Etc/GMT+5 start_clock
wait_window Tclockform >/dev/null
probe menu-command Tclockform $ITEM_NET_TIME >/dev/null || fail "the network time switch could not be chosen"
probe menu-command Tclockform $ITEM_TRADING_LINE >/dev/null || fail "the trading line switch could not be chosen"
_switched() { ini_has session=1 && ini_has nettime=1; }
wait_until "$WAIT_S" _switched || fail "session=1 and nettime=1 were not written: $(cat "$ini")"

if [[ -n $BELL ]]; then
  sees "$BEFORE" --timeout $((WAIT_S * 1000)) >/dev/null || fail "no line \"$BEFORE..\": $(screenshot no-line)"
  screenshot trading-line >/dev/null
  rect_counting=$(window_rect Tclockform)
  # Second by second to the bell, the window's size unchanged, the time in the PC's zone.
  for s in 5 4 3 2 1; do
    wait_ms=3000
    ((s == 5)) && wait_ms=$(((lead_s + 5) * 1000))
    out=$(sees "${BEFORE}0$s" --timeout "$wait_ms") || fail "the countdown did not show ${BEFORE}0$s: $(screenshot countdown-$s)"
    echo "${BEFORE}0$s seen $(($(kv at_unix_ms <<<"$out") - bell_pc_ms)) ms from the bell"
    if ((s == 5)); then
      shown=$(TZ=Etc/GMT+5 date -d "@$((BELL - 5))" +%H:%M:)
      sees_time "$shown" >/dev/null || fail "the time does not show $shown (UTC-5): $(screenshot time-zone)"
    fi
    assert_eq "$rect_counting" "$(window_rect Tclockform)" "the window while the countdown runs"
  done
  out=$(sees "$AFTER" --timeout 3000) || fail "the line did not change at the bell: $(screenshot bell)"
  delay=$(($(kv at_unix_ms <<<"$out") - bell_pc_ms))
  echo "\"$AFTER\" first seen ${delay} ms after the bell"
  ((delay > -150 && delay < 1000)) || fail "the phase changed ${delay} ms from the bell"
  screenshot trading-line-after >/dev/null
else
  out=$(sees "$CLOSED" --timeout $((WAIT_S * 1000))) ||
    fail "the line does not read \"$CLOSED\" ($(tr '\n' ' ' <<<"$out")): $(screenshot closed)"
  screenshot trading-line >/dev/null
fi

# The tooltip over the time gives the product's hours.
park_on_terminal
hours="上期所 rb：日盘 09:00–15:00，夜盘 21:00–23:00"
[[ $CODE == au* ]] && hours="上期所 au：日盘 09:00–15:00，夜盘 21:00–次日02:30"
_hours_shown() { hover_time && [[ $(tooltip_text) == *"$hours"* ]]; }
wait_until "$WAIT_S" _hours_shown || fail "the tooltip does not give the hours: $(tooltip_text)"
park_on_terminal
stop_clock || fail "the clock did not close"

# --- 3. holidays.txt with a bad line: named in the tooltip, no box ------------------------------------
printf '# 2099\r\nyears: 2099\r\n2099-01-01\r\n2099-13-01\r\n' >"$(settings_dir)/holidays.txt"
start_clock
wait_window Tclockform >/dev/null
_line_back() { [[ $(clock_height) -gt $h_fee ]]; }
wait_until "$WAIT_S" _line_back || fail "no line after a restart: $(window_rect Tclockform)"
_bad_line_shown() { hover_time && [[ $(tooltip_text) == *"holidays.txt 第4行无法识别：2099-13-01"* ]]; }
wait_until "$WAIT_S" _bad_line_shown || fail "the tooltip does not name the bad line: $(tooltip_text)"
probe find '#32770' >/dev/null && fail "a box came up: $(probe find '#32770')"
park_on_terminal
stop_clock || fail "the clock did not close"
pass
