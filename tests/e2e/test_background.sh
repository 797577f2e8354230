#!/usr/bin/env bash
# Background and stacking as they show on the screen: the clock's background takes the colour of the
# screen two pixels up and left of it and follows a change there at the next watchdog tick; in the
# transparent mode what is painted in that colour is see-through (the window has per-pixel alpha), so
# what lies behind the clock shows while the digits stay, also after the colour beside it changed;
# the watchdog lifts a covered clock back on top without taking the keyboard from the window that
# has it, and never lifts it in the transparent mode.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

dir=$(settings_dir)
ini=$(settings_ini)

# Colours as #RRGGBB for the windows and as the COLORREF (0x00BBGGRR) that probe pixel prints.
BESIDE='#3366CC' BESIDE_REF=0x00cc6633    # the screen at the sample point
BESIDE2='#CC9900' BESIDE2_REF=0x000099cc  # the same place, changed
BEHIND='#00AA00' BEHIND_REF=0x0000aa00    # the screen under the clock
COVER='#CC3366' COVER_REF=0x006633cc      # a topmost window over the clock

# KIND color-window|topmost-window|focus-window, NAME for its output files, then probe's arguments.
window() {
  local kind=$1 name=$2
  shift 2
  start_win "$name" "$CLOCK_BUILD_DIR/probe.exe" "$kind" "$@" --seconds 120
  wait_ready "$name"
  eval "${name}_PID=$LAST_PID"
}
pixel() { probe pixel "$1" "$2" | kv pixel; }
margin_is() { [[ $(pixel $((R - 2)) $((T + 1))) == "$1" ]]; }  # right margin, inside the window
root_at_probe_point() { probe at $((L + 10)) $((T + 10)) | kv root_class; }
clock_on_top() { [[ $(root_at_probe_point) == Tclockform ]]; }
# Whether the clock comes before the window with hwnd $1 in the Z order, from the top.
clock_above() {
  probe zorder --visible | awk -v other="hwnd=$1" '
    $2 == "class=Tclockform" && !seen { print "clock"; seen = 1 }
    $1 == other && !seen { print "other"; seen = 1 }' | grep -qx clock
}
hwnd_of() { tr -d '\r' <"$TEST_DIR/$1.out" | kv hwnd; }

park_pointer  # away from the clock: no hover colour
reset_settings
mkdir -p "$dir"
# The clock at (960, 540); the window behind it is there before it, the one beside it comes later.
window color-window behind 960 540 400 150 "$BEHIND"

# --- 1. Opaque: the background follows the screen beside the window at the next watchdog tick ------
start_clock
wait_window Tclockform >/dev/null
clock_rect
sleep 1.5  # past the one-shot match a second after start: from now on only the watchdog matches
desktop=$(pixel $((L - 2)) $((T - 2)))
margin_is "$desktop" || fail "background $(pixel $((R - 2)) $((T + 1))) is not the desktop's $desktop"
window color-window beside $((L - 60)) $((T - 60)) 60 60 "$BESIDE"
assert_eq "$BESIDE_REF" "$(pixel $((L - 2)) $((T - 2)))" "the colour beside the clock"
# The limits of 6 and 7 s in sections 1 and 2 and 6 s in section 4 are the claim itself: the watchdog
# runs every 5 s.
start=$(date +%s%N)
_beside() { margin_is "$BESIDE_REF"; }
wait_until 6 _beside || fail "the background did not follow within 6 s: $(pixel $((R - 2)) $((T + 1)))"
echo "background followed after $((($(date +%s%N) - start) / 1000000)) ms"

# --- 2. Opaque: a covered clock is lifted back on top, and the focus stays where it was ------------
window focus-window focus 100 100 400 300
_focused() { probe focus-state | grep -qx foreground=1; }
wait_until "$WAIT_S" _focused || fail "the focus window did not get the focus: $(probe foreground)"
# Over the probe point and the right margin, not over the sample point.
window topmost-window cover $((L + 5)) "$T" $((R - L + 50)) 100 "$COVER"
cover=$(hwnd_of cover)
[[ $(root_at_probe_point) == ProbeColorWindow ]] || fail "the topmost window did not cover the clock"
start=$(date +%s%N)
wait_until 7 clock_on_top || fail "the clock was not lifted within 7 s: $(root_at_probe_point) at the probe point"
echo "lifted after $((($(date +%s%N) - start) / 1000000)) ms"
clock_above "$cover" || fail "the clock is not above the covering window: $(probe zorder --visible)"
state=$(probe focus-state)
assert_eq 1 "$(kv foreground <<<"$state")" "the focus window is still the foreground window"
assert_eq 0 "$(kv lost <<<"$state")" "the focus window never lost the activation"
_shown() { margin_is "$BESIDE_REF"; }
wait_until "$WAIT_S" _shown || fail "on screen the clock is still covered: $(pixel $((R - 2)) $((T + 1)))"
kill "$cover_PID" "$focus_PID"
stop_clock || fail "the clock did not close"
assert_contains "$(tr -d '\r' <"$ini")" "menutouming=0"

# --- 3. Transparent: what is painted in the sampled colour is see-through; the digits stay -----------
ini_set menutouming 1
start_clock
info=$(wait_window Tclockform)
clock_rect
_layered() {
  info=$(probe find Tclockform)
  [[ $(kv layered <<<"$info") == 1 ]]
}
wait_until "$WAIT_S" _layered || fail "not layered: $(tr '\n' ' ' <<<"$info")"
# The picture is handed over with per-pixel alpha, not keyed by a colour: no layered attributes.
[[ -z $(kv lwa_flags <<<"$info") ]] || fail "a colour-keyed window: lwa_flags=$(kv lwa_flags <<<"$info")"
_see_through() { margin_is "$BEHIND_REF"; }
wait_until "$WAIT_S" _see_through || fail "the background does not show what lies behind: $(pixel $((R - 2)) $((T + 1)))"
red=$(color_pixels background-transparent '#FF0000')
((red > 30)) || fail "only $red red digit pixels in the transparent clock ($SESSION_DIR/shots/background-transparent.png)"

# --- 4. Transparent: the watchdog matches the colour again but never lifts the clock -----------------
sleep 1.5  # past the one-shot match
# The cover overlaps only the clock's right margin, which is transparent and never changes. Wine
# raises a per-pixel-alpha window above any window over a part of it whose picture changes (it
# takes the X server's expose events for such parts as proof that the window is on top there);
# Windows does not. Over the margin only a lift by the watchdog would bring the clock above it.
window topmost-window cover $((R - 3)) "$T" 60 100 "$COVER"
cover=$(hwnd_of cover)
clock_above "$cover" && fail "the topmost window did not come above the clock"
window color-window beside2 $((L - 60)) $((T - 60)) 60 60 "$BESIDE2"
assert_eq "$BESIDE2_REF" "$(pixel $((L - 2)) $((T - 2)))" "the changed colour beside the clock"
# The watchdog, every 5 s, matches the background to the new colour, which is see-through in its
# turn: the clock's left edge, which the cover leaves free, shows what lies behind it throughout.
for _ in $(seq 12); do
  assert_eq "$BEHIND_REF" "$(pixel $((L + 1)) $((T + 1)))" "the clock's left edge shows what lies behind"
  sleep 0.5
done
clock_above "$cover" && fail "the watchdog lifted the clock in the transparent mode"
assert_eq "$COVER_REF" "$(pixel $((R - 2)) $((T + 1)))" "the covering window stays on screen"
stop_clock || fail "the clock did not close"
pass
