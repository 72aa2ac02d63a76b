#!/usr/bin/env bash
# A walk recorded in the window with "keys = wasd" and "mouse-walk = off" in the settings file,
# played back without them. Under Xvfb xdotool holds W, taps A and K, and moves the captured mouse
# across and then up, with F12 screenshots between. The recording must hold the PC's keys (up,
# End, S), none of the host's (W, A, K send 0x11, 0x1e, 0x25 of their own), and the mouse's
# motion across but nothing of its motion up; the replay runner, which knows no bindings, must
# then give every screenshot's picture at the frame the program named for it.
#
#     window_bindings_test.sh VELMORA VELMORA_REPLAY PICTURE_COMPARE DATA_DIR
set -euo pipefail
velmora=$1
replay=$2
compare=$3
data=$4

mode=2
waitS=60   # for anything to show: generous, for a loaded machine and the sanitizers

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-window-bindings.XXXXXX")
logs="$work/run/out.txt $work/run/walk.txt"
source "$(dirname "$(readlink -f "$0")")/window_run.sh"

source "$(dirname "$(readlink -f "$0")")/window_shots.sh"
source "$(dirname "$(readlink -f "$0")")/xvfb.sh"
mkdir -p "$XDG_CONFIG_HOME/velmora"
printf 'keys = wasd\nmouse-walk = off\n' >"$XDG_CONFIG_HOME/velmora/velmora.conf"

mkdir "$work/run"
ln -s "$data"/* "$work/run/"
cd "$work/run"

"$velmora" --record walk.txt "$mode" >out.txt 2>&1 </dev/null &
pid=$!
window=$(timeout "$waitS" xdotool search --sync --name '^Velmora$' | head -n 1) || true
[ -n "$window" ] || fail "no window appeared"
waitUntil "first line in the recording" test -s walk.txt
xdotool windowfocus --sync "$window"

xdotool keydown w
sleep 0.4
xdotool keyup w
screenshot out.txt
xdotool key a
sleep 0.2
xdotool key k
sleep 0.2
screenshot out.txt
xdotool mousemove --window "$window" 300 200 click 1
waitUntil "the mouse captured" eval '[ "$(xdotool getwindowname "$window")" = "Velmora - Ctrl+F10 releases the mouse" ]'
xdotool mousemove_relative -- 40 0
sleep 0.2
xdotool mousemove_relative -- 0 -30
sleep 0.2
screenshot out.txt
xdotool key Escape
waitForExit
[ "$status" -eq 0 ] || fail "recording: exit status $status"

grep -Eq '^[0-9]+ key down up$' walk.txt || fail "W held is not the PC's up held"
grep -Eq '^[0-9]+ key up up$' walk.txt || fail "W let go is not the PC's up let go"
grep -Eq '^[0-9]+ key (tap|down) end$' walk.txt || fail "A is not the PC's End"
grep -Eq '^[0-9]+ key (tap|down) s$' walk.txt || fail "K is not the PC's S"
if grep -Eq ' key [a-z]+ 0x(11|1e|25)$' walk.txt; then
    fail "the host's own W, A or K reached the recording"
fi
grep -Eq '^[0-9]+ mouse -?[1-9][0-9]* 0 ' walk.txt || fail "no motion across recorded"
if grep -Eq '^[0-9]+ mouse -?[0-9]+ -?[1-9][0-9]* ' walk.txt; then
    fail "the mouse's motion up reached the recording with mouse-walk = off"
fi

# The replay runner reads no settings file and knows no bindings: the recording is enough.
rm -rf "$XDG_CONFIG_HOME"
shotsAreTheReplays walk.txt
[ "$shots" -eq 3 ] || fail "$shots screenshots, not 3"
# The walk went somewhere: the first and last pictures differ.
first=$(ls shot-*.png | sort -t- -k2 -n | head -n 1)
last=$(ls shot-*.png | sort -t- -k2 -n | tail -n 1)
if "$compare" "$first" "$last" >/dev/null; then
    fail "$first and $last are the same picture: the keys did nothing"
fi
passed=1
