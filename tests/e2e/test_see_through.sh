#!/usr/bin/env bash
# The see-through clock over a background of two colours, as the desktop composes it (a compositing
# manager runs): red digits over a window that is white on the left and dark navy on the right, the
# background matched on the white side. Every antialiased edge pixel must blend with whatever lies
# behind it: no light fringe around the digits on the navy half, no dark one on the white half, and
# the digits' own colour inside the strokes. Only the digits take the mouse: a right click on one
# opens the menu, a click beside them reaches the window behind.
source "$CLOCK_SOURCE_DIR/tests/harness/lib.sh"

WHITE='#FFFFFF'
NAVY='#000060' NAVY_REF=0x00600000  # as #RRGGBB for the window, as the COLORREF probe pixel prints
# A fringe pixel is one that no blend of the digits' red with the colour behind can give: on the
# navy half any green at all (red and navy have none) means the white of the matched background;
# on the white half a red channel below full means something dark. The limits leave room for
# rounding in the compositor, not for a fringe. An edge pixel, on the other hand, is a blend of the
# red with the half it lies on: light red on the white half, dark red on the navy one.
FRINGE_LIMIT=3

dir=$(settings_dir)
ini=$(settings_ini)

# NAME X Y W H COLOUR: one of probe's colour windows, which logs the clicks it receives.
window() {
  local name=$1
  shift
  start_win "$name" "$CLOCK_BUILD_DIR/probe.exe" color-window "$@" --seconds 200
  wait_ready "$name"
}

park_pointer
reset_settings
mkdir -p "$dir"
printf '%s\r\n' '[winstate]' Top=500 Left=800 showlongdate=0 showmiao=0 showtime=1 showmenufee=0 menutouming=1 \
  lblcolor=clRed fontsize=28 >"$ini"
start_compositor

# --- 1. Where the clock stands; the two halves are put behind it before it starts again ------------
start_clock
wait_window Tclockform >/dev/null
clock_rect
stop_clock || fail "the clock did not close"
MID=$((L + W / 2))
window white $((L - 100)) $((T - 100)) $((MID - L + 100)) $((H + 200)) "$WHITE"
window navy "$MID" $((T - 100)) $((R - MID + 100)) $((H + 200)) "$NAVY"

# Kept from the window manager, as on Windows: a click would hand it over (see start_clock).
start_clock --unmanaged
wait_window Tclockform >/dev/null
clock_rect
_drawn() { (($(color_pixels see-through-wait '#FF0000') > 30)); }
wait_until "$WAIT_S" _drawn || fail "no red digits on the screen ($SESSION_DIR/shots/see-through-wait.png)"
sleep 1.5  # past the one-shot background match a second after the start
clock_ticks 3 || fail "the see-through clock does not tick on the screen"

# --- 2. Fringe pixels on each half, the digits' colour inside the strokes ----------------------------
shot=$(screenshot see-through)
stats=$(convert "$shot" -crop "${W}x${H}+$L+$T" +repage rgb:- | python3 -c '
import sys
w, h, mid = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
data = sys.stdin.buffer.read()
px = lambda x, y: data[3 * (y * w + x):3 * (y * w + x) + 3]
navy = tuple(int(sys.argv[4][i:i + 2], 16) for i in (1, 3, 5))
light = dark = red_white = red_navy = edge_white = edge_navy = 0
for y in range(h):
    for x in range(w):
        r, g, b = px(x, y)
        if x < mid:
            dark += r < 230
            red_white += (r, g, b) == (255, 0, 0)
            edge_white += r == 255 and 0 < g < 255
        else:
            light += g > 24
            red_navy += (r, g, b) == (255, 0, 0)
            edge_navy += 0 < r < 255 and g <= 24 and b > 0
def inside(x, y, color, reach):
    return all(0 <= x + dx < w and 0 <= y + dy < h and tuple(px(x + dx, y + dy)) == color
               for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1))
# A digit pixel deep inside a stroke on the navy half, and a pixel of the navy window well clear of
# any digit, as near the middle row as there is one.
digit = next((f"{x} {y}" for y in range(h) for x in range(mid, w) if inside(x, y, (255, 0, 0), 1)), "")
rows = sorted(range(h), key=lambda y: abs(y - h // 2))
hole = next((f"{x} {y}" for y in rows for x in range(mid + 2, w) if inside(x, y, navy, 3)), "")
print(f"light_on_navy={light}\ndark_on_white={dark}\nred_on_white={red_white}\nred_on_navy={red_navy}")
print(f"edge_on_white={edge_white}\nedge_on_navy={edge_navy}")
print(f"digit={digit}\nhole={hole}")
' "$W" "$H" $((MID - L)) "$NAVY")
light=$(kv light_on_navy <<<"$stats")
dark=$(kv dark_on_white <<<"$stats")
red_white=$(kv red_on_white <<<"$stats")
red_navy=$(kv red_on_navy <<<"$stats")
edge_white=$(kv edge_on_white <<<"$stats")
edge_navy=$(kv edge_on_navy <<<"$stats")
echo "clock $L $T $R $B, halves split at x=$MID ($shot)"
echo "fringe pixels: light on the navy half $light, dark on the white half $dark"
echo "digit pixels of exactly the time's red: white half $red_white, navy half $red_navy"
echo "edge pixels blending the red with what lies behind: white half $edge_white, navy half $edge_navy"
((red_white >= 20 && red_navy >= 20)) || fail "the digits lost their colour inside the strokes ($shot)"
# Antialiased edges, blended with each half: not a hard shape cut out of the picture.
((edge_white >= 20 && edge_navy >= 20)) || fail "the digits' edges do not blend with what lies behind ($shot)"
((light <= FRINGE_LIMIT)) || fail "$light light fringe pixels on the navy half ($shot)"
((dark <= FRINGE_LIMIT)) || fail "$dark dark fringe pixels on the white half ($shot)"

# --- 3. The mouse: a digit takes the right click, a transparent pixel lets the click through ---------
digit=$(kv digit <<<"$stats")
hole=$(kv hole <<<"$stats")
[[ -n $digit && -n $hole ]] || fail "no digit pixel ('$digit') or no clear pixel ('$hole') on the navy half ($shot)"
read -r dx dy <<<"$digit"
xdotool mousemove $((L + dx - 1)) $((T + dy)) mousemove $((L + dx)) $((T + dy)) click 3
info=$(wait_window '#32768')
assert_eq "$(probe find Tclockform | kv pid)" "$(kv pid <<<"$info")" "the menu belongs to the clock"
press Escape
wait_gone '#32768' "the menu"

read -r hx hy <<<"$hole"
# The pointer over the time paints the whole window sky blue, which takes every click: it leaves
# first, and comes back straight to the clear pixel.
park_pointer
_clear_again() { [[ $(probe pixel $((L + hx)) $((T + hy)) | kv pixel) == "$NAVY_REF" ]]; }
wait_until "$WAIT_S" _clear_again || fail "the clock stayed opaque after the pointer left it"
before=$(window_rect Tclockform)
xdotool mousemove $((L + hx - 1)) $((T + hy)) mousemove $((L + hx)) $((T + hy)) click 1
_clicked_behind() { grep -q '^clicked=' "$TEST_DIR/navy.out"; }
wait_until 5 _clicked_behind || fail "a click at $((L + hx)),$((T + hy)), beside the digits, did not reach the window behind"
assert_eq "$((L + hx - MID)) $((T + hy - (T - 100)))" "$(tr -d '\r' <"$TEST_DIR/navy.out" | kv clicked)" \
  "where the window behind was clicked"
assert_eq "$before" "$(window_rect Tclockform)" "the clock stays where it was"
stop_clock || fail "the clock did not close"
pass
