#!/usr/bin/env bash
# The clock as a user and the window manager see it: a borderless topmost tool window of class
# Tclockform at the primary screen's centre, the time in red, a drag moves it, the wheel sizes it,
# the pointer on the time turns it sky blue, a right click opens the menu, and closing saves.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

# Wine hands a window to the window manager when it is first activated, and now and then it then
# loses track of the window's place (it believes the window stands at 0,0 inside the manager's frame
# while the screen shows it elsewhere). This clock is kept out of the window manager's hands, as
# real Windows keeps it: the setting is read when the program starts and is taken back afterwards.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
restore_managed() { wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1 || true; }
trap 'restore_managed; _lib_cleanup' EXIT
reset_settings
start_clock
info=$(wait_window Tclockform 30)
assert_eq 0x00000088 "$(kv exstyle <<<"$info")" "extended style: tool window, topmost, nothing else"
assert_eq 0x00000000 "$(kv owner <<<"$info")" "no owner window"
assert_eq "" "$(kv title <<<"$info")" "no title"
read -r l t r b <<<"$(kv rect <<<"$info")"
assert_eq "960 540" "$l $t" "default place: top-left corner at the screen's centre"
((r - l > 60 && b - t > 20)) || fail "window size $((r - l))x$((b - t))"

# Wait for the first tick's layout and look at it: red digits on the background beside the window.
sleep 2
info=$(probe find Tclockform)
read -r l t r b <<<"$(kv rect <<<"$info")"
shot=$(screenshot clock-window)
red=$(convert "$shot" -crop "$((r - l))x$((b - t))+$l+$t" +repage -fill black +opaque '#FF0000' \
      -fill white -opaque '#FF0000' -format '%[fx:int(mean*w*h)]' info:)
((red > 30)) || fail "only $red pure red pixels in the clock window ($shot)"
bg_outside=$(convert "$shot" -format '%[pixel:p{'"$((l - 2))"','"$((t - 2))"'}]' info:)
bg_inside=$(convert "$shot" -format '%[pixel:p{'"$((r - 2))"','"$((t + 1))"'}]' info:)
assert_eq "$bg_outside" "$bg_inside" "background matched to the screen beside the window"

# Hover on the time: sky blue, and back when the pointer leaves. The watchdog matches the background
# again every 5 s even under the pointer, so a hover that it happens to undo at once is tried again.
sky() { [[ $(probe pixel $((r - 2)) $((t + 1)) | kv pixel) == 0x00f0caa6 ]]; }
hovered=0
for attempt in 1 2 3; do
  xdotool mousemove $((l + 5)) $((t + 5)) sleep 0.1 mousemove $((l + 6)) $((t + 6))
  if wait_until 2 sky; then hovered=1; break; fi
  xdotool mousemove 20 20
  sleep 0.5
done
((hovered)) || fail "no sky-blue hover: $(probe pixel $((r - 2)) $((t + 1)))"
xdotool mousemove 20 20
unsky() { ! sky; }
wait_until 5 unsky || fail "the hover colour stayed after the pointer left"

# Drag with the left button held on the time. Wine hands a window to the window manager when it is
# first activated, and now and then it loses track of the window's place at that moment: it then
# believes the window stands at 0,0 inside the manager's frame while the screen shows it elsewhere,
# for the rest of that window's life. A drag that did not follow the pointer is therefore tried
# again with a new clock; it must follow the pointer exactly within three tries.
drag() {  # drag DX DY: press on the time, move in steps, release
  xdotool mousemove $((l + 10)) $((t + 10))
  sleep 0.3
  xdotool mousemove $((l + 11)) $((t + 11))
  sleep 0.2
  xdotool mousemove $((l + 10)) $((t + 10))
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((l + 10 + step * $1 / 10)) $((t + 10 + step * $2 / 10))
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
  # Once Wine has handed the window to the window manager, the move is the manager's, and a move it
  # started after the button was already up keeps the pointer grabbed until Escape.
  sleep 0.3
  xdotool key Escape
}
moved() { read -r nl nt _ _ <<<"$(probe find Tclockform | kv rect)"; [[ $nl == $((l + 120)) && $nt == $((t + 60)) ]]; }
followed=0
for attempt in 1 2 3; do
  read -r l t r b <<<"$(probe find Tclockform | kv rect)"
  drag 120 60
  if wait_until 3 moved; then followed=1; break; fi
  echo "drag $attempt: the window stands at $(probe find Tclockform | kv rect), not $((l + 120)) $((t + 60))" >&2
  stop_clock || true
  reset_settings
  start_clock
  wait_window Tclockform 30 >/dev/null
  sleep 1.5
done
((followed)) || fail "drag did not move the window with the pointer"
read -r l t r b <<<"$(probe find Tclockform | kv rect)"


# The wheel: one notch up makes the time bigger.
area=$(((r - l) * (b - t)))
xdotool mousemove $((l + 10)) $((t + 10)) click 4
grown() { read -r nl nt nr nb <<<"$(probe find Tclockform | kv rect)"; (((nr - nl) * (nb - nt) > area)); }
wait_until 5 grown || fail "wheel up did not grow the window"

# A right click opens the context menu at the pointer; Escape closes it.
xdotool mousemove $((l + 10)) $((t + 10)) click 3
menu_open() { probe find '#32768' | grep -q '^visible=1'; }
wait_until 5 menu_open || fail "no popup menu after a right click"
xdotool key Escape
menu_closed() { ! menu_open; }
wait_until 5 menu_closed || fail "the menu stayed open"

# Closing saves the place, the switches and the font; the font file is the component stream.
stop_clock
ini=$(tr -d '\r' <"$(settings_dir)/raviraz_uvuza.ini")
expected="[winstate]
Top=$t
Left=$l
showlongdate=0
showmiao=0
showtime=1
showmenufee=1
menutouming=0
lblcolor=clRed
fontsize=25"
assert_eq "$expected" "$ini" "settings file after closing"
assert_eq 0 "$(grep -c $'[^\r]$' "$(settings_dir)/raviraz_uvuza.ini" || true)" "every line ends in CR LF"
fnt="$(settings_dir)/raviraz_uvuza.fnt"
assert_eq "ff0a00" "$(head -c 3 "$fnt" | od -An -tx1 | tr -d ' \n')" "font file header"
pass
