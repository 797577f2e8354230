#!/usr/bin/env bash
# The settings file and the font file as the running clock reads and writes them: the first save on a
# fresh system, hand-edited settings (place, format, size, colour) taking effect at start and written
# back in the program's own form, a colour text that is no colour, a damaged font file, and saves
# that cannot be written (read-only file, file held open by another program), which are reported
# while the clock keeps ticking and leave the old files as they were.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

park_pointer  # away from where the clock appears
dir=$(settings_dir)
ini=$(settings_ini)
fnt=$(font_file)
design_fnt=$CLOCK_SOURCE_DIR/tests/fixtures/settings/design_font.fnt
# The settings file's path as the program names it in messages, as probe msgbox escapes it.
win_ini='C:\'${ini#"$WINEPREFIX/drive_c/"}
win_ini=${win_ini//\//\\}
win_ini_escaped=${win_ini//\\/\\\\}

write_ini() {  # the lines, each ended with CR LF
  mkdir -p "$dir"
  printf '%s\r\n' "$@" >"$ini"
}

# The clock ticks: what its window shows changes.
ticking() { clock_rect; clock_ticks; }

# An error box captioned "vedu" with exactly this text and one button; leaves it open.
expect_box() {
  local box
  box=$(probe msgbox vedu $((WAIT_S * 1000))) || fail "no message box for: $1"
  assert_eq "$1" "$(kv text <<<"$box")" "message box text"
  [[ $(kv buttons <<<"$box") != *"|"* ]] || fail "more than one button: $(kv buttons <<<"$box")"
}
# After a save that failed on closing: the error box, then the question whether to close anyway
# (Yes and No, No the default). Leaves the question open.
expect_close_anyway_question() {
  expect_box "Unable to write to $win_ini_escaped"
  ticking || fail "$1: the time stands still while the error is shown"
  press Return
  _asked() { [[ $(kv text <<<"$(probe msgbox vedu 1000)") == "设置无法保存。仍然退出时钟吗？" ]]; }
  wait_until "$WAIT_S" _asked || fail "$1: no question whether to close anyway"
  assert_contains "$(kv buttons <<<"$(probe msgbox vedu 1000)")" "|" "$1: the question has two buttons"
}

# --- 1. First start without a settings folder; the first save writes both files -------------------
reset_settings
start_clock
wait_window Tclockform >/dev/null
clock_rect
assert_eq "960 540" "$L $T" "default place: the primary screen's centre"
[[ -d $dir ]] || fail "the settings folder was not created at start"
assert_eq "" "$(ls -A "$dir")" "nothing is written before the first save"
ticking || fail "the time does not change"
W24=$W H24=$H  # time format, 24 pt
stop_clock || fail "the clock did not close"
assert_eq 0 "$CLOCK_STATUS" "exit code"
printf '%s\r\n' '[winstate]' Top=540 Left=960 showlongdate=0 showmiao=0 showtime=1 showmenufee=1 \
  menutouming=0 lblcolor=clRed fontsize=24 >"$TEST_DIR/first.ini"
cmp "$TEST_DIR/first.ini" "$ini" || fail "first settings file: $(od -c "$ini" | head -20)"
cmp "$design_fnt" "$fnt" || fail "first font file differs from the design font file"

# --- 2. Edited settings take effect at start and are written back in the program's form -----------
# name | settings file lines (; between lines) | place | colour on screen | written back (; between)
cases=(
  "seconds|[winstate];Top=0x64;Left= 300;showmiao=1;lblcolor=clblue;fontsize=30|300 100|#0000FF|Top=100;Left=300;showmiao=1;lblcolor=clBlue;fontsize=30;showlongdate=0;showtime=0;showmenufee=1;menutouming=0"
  "date|[winstate];Top=+200;Left=\$190;showlongdate=1;showmiao=1;showtime=1;lblcolor=\$000080FF;fontsize=30;showmenufee=-1|400 200|#FF8000|Top=200;Left=400;showlongdate=1;showmiao=1;showtime=1;lblcolor=\$000080FF;fontsize=30;showmenufee=1;menutouming=0"
)
declare -A width height
for c in "${cases[@]}"; do
  IFS='|' read -r name lines place color written <<<"$c"
  IFS=';' read -r -a ini_lines <<<"$lines"
  reset_settings
  write_ini "${ini_lines[@]}"
  start_clock
  wait_window Tclockform >/dev/null
  ticking || fail "$name: the time does not change"
  clock_rect
  assert_eq "$place" "$L $T" "$name: place from the settings file"
  width[$name]=$W height[$name]=$H
  n=$(color_pixels "settings-$name" "$color")
  ((n > 30)) || fail "$name: only $n pixels of $color in the clock window"
  stop_clock || fail "$name: the clock did not close"
  # Values as read back (a blank after "=" that a user typed may stay: it is no part of the value).
  assert_eq "[winstate];$written" "$(sed 's/= */=/' "$ini" | tr -d '\r' | paste -sd ';')" "$name: settings file written back"
  assert_eq 0 "$(grep -c $'[^\r]$' "$ini" || true)" "$name: every line ends in CR LF"
  [[ -f $fnt ]] || fail "$name: no font file after closing"
done
((height[seconds] > H24)) || fail "30 pt is not taller than 24 pt: ${height[seconds]} <= $H24"
assert_eq "${height[seconds]}" "${height[date]}" "same size, same height"
((width[seconds] * 2 < W24)) || fail "seconds only is not narrow: ${width[seconds]} (time format at 24 pt: $W24)"
((width[date] > 5 * width[seconds])) || fail "the long date is not much wider: ${width[date]} vs ${width[seconds]}"

# --- 3. A colour text that is no colour: reported, and start-up goes on -----------------------------
reset_settings
write_ini '[winstate]' 'Top=0x64' 'Left= 300' 'lblcolor=red'
start_clock
expect_box "'red' is not a valid integer value"
dismiss_box Return "the message box"
wait_window Tclockform >/dev/null
ticking || fail "after the colour error the time does not change"
clock_rect
assert_eq "300 100" "$L $T" "the keys read before the colour apply"
n=$(color_pixels settings-bad-colour '#FF0000')
((n > 30)) || fail "the time did not keep its red: $n red pixels"
stop_clock || fail "the clock did not close"
assert_contains "$(tr -d '\r' <"$ini")" "lblcolor=clRed" "the colour written back"

# --- 4. An empty font file: reported, and the time has the settings file's size and colour ----------
reset_settings
write_ini '[winstate]' 'showmiao=1' 'lblcolor=clBlue' 'fontsize=30'
: >"$fnt"
start_clock
expect_box "Invalid stream format"
dismiss_box Return "the message box"
wait_window Tclockform >/dev/null
ticking || fail "after the font error the time does not change"
clock_rect
assert_eq "${height[seconds]}" "$H" "height of 30 pt from the settings file"
n=$(color_pixels settings-empty-font '#0000FF')
((n > 30)) || fail "the time is not blue: $n blue pixels"
stop_clock || fail "the clock did not close"
assert_eq "ff0a00" "$(head -c 3 "$fnt" | od -An -tx1 | tr -d ' \n')" "the font file is whole again after a save"
grep -q clBlue "$fnt" || fail "the font file does not hold the colour"

# --- 5. Saves that cannot be written --------------------------------------------------------------
# read-only: the settings file carries the read-only attribute (Wine's view of a file without write
# permission); held: another program has it open and shares it for reading only.
for way in read-only held; do
  reset_settings
  write_ini '[winstate]' 'Top=100' 'Left=300' 'showtime=1' 'lblcolor=clRed' 'fontsize=24'
  cp "$design_fnt" "$fnt"
  cp "$ini" "$TEST_DIR/old.ini"
  holder=
  case $way in
    read-only) chmod a-w "$ini" ;;
    held)
      start_win holder "$CLOCK_BUILD_DIR/probe.exe" hold "$win_ini"
      holder=$LAST_PID
      wait_ready holder
      ;;
  esac
  start_clock
  wait_window Tclockform >/dev/null
  clock_rect
  narrow_before=$W

  # A close request saves first: the save fails, the error is shown, then the question whether to
  # close anyway; No (the default) keeps the window, ticking.
  probe close Tclockform >/dev/null
  expect_close_anyway_question "$way"
  ticking || fail "$way: the time stands still while the question is asked"
  dismiss_box Return "the question"
  probe find Tclockform | grep -q '^visible=1' || fail "$way: the window did not stay after the failed close"
  ticking || fail "$way: the time stands still after the failed close"

  # A format command saves at once: it fails alike, and the new format shows all the same.
  xdotool mousemove $((L + 10)) $((T + 10)) click 3
  wait_window '#32768' >/dev/null
  xdotool key Down Down Down Down Down Down Return  # the seconds-only format
  expect_box "Unable to write to $win_ini_escaped"
  dismiss_box Return "the message box"
  park_pointer
  _narrowed() { clock_rect; ((W * 2 < narrow_before)); }
  wait_until "$WAIT_S" _narrowed || fail "$way: the seconds-only format did not show: $W wide"
  ticking || fail "$way: the time stands still after the failed format save"

  cmp "$TEST_DIR/old.ini" "$ini" || fail "$way: the settings file changed"
  cmp "$design_fnt" "$fnt" || fail "$way: the font file changed"
  assert_eq "raviraz_uvuza.fnt raviraz_uvuza.ini" "$(ls -A "$dir" | tr '\n' ' ' | sed 's/ $//')" \
    "$way: files in the settings folder"

  # Once the file can be written again, closing saves and ends the program.
  case $way in
    read-only) chmod u+w "$ini" ;;
    held) kill "$holder"; wait_until "$WAIT_S" _lib_exited "$holder" || fail "held: the holder did not stop" ;;
  esac
  stop_clock || fail "$way: the clock did not close once the file was writable"
  assert_contains "$(tr -d '\r' <"$ini")" "showmiao=1" "$way: the format saved on closing"
done

# --- 5. A clock whose settings cannot be written can still be closed -----------------------------
reset_settings
write_ini '[winstate]' 'Top=100' 'Left=300' 'showtime=1'
cp "$ini" "$TEST_DIR/old.ini"
chmod a-w "$ini"
start_clock
wait_window Tclockform >/dev/null
probe close Tclockform >/dev/null
expect_close_anyway_question "close anyway"
press y  # Yes
wait_until "$WAIT_S" _lib_exited "$CLOCK_PID" || fail "the clock did not end after Yes"
wait "$CLOCK_PID" || true
CLOCK_PID=
cmp "$TEST_DIR/old.ini" "$ini" || fail "close anyway: the settings file changed"
chmod u+w "$ini"
pass
