#!/usr/bin/env bash
# The context menu and its commands, chosen with the keyboard as a user would: a right click opens
# the menu at the pointer; the usage box shows the usage text; the two web-page commands hand their
# addresses to the browser and write nothing; the seconds-only format resizes the window at once and
# saves; the fee switch saves; a cancelled colour dialog still saves, a cancelled font dialog does
# not; the transparent switch saves nothing by itself; the exit command saves and ends the program.
# (The menu's items and captions live in the clock's process, which Wine does not share: the
# Win32-layer tests check them in-process.)
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

park_pointer  # away from where the clock appears
site=${CLOCK_SITE_HOST:-www.veltrano.example}
dir=$(settings_dir)
ini=$(settings_ini)
fnt=$(font_file)

# Selectable items from the top (separators are skipped by the arrow keys).
ITEM_USAGE=1 ITEM_COLOUR=2 ITEM_FONT=3 ITEM_SECONDS=6 ITEM_TRANSPARENT=7 ITEM_FEE=8 ITEM_TRADING_LINE=9
ITEM_NET_TIME=10 ITEM_START_WITH_WINDOWS=11 ITEM_TOOLS=12 ITEM_FEE_LIST=13 ITEM_EXIT=14

# Right click at X Y; the menu must open with its top-left corner at the pointer.
open_menu() {
  local x=$1 y=$2 info
  xdotool mousemove "$x" "$y" click 3
  info=$(wait_window '#32768')
  read -r ml mt _ <<<"$(kv rect <<<"$info")"
  assert_eq "$x $y" "$ml $mt" "the menu opens at the pointer"
  assert_eq "$(probe find Tclockform | kv pid)" "$(kv pid <<<"$info")" "the menu belongs to the clock"
}
# Moves down to the Nth selectable item; KEY (default Return, '' for none) chooses it.
choose() {
  local n=$1 final=${2-Return} keys=()
  for ((i = 0; i < n; i++)); do keys+=(Down); done
  [[ -n $final ]] && keys+=("$final")
  press "${keys[@]}"
}
menu_gone() { wait_gone '#32768' "the menu"; }

# Marks both files as old, so that a rewrite shows in their modification times.
age_files() { touch -d '2001-01-01 00:00:00' "$ini" "$fnt"; }
is_old() { [[ $(stat -c %Y "$1") == "$(date -d '2001-01-01 00:00:00' +%s)" ]]; }
both_rewritten() { ! is_old "$ini" && ! is_old "$fnt"; }

reset_settings
: >"$BROWSER_LOG"
start_clock
wait_window Tclockform >/dev/null
clock_rect
time_width=$W

# --- 1. Usage box -------------------------------------------------------------------------------------
open_menu $((L + 10)) $((T + 10))
choose $ITEM_USAGE
usage=(
  "使用说明V3："
  "1，可以显示多种时间格式、可以只显示秒跳动；"
  "2，滚动鼠标滚轮，调整字体大小；"
  "3，鼠标右键：可以调整字体和颜色、以及关闭我"
  "4，按住我，可以拖动到任何地方"
  "5，可以显示当前文华财经行情软件正在浏览的合约手续费"
  "6，你做的任何操作都会保存起来，下次自动按照你设置的方式显示！"
)
expected=$(printf '%s\\r' "${usage[@]}")
expected=${expected%\\r}  # lines separated by a lone CR, nothing after the last
box=$(probe msgbox vedu $((WAIT_S * 1000))) || fail "no usage box"
assert_eq "$expected" "$(kv text <<<"$box")" "usage text"
[[ $(kv buttons <<<"$box") != *"|"* ]] || fail "the usage box has more than one button"
dismiss_box Return "the usage box"

# --- 2. Web pages: handed to the browser, nothing saved -----------------------------------------------
for page in "$ITEM_TOOLS https://$site/p/2395" "$ITEM_FEE_LIST https://$site/shouxufei"; do
  read -r item address <<<"$page"
  open_menu $((L + 10)) $((T + 10))
  choose "$item"
  _opened() { [[ $(tail -n1 "$BROWSER_LOG") == "$address" ]]; }
  wait_until "$WAIT_S" _opened || fail "the browser did not get $address: $(browser_log)"
done
assert_eq 2 "$(wc -l <"$BROWSER_LOG")" "one browser launch per command"
assert_eq "" "$(ls -A "$dir")" "opening pages writes no file"

# --- 3. Seconds-only format: the window narrows at once, and the choice is saved at once --------------
open_menu $((L + 10)) $((T + 10))
choose $ITEM_SECONDS ''
watch=$(probe watch Tclockform $((WAIT_S * 1000)) --key 13) || fail "the window did not change after the seconds-only format"
ms=$(kv ms <<<"$watch")
((ms <= 100)) || fail "the new format took ${ms} ms to show"
ini_has showmiao=1 || fail "showmiao=1 not written at once: $(tr '\r\n' '| ' <"$ini" 2>/dev/null)"
ini_has showtime=0 || fail "showtime=0 not written with the format"
clock_rect
((W * 2 < time_width)) || fail "the seconds-only window is not narrow: $W (time format: $time_width)"
menu_gone

# --- 4. Fee switch: saved at once ---------------------------------------------------------------------
open_menu $((L + 10)) $((T + 10))
choose $ITEM_FEE
_fee_off() { ini_has showmenufee=0; }
wait_until "$WAIT_S" _fee_off || fail "showmenufee=0 not written"

# --- 5. Colour dialog cancelled: both files are written all the same ----------------------------------
age_files
open_menu $((L + 10)) $((T + 10))
choose $ITEM_COLOUR
dialog=$(wait_window '#32770')
[[ $(kv title <<<"$dialog") != vedu ]] || fail "a message box instead of the colour dialog"
dismiss_box Escape "the colour dialog"
wait_until "$WAIT_S" both_rewritten || fail "cancelling the colour dialog did not rewrite both files"
ini_has lblcolor=clRed || fail "the cancelled colour dialog changed the colour"

# --- 6. Font dialog cancelled: nothing is written -----------------------------------------------------
age_files
open_menu $((L + 10)) $((T + 10))
choose $ITEM_FONT
wait_window '#32770' >/dev/null
dismiss_box Escape "the font dialog"
sleep 0.5  # room for a wrong save to happen
is_old "$ini" && is_old "$fnt" || fail "cancelling the font dialog wrote the files"

# --- 7. Transparent switch: takes effect, writes nothing ----------------------------------------------
open_menu $((L + 10)) $((T + 10))
choose $ITEM_TRANSPARENT
_layered() { probe find Tclockform | grep -q '^layered=1'; }
wait_until "$WAIT_S" _layered || fail "the transparent switch did not make the window layered"
sleep 0.5
is_old "$ini" && is_old "$fnt" || fail "the transparent switch wrote the files"

# --- 8. Exit: saves and ends the program --------------------------------------------------------------
# Only the digits take the mouse now: right-click on one of the red digit pixels.
clock_rect
shot=$(screenshot menu-transparent)
digit=$(convert "$shot" -crop "${W}x${H}+$L+$T" +repage txt:- | awk -F'[,: ]+' '/#FF0000/ && !n++ {print $1, $2}')
[[ -n $digit ]] || fail "no red digit in the transparent window ($shot)"
read -r dx dy <<<"$digit"
open_menu $((L + dx)) $((T + dy))
choose $ITEM_EXIT
wait_until "$WAIT_S" _lib_exited "$CLOCK_PID" || fail "the exit command did not end the program"
stop_clock
assert_eq 0 "$CLOCK_STATUS" "exit code"
both_rewritten || fail "the exit command did not write both files"
for line in showmiao=1 showtime=0 showmenufee=0 menutouming=1 lblcolor=clRed; do
  ini_has "$line" || fail "$line not saved on exit: $(tr '\r\n' '| ' <"$ini")"
done
pass
