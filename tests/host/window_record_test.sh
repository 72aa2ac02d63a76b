#!/usr/bin/env bash
# A walk recorded in the window and played back. Under Xvfb the program runs with --record while
# xdotool taps and holds keys (turning round, walking through the grille, turning), moves the
# mouse and presses F12 now and then; SIGTERM ends the run, which must leave a complete
# recording. The replay runner then plays the recording headless, and every F12 screenshot must
# be the replay's picture of the frame that the program named for it (the rate strip aside).
# Finally --play shows the recording, cut short, in the window: it ends by itself with status 0
# on the frame after the last event. A recording on a full disk says at once that it stopped.
#
#     window_record_test.sh VELMORA VELMORA_REPLAY PICTURE_COMPARE DATA_DIR
set -euo pipefail
velmora=$1
replay=$2
compare=$3
data=$4

mode=4              # 360x270
waitS=60            # for anything to show: generous, for a loaded machine and the sanitizers

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-window-record.XXXXXX")
logs="$work/run/out*.txt"
source "$(dirname "$(readlink -f "$0")")/window_run.sh"
source "$(dirname "$(readlink -f "$0")")/window_shots.sh"

# Sends the signal (TERM, HUP) and waits for the program to end; its exit status is in $status.
stopWith() {
    kill -"$1" "$pid"
    status=0
    timeout "$waitS" tail --pid="$pid" -f /dev/null || fail "the program did not end on SIG$1"
    wait "$pid" || status=$?
    pid=""
}

source "$(dirname "$(readlink -f "$0")")/xvfb.sh"

# The program reads its data from the current folder; its screenshots go to $XDG_PICTURES_DIR.
dataCopy "$work/run"
cd "$work/run"

hold() {   # key seconds
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}

"$velmora" --record walk.txt "$mode" >out.txt 2>&1 </dev/null &
pid=$!
window=$(timeout "$waitS" xdotool search --sync --name '^Velmora$' | head -n 1) || true
[ -n "$window" ] || fail "no window appeared"
# The first line is written when the walk's first frame starts.
waitUntil "first line in the recording" test -s walk.txt
xdotool windowfocus --sync "$window"

xdotool key KP_Begin            # turn round, to face the grille
sleep 0.3
screenshot out.txt
hold KP_Up 0.3                  # walk up to it and through
screenshot out.txt
xdotool key Left Left           # grey keys: the 0xE0 prefix, then the keypad code
hold KP_Right 0.3
xdotool key s h
# The window captures the mouse on a click (the click itself stays the window's).
xdotool mousemove --window "$window" 300 200 click 1
waitUntil "the mouse captured" eval '[ "$(xdotool getwindowname "$window")" = "Velmora - Ctrl+F10 releases the mouse" ]'
xdotool mousemove_relative -- 40 0
sleep 0.2
xdotool mousemove_relative -- 0 -25
sleep 0.2
screenshot out.txt
hold Down 0.3
xdotool key comma KP_Home KP_Home
screenshot out.txt

# Each frame's events are on disk as the run goes, before it ends.
waitUntil "the comma in the recording" grep -q ' key tap comma$\| key down comma$' walk.txt

stopWith TERM
[ "$status" -eq 0 ] || fail "recording: exit status $status"

# The format's number, not the program's version: a recording of any version reads the same way.
head -n 1 walk.txt | grep -Eq "^# velmora 1\.0 recording, mode $mode \(360x270\)$" ||
    fail "first line: $(head -n 1 walk.txt)"
tail -n 1 walk.txt | grep -Eq '^[0-9]+ key tap esc$' || fail "the recording does not end with the stop: $(tail -n 1 walk.txt)"
grep -Eq '^[0-9]+ key down up$' walk.txt || fail "no held key recorded"
grep -Eq '^[0-9]+ key up 0x60$' walk.txt || fail "no grey key's prefix recorded"
grep -Eq '^[0-9]+ mouse ' walk.txt || fail "no mouse motion recorded"

# The recording names its mode: the replay runner needs none.
shotsAreTheReplays walk.txt
[ "$shots" -eq 4 ] || fail "$shots screenshots, not 4"

# Played, cut short after the second screenshot's frame, the walk ends by itself on the frame
# after its last event: the frames --stats counts (all but the first) end there.
second=$(ls shot-*.png | sed -E 's/shot-([0-9]+).png/\1/' | sort -n | sed -n 2p)
awk -v last="$second" '/^#/ || $1 <= last' walk.txt >cut.txt
lastEvent=$(grep -v '^#' cut.txt | tail -n 1 | cut -d' ' -f1)
"$velmora" --stats --play cut.txt >out-play.txt 2>&1 </dev/null &
pid=$!
window=$(timeout "$waitS" xdotool search --sync --name '^Velmora$' | head -n 1) || true
[ -n "$window" ] || fail "no window appeared for --play"
status=0
timeout 120 tail --pid="$pid" -f /dev/null || fail "--play did not end by itself"
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "--play: exit status $status"
# The run's frames are 0 .. lastEvent + 1; --stats leaves out the first.
grep -Eq "^velmora: $lastEvent frames in " out-play.txt ||
    fail "--play of events up to frame $lastEvent: $(grep 'frames in' out-play.txt)"
# A closed terminal (SIGHUP) ends the walk as SIGTERM does: status 0, the recording closed with
# its Esc line.
"$velmora" --record hup.txt "$mode" >out-hup.txt 2>&1 </dev/null &
pid=$!
recordingStarted() { [ -s hup.txt ]; }
waitUntil "the recording's first line" recordingStarted
stopWith HUP
[ "$status" -eq 0 ] || fail "SIGHUP: exit status $status"
tail -n 1 hup.txt | grep -Eq '^[0-9]+ key tap esc$' || fail "the recording ended by SIGHUP has no Esc line: $(tail -n 1 hup.txt)"

# A disk that fills up (a file size limit stands in for it): the window says at once, on the
# terminal and in its title, that the recording stopped, and the run ends with status 1.
# The limit holds for the program's own files: its output goes through a pipe to a file.
(trap '' XFSZ; ulimit -f 0; exec "$velmora" --record full.txt "$mode") > >(cat >out-full.txt) 2>&1 </dev/null &
pid=$!
window=$(timeout "$waitS" xdotool search --sync --name '^Velmora' | head -n 1) || true
[ -n "$window" ] || fail "no window appeared for the recording on a full disk"
stoppedTitle() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "Velmora - the recording stopped" ]; }
waitUntil "the title saying the recording stopped" stoppedTitle
grep -qx "velmora: full.txt: the recording stopped at frame 0: File too large" out-full.txt ||
    fail "no line saying the recording stopped: $(cat out-full.txt)"
# F12 on the full disk names the file and the system's reason, and leaves no file behind.
xdotool windowfocus --sync "$window" key F12
shotRefused() {
    grep -qx "velmora: $XDG_PICTURES_DIR/velmora/velmora-0001.png: cannot be written: File too large" out-full.txt
}
waitUntil "the screenshot's refusal" shotRefused
[ -z "$(compgen -G "$XDG_PICTURES_DIR/velmora/velmora-0001.png*")" ] ||
    fail "a screenshot file was left: $(ls "$XDG_PICTURES_DIR"/velmora/velmora-0001.png*)"
xdotool windowfocus --sync "$window" key Escape
status=0
timeout "$waitS" tail --pid="$pid" -f /dev/null || fail "the full-disk recording did not end on Esc"
wait "$pid" || status=$?
pid=""
[ "$status" -eq 1 ] || fail "a recording that stopped: exit status $status, not 1"
for _ in $(seq 50); do grep -q 'could not be written completely' out-full.txt && break; sleep 0.1; done

passed=1
