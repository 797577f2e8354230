#!/usr/bin/env bash
# The clock as a user and the window manager see it: a borderless topmost tool window of class
# Tclockform at the primary screen's centre, the time in red, a drag moves it, the wheel sizes it,
# the pointer on the time turns it sky blue, a right click opens the menu, and closing saves.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

# --- 1. The window: class, styles, place and size -----------------------------------------------------
# The drag below activates the clock: it stays out of the window manager's hands (see lib.sh).
reset_settings
start_clock --unmanaged
info=$(wait_window Tclockform)
assert_eq 0x00000088 "$(kv exstyle <<<"$info")" "extended style: tool window, topmost, nothing else"
assert_eq 0x00000000 "$(kv owner <<<"$info")" "no owner window"
assert_eq "" "$(kv title <<<"$info")" "no title"
read -r l t r b <<<"$(kv rect <<<"$info")"
assert_eq "960 540" "$l $t" "default place: top-left corner at the screen's centre"
((r - l > 60 && b - t > 20)) || fail "window size $((r - l))x$((b - t))"

# --- 2. The first tick's layout: red digits on the background beside the window -----------------------
red_drawn() { clock_rect; (($(color_pixels clock-window '#FF0000') > 30)); }
wait_until "$WAIT_S" red_drawn || fail "only $(color_pixels clock-window '#FF0000') pure red pixels in the clock window"
# The background is matched a second after the start.
bg_matched() {
  local shot
  shot=$(screenshot clock-window)
  bg_outside=$(convert "$shot" -format '%[pixel:p{'"$((L - 2))"','"$((T - 2))"'}]' info:)
  bg_inside=$(convert "$shot" -format '%[pixel:p{'"$((R - 2))"','"$((T + 1))"'}]' info:)
  [[ $bg_outside == "$bg_inside" ]]
}
wait_until "$WAIT_S" bg_matched || assert_eq "$bg_outside" "$bg_inside" "background matched to the screen beside the window"

# --- 3. Hover on the time: sky blue, and back when the pointer leaves ---------------------------------
# The watchdog matches the background again every 5 s even under the pointer, so the hover colour
# may be undone at once by it: the pointer comes back until the colour shows (that is the product's
# rule, not the window manager's).
sky() { [[ $(probe pixel $((R - 2)) $((T + 1)) | kv pixel) == 0x00f0caa6 ]]; }
hover() { xdotool mousemove $((L + 5)) $((T + 5)) sleep 0.1 mousemove $((L + 6)) $((T + 6)); }
hovered() {
  hover
  wait_until 2 sky && return 0
  park_pointer 20 20
  sleep 0.5
  return 1
}
wait_until "$WAIT_S" hovered || fail "no sky-blue hover: $(probe pixel $((R - 2)) $((T + 1)))"
park_pointer 20 20
unsky() { ! sky; }
wait_until "$WAIT_S" unsky || fail "the hover colour stayed after the pointer left"

# --- 4. Drag with the left button held on the time: the window follows the pointer exactly ------------
drag() {  # drag DX DY: press on the time, move in steps, release
  xdotool mousemove $((L + 10)) $((T + 10))
  sleep 0.3
  xdotool mousemove $((L + 11)) $((T + 11))
  sleep 0.2
  xdotool mousemove $((L + 10)) $((T + 10))
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((L + 10 + step * $1 / 10)) $((T + 10 + step * $2 / 10))
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
}
clock_rect
moved() { read -r nl nt _ _ <<<"$(window_rect Tclockform)"; [[ $nl == $((L + 120)) && $nt == $((T + 60)) ]]; }
drag 120 60
wait_until "$WAIT_S" moved || fail "drag did not move the window with the pointer: $(window_rect Tclockform), not $((L + 120)) $((T + 60))"
clock_rect

# --- 5. The wheel: one notch up makes the time bigger ---------------------------------------------------
area=$((W * H))
xdotool mousemove $((L + 10)) $((T + 10)) click 4
grown() { read -r nl nt nr nb <<<"$(window_rect Tclockform)"; (((nr - nl) * (nb - nt) > area)); }
wait_until "$WAIT_S" grown || fail "wheel up did not grow the window"

# --- 6. A right click opens the context menu at the pointer; Escape closes it ---------------------------
xdotool mousemove $((L + 10)) $((T + 10)) click 3
menu_open() { probe find '#32768' | grep -q '^visible=1'; }
wait_until "$WAIT_S" menu_open || fail "no popup menu after a right click"
xdotool key Escape
menu_closed() { ! menu_open; }
wait_until "$WAIT_S" menu_closed || fail "the menu stayed open"

# --- 7. Closing saves the place, the switches and the font; the font file is the component stream -----
stop_clock
ini=$(tr -d '\r' <"$(settings_ini)")
expected="[winstate]
Top=$T
Left=$L
showlongdate=0
showmiao=0
showtime=1
showmenufee=1
menutouming=0
lblcolor=clRed
fontsize=25"
assert_eq "$expected" "$ini" "settings file after closing"
assert_eq 0 "$(grep -c $'[^\r]$' "$(settings_ini)" || true)" "every line ends in CR LF"
assert_eq "ff0a00" "$(head -c 3 "$(font_file)" | od -An -tx1 | tr -d ' \n')" "font file header"
pass
