#!/usr/bin/env bash
# --video in the window. Under Xvfb the program walks with --record and --video while xdotool
# turns and walks; Esc ends the walk, and the video written from the recording must be byte for
# byte the replay runner's video of the same recording (the replay's exact frames), with no part
# file and no temporary recording left; the window's title shows the progress meanwhile. A stop
# signal while the video is written leaves neither the video nor its part file. A video name
# with an unknown extension is refused before any window opens. A video named without a folder
# goes to the pictures folder, never the data folder.
#
#     window_video_test.sh VELMORA VELMORA_REPLAY DATA_DIR
set -euo pipefail
velmora=$1
replay=$2
data=$3

mode=2              # 320x200
waitS=60            # for anything to show: generous, for a loaded machine and the sanitizers

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-window-video.XXXXXX")
logs="$work/run/out*.txt"
source "$(dirname "$(readlink -f "$0")")/window_run.sh"
source "$(dirname "$(readlink -f "$0")")/xvfb.sh"

hold() {   # key seconds
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}

mkdir "$work/tmp"
dataCopy "$work/run"
cd "$work/run"
# The program's own temporary recording goes here, where the test can see that it is gone.
export TMPDIR=$work/tmp
# A video named without a folder goes to the pictures folder, as screenshots do.
export XDG_PICTURES_DIR=$work/pictures
videos=$XDG_PICTURES_DIR/velmora

# Refused before any window: status 2, the extension named, nothing written.
status=0
"$velmora" --video walk.avi "$mode" >out-bad.txt 2>&1 </dev/null || status=$?
[ "$status" -eq 2 ] || fail "--video walk.avi: status $status"
grep -q 'unknown extension .avi' out-bad.txt || fail "--video walk.avi: $(cat out-bad.txt)"
[ -z "$(ls -A "$work/tmp")" ] && ! ls walk.avi* "$videos"/walk.avi* >/dev/null 2>&1 || fail "--video walk.avi left a file"


# A walk of the window's own, then Esc: the video is written from its recording.
"$velmora" --record walk.txt --video walk.apng --video-size 640x480 "$mode" >out.txt 2>&1 </dev/null &
pid=$!
window=$(timeout "$waitS" xdotool search --sync --name '^Velmora$' | head -n 1) || true
[ -n "$window" ] || fail "no window appeared"
waitUntil "first line in the recording" test -s walk.txt
xdotool windowfocus --sync "$window"
xdotool key KP_Begin
sleep 0.3
hold KP_Up 0.4
hold Right 0.3
# Esc ends the walk; the title says how far the video is until it is written.
titles=""
xdotool key Escape
while kill -0 "$pid" 2>/dev/null; do
    title=$(xdotool getwindowname "$window" 2>/dev/null || true)
    case "$title" in *"writing $videos/walk.apng: "*" of "*" frames"*) titles=seen ;; esac
    sleep 0.05
done
waitForExit
[ "$status" -eq 0 ] || fail "--video: exit status $status"
[ -f "$videos/walk.apng" ] || fail "no walk.apng in the pictures folder"
[ ! -e "$videos/walk.apng.part" ] || fail "walk.apng.part left"
! ls walk.apng* >/dev/null 2>&1 || fail "a video in the data folder"

"$replay" --script walk.txt --video replay.apng --video-size 640x480 >out-replay.txt 2>&1 </dev/null ||
    fail "the replay's video failed"
cmp -s "$videos/walk.apng" replay.apng || fail "the window's video is not the replay's"
[ "$titles" = seen ] || echo "note: the title's progress was not seen (the video was written before a look)"

# Stopped while it writes: nothing is left, and the temporary recording is gone too. The walk
# is long and the video large, so that writing it takes many seconds even on a fast machine and
# the signal always comes while it is under way.
"$velmora" --video long.webm --video-size 1920x1440 "$mode" >out-long.txt 2>&1 </dev/null &
pid=$!
window=$(timeout "$waitS" xdotool search --sync --name '^Velmora$' | head -n 1) || true
[ -n "$window" ] || fail "no window appeared for the long walk"
waitUntil "the walk's recording" eval 'ls "$work"/tmp/*/walk.txt >/dev/null 2>&1'
xdotool windowfocus --sync "$window"
hold Left 6
xdotool key Escape
waitUntil "long.webm.part" test -e "$videos/long.webm.part"
kill -TERM "$pid"
waitForExit
[ "$status" -eq 143 ] || fail "stopped while writing: status $status"
[ ! -e "$videos/long.webm" ] && [ ! -e "$videos/long.webm.part" ] || fail "a stopped video left $(ls "$videos"/long.webm*)"
grep -Fq "stopped: $videos/long.webm not written" out-long.txt || fail "no word of the stop"
[ -z "$(ls -A "$work/tmp")" ] || fail "the temporary recording is left: $(ls -R "$work/tmp")"
passed=1
