#!/usr/bin/env bash
# The window's own keys and the mouse under Xvfb with a window manager (openbox), as a user meets
# them in mode 2:
#  - F12 twice in one second writes two screenshots, each the next free velmora-NNNN.png (a file
#    already there is kept as it is), each named by a line with its frame, each the picture at
#    the mode's own 320x200, in $XDG_PICTURES_DIR/velmora and none in the data folder;
#  - a click in the window captures the mouse, shown in the title, and Ctrl+F10 releases it;
#  - Alt+Enter held for 1.5 s (the X server repeats it meanwhile) toggles full screen once, and
#    full screen captures the mouse at once; pressed again, the window comes back;
#  - none of the window's own keys, nor Alt or Ctrl pressed with them, reaches the machine (the
#    walk is recorded to see what did), while Ctrl and Alt with a key of the program's do.
#
#     window_keys_test.sh VELMORA DATA_DIR PICTURE_COMPARE START_VIEW_PNG
set -euo pipefail
velmora=$1
data=$2
compare=$3
startView=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-keys.XXXXXX")
source "$(dirname "$(readlink -f "$0")")/window_run.sh"
source "$(dirname "$(readlink -f "$0")")/xvfb.sh"
# Openbox runs its start-up command once it manages the screen.
openbox --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
helpers=$!

# Waits up to 60 s for a condition (a command) to hold.
waitFor() {
    local what=$1
    shift
    for _ in $(seq 600); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "timed out waiting for $what"
}
title() { xdotool getwindowname "$window"; }
titleIs() { [ "$(title)" = "$1" ]; }
geometry() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
geometryIs() { [ "$(geometry)" = "$1" ]; }
managed() { [ "$(xdotool getactivewindow)" = "$window" ]; }
screenshotLines() { [ "$(grep -Ec '^velmora: .*/velmora-[0-9]{4}\.png shows frame [0-9]+$' "$work/out.txt")" -eq "$1" ]; }

wmReady() { [ -e "$work/wm-ready" ]; }
waitFor "the window manager to start" wmReady

# The program's folder: copies of the data; the pictures' folder (xvfb.sh names it): a screenshot
# name already taken.
dataCopy "$work/run"
shots=$XDG_PICTURES_DIR/velmora
mkdir -p "$shots"
echo "not a picture" >"$shots/velmora-0001.png"
cd "$work/run"
"$velmora" --record "$work/keys.txt" 2 >"$work/out.txt" 2>&1 </dev/null &
pid=$!
window=$(timeout 60 xdotool search --sync --name '^Velmora' | head -n 1) || fail "no window"
read -r screen < <(xdotool getdisplaygeometry | tr ' ' x)
# The window manager has taken the window once it makes it the active one.
timeout 60 xdotool windowactivate --sync "$window" || fail "the window manager did not take the window"
waitFor "the window manager" managed
startShown() {
    import -silent -window "$window" "png:$work/window.png" && "$compare" --window "$work/window.png" "$startView"
}
waitFor "the start view" startShown
titleIs Velmora || fail "the title is \"$(title)\" before any click"

# Screenshots.
xdotool windowfocus --sync "$window" key F12
sleep 0.3
xdotool key F12
waitFor "two screenshot lines" screenshotLines 2
grep -Fq "velmora: $shots/velmora-0002.png shows frame " "$work/out.txt" || fail "the first went elsewhere"
grep -Fq "velmora: $shots/velmora-0003.png shows frame " "$work/out.txt" || fail "the second went elsewhere"
[ "$(cat "$shots/velmora-0001.png")" = "not a picture" ] || fail "velmora-0001.png was overwritten"
for n in 0002 0003; do
    "$compare" "$shots/velmora-$n.png" "$startView" || fail "velmora-$n.png is not the start view at 320x200"
done
if compgen -G "velmora-*.png" >/dev/null; then fail "a screenshot went into the data folder"; fi

# The mouse: a click captures it, Ctrl+F10 lets it go.
xdotool mousemove --window "$window" 400 300 click 1
waitFor "the captured title" titleIs "Velmora - Ctrl+F10 releases the mouse"
xdotool key ctrl+F10
waitFor "the released title" titleIs Velmora

# Full screen: one toggle however long the keys are held.
windowed=$(geometry)
xdotool keydown alt+Return
: >"$work/geometries.txt"
for _ in $(seq 30); do geometry >>"$work/geometries.txt"; sleep 0.05; done
xdotool keyup alt+Return
waitFor "full screen" geometryIs "$screen"
# Once full, it stays full while the keys are held: each change of size is one line here.
changes=$(uniq "$work/geometries.txt" | wc -l)
[ "$changes" -le 2 ] || { cat "$work/geometries.txt"; fail "the size changed $changes times while Alt+Enter was held"; }
[ "$(tail -n 1 "$work/geometries.txt")" = "$screen" ] || fail "not full screen at the end of the hold"
titleIs "Velmora - Ctrl+F10 releases the mouse" || fail "full screen did not capture the mouse"
xdotool key alt+Return
waitFor "the window back" geometryIs "$windowed"
# Alt let go before Enter: Enter's release is the window's too.
xdotool keydown alt keydown Return keyup alt keyup Return
waitFor "full screen again" geometryIs "$screen"
xdotool keydown alt keydown Return keyup alt keyup Return
waitFor "the window back again" geometryIs "$windowed"
# Alt and Ctrl with a key of the program's reach the machine.
xdotool key ctrl+a alt+a

xdotool key Escape
waitForExit
[ "$status" -eq 0 ] || fail "exit status $status"
# The window's own keys and their modifiers never reached the machine: none is in the recording
# (Enter 0x1c, F10 0x44, F12 0x58, Ctrl 0x1d, Alt 0x38), but for Ctrl and Alt with A (0x1e).
grep -Eq '^[0-9]+ key (down|tap) 0x1e$' "$work/keys.txt" || fail "A was not recorded: $(cat "$work/keys.txt")"
mine=$(grep -E ' 0x(1c|44|58)$' "$work/keys.txt" || true)
[ -z "$mine" ] || fail "the window's own keys reached the machine: $mine"
modifiers=$(grep -cE ' key (down|up|tap) 0x(1d|38)$' "$work/keys.txt" || true)
[ "$modifiers" -eq 4 ] || fail "$modifiers Ctrl and Alt lines, not the 4 of Ctrl+A and Alt+A: $(cat "$work/keys.txt")"
passed=1
