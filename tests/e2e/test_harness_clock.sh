#!/usr/bin/env bash
# Checks the harness's clock helpers against the real program: start_clock and wait_window find the
# clock window, screenshot captures it, stop_clock closes it gracefully, and APPDATA names the folder
# where Wine's program really keeps its settings.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

reset_settings
[[ -d $(appdata_dir) ]] || fail "APPDATA is not a folder: $(appdata_dir)"

start_clock
info=$(wait_window Tclockform)
read -r left top right bottom <<<"$(kv rect <<<"$info")"
((right > left && bottom > top)) || fail "clock window has no area: $info"

shot=$(screenshot harness-clock)
[[ -s $shot ]] || fail "no screenshot at $shot"
# The clock's area in the screenshot is not all one colour: something is drawn there.
colors=$(convert "$shot" -crop "$((right - left))x$((bottom - top))+$left+$top" -unique-colors -format '%w' info:)
((colors > 1)) || fail "the clock's area in the screenshot is blank"

stop_clock 15 || fail "the clock did not close on WM_CLOSE"
assert_eq 0 "$CLOCK_STATUS" "clock exit status"
wait_gone Tclockform "a clock window"
# Closing saves the settings into APPDATA\veltrano: the folder the harness names is the one Wine uses.
[[ -f $(settings_dir)/raviraz_uvuza.ini ]] || fail "no settings file in $(settings_dir) after closing"
pass
