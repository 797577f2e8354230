#!/usr/bin/env bash
# The menu switch 开机启动 writes and deletes the value "veltrano clock" in the user's Run key, seen
# with `wine reg query` as another program would see it: on, it holds the clock's own full path,
# quoted; off, it is gone; a value that names the program in another folder counts as off, and the
# switch rewrites it. The switch writes nothing into the settings folder.
# (Whether the line is checked is read in-process by the Win32-layer tests: Wine does not share a
# menu with another process.)
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

# Selectable items from the top (separators are skipped): 使用说明 1, 切换颜色 2, 切换字体 3, the
# three formats 4-6, 底色透明 7, 显示手续费 8, 网络校时 9, 开机启动 10.
ITEM_START_WITH_WINDOWS=11
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
VALUE='veltrano clock'

run_value() {  # the value's data, or nothing (status 1) when there is none
  local out
  out=$(wine reg query "$RUN_KEY" /v "$VALUE" </dev/null 2>/dev/null | tr -d '\r') || return 1
  sed -n "s/^ *$VALUE *REG_SZ *//p" <<<"$out" | grep . || return 1
}
remove_run_value() { wine reg delete "$RUN_KEY" /v "$VALUE" /f </dev/null >/dev/null 2>&1 || true; }
switch() {
  probe menu-command Tclockform $ITEM_START_WITH_WINDOWS $((WAIT_S * 1000)) | grep -q "^chosen=$ITEM_START_WITH_WINDOWS" ||
    fail "the menu command 开机启动 was not chosen"
}

park_pointer
reset_settings
remove_run_value
start_clock
wait_window Tclockform >/dev/null
own="\"$(winpath "$CLOCK_BUILD_DIR/clock.exe")\""
lower() { tr '[:upper:]' '[:lower:]'; }
_is_own() { [[ $(run_value | lower) == "$(lower <<<"$own")" ]]; }
_is_gone() { ! run_value >/dev/null; }

# --- 1. On: the value names this clock.exe, quoted ------------------------------------------------------
switch
wait_until "$WAIT_S" _is_own || fail "no Run value for this clock after switching on: '$(run_value)' (expected $own)"
echo "Run value: $(run_value)"
assert_eq "" "$(ls -A "$(settings_dir)" 2>/dev/null)" "files written by the switch"

# --- 2. Off: the value is gone --------------------------------------------------------------------------
switch
wait_until "$WAIT_S" _is_gone || fail "the Run value stayed after switching off: $(run_value)"

# --- 3. A value naming the program elsewhere reads as off: switching on rewrites it ---------------------
wine reg add "$RUN_KEY" /v "$VALUE" /d '"C:\Old place\clock.exe"' /f </dev/null >/dev/null 2>&1 || fail "cannot write the Run value"
switch
wait_until "$WAIT_S" _is_own || fail "the Run value naming another folder was not rewritten: '$(run_value)'"
assert_eq "" "$(ls -A "$(settings_dir)" 2>/dev/null)" "files written by the switch"

# --- 4. The clock goes on; closing it leaves the value (it is the user's choice) -------------------------
clock_rect
clock_ticks 5 || fail "the clock no longer ticks"
stop_clock || fail "the clock did not close"
_is_own || fail "closing the clock changed the Run value: '$(run_value)'"
ini_has showmenufee=1 || fail "no settings saved on close"
! grep -qiE 'veltrano clock|clock\.exe' "$(settings_ini)" || fail "the switch was stored in the settings file"
remove_run_value
pass
