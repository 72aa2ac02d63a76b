#!/usr/bin/env bash
# A level file in the window. Under Xvfb the program runs with --level FILE --watch; its title
# names the level. The file is then changed on disk three times: a face replaced (the next
# screenshot must show it, the player where it stood), a world that is not closed (reported on
# the terminal, the old world stays) and a world without the player's cell (the player goes to
# the new start, and the title shows the new name). Each F12 screenshot must be the replay
# runner's picture of the same frame in the world it should show. Last, a walk recorded in the
# level names it and its digest on its first line, and --play refuses it without the level and
# plays it with it, under any name.
#
#     window_level_test.sh VELMORA VELMORA_REPLAY PICTURE_COMPARE DATA_DIR
set -euo pipefail
velmora=$1
replay=$2
compare=$3
data=$4

mode=2              # 320x200
waitS=60            # for anything to show: generous, for a loaded machine and the sanitizers

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-window-level.XXXXXX")
logs="$work/run/out*.txt"
source "$(dirname "$(readlink -f "$0")")/window_run.sh"

source "$(dirname "$(readlink -f "$0")")/xvfb.sh"

mkdir "$work/run"
ln -s "$data"/* "$work/run/"
cd "$work/run"

# A room of three cells; the far wall X = 3 ahead of the start is the face that changes.
room() {   # far-wall texture, drawing of row 0's sides
    printf 'velmora level 1\nname Watch Room\nstart 0.5 0.5 0\nface 1 solid 1\nface a solid %s\nmap\n' "$1"
    printf '+1+1+1+\n%s\n+1+1+1+\n' "$2"
}
room 0 '1     a' >stone.lvl
room 9 '1     a' >metal.lvl
room 9 '1      ' >open.lvl
# The same room a row lower, so the old position (row 0) is outside it.
printf 'velmora level 1\nname Lower Room\nstart 1.5 1.5 0\nface 1 solid 1\nface a solid 3\nmap\n\n\n+1+1+1+\n1     a\n+1+1+1+\n' >lower.lvl
cp stone.lvl w.lvl

# F12 until the walk's frame loop answers; the screenshot is kept as shot-N.png, N its frame.
screenshot() {
    local before line name frame
    before=$(grep -c ' shows frame ' out.txt || true)
    local deadline=$(( SECONDS + waitS ))
    until [ "$(grep -c ' shows frame ' out.txt || true)" -gt "$before" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no screenshot line after ${waitS}s"
        xdotool key F12
        sleep 1.1   # screenshot names tell the second
    done
    line=$(grep ' shows frame ' out.txt | tail -n 1)
    name=$(sed -E 's/^velmora: (.*) shows frame ([0-9]+)$/\1/' <<<"$line")
    frame=$(sed -E 's/^velmora: (.*) shows frame ([0-9]+)$/\2/' <<<"$line")
    [ -f "$name" ] || fail "no screenshot $name"
    mv "$name" "shot-$frame.png"
    shot=$frame
}

# The replay's picture of frame $1 in the world of level $2: nothing moves, so it is the
# window's picture of that frame in that world.
expectShot() {
    local frame=$1 level=$2
    rm -rf "replay-$frame"
    "$replay" --level "$level" --frames $(( frame + 1 )) --png "replay-$frame" "$mode" >replay.txt 2>&1 </dev/null ||
        { cat replay.txt; fail "the replay in $level failed"; }
    "$compare" "shot-$frame.png" "$(printf 'replay-%s/frame-%05d.png' "$frame" "$frame")" ||
        fail "frame $frame is not the replay's picture in $level"
}

"$velmora" --level w.lvl --watch "$mode" >out.txt 2>&1 </dev/null &
pid=$!
window=$(timeout "$waitS" xdotool search --sync --name '^Velmora - Watch Room$' | head -n 1) || true
[ -n "$window" ] || fail "no window named after the level appeared"
xdotool windowfocus --sync "$window"

screenshot
expectShot "$shot" stone.lvl

cat metal.lvl >w.lvl
waitUntil "the level loaded again" grep -q '^velmora: w.lvl loaded again$' out.txt
screenshot
expectShot "$shot" metal.lvl

cat open.lvl >w.lvl
waitUntil "the open world reported" grep -q "^velmora: w.lvl:8:7: the world is not closed: .*; the world stays as it was$" out.txt
screenshot
expectShot "$shot" metal.lvl

cat lower.lvl >w.lvl
waitUntil "the lower room loaded" eval '[ "$(grep -c "^velmora: w.lvl loaded again$" out.txt)" -eq 2 ]'
# The title follows the level's new name.
waitUntil "the new name in the title" eval '[ "$(xdotool getwindowname "$window")" = "Velmora - Lower Room" ]'
screenshot
expectShot "$shot" lower.lvl

xdotool key Escape
waitForExit
[ "$status" -eq 0 ] || fail "exit status $status"

# A recording in the level names it; played without the level it is refused, with it played.
cp stone.lvl w.lvl
"$velmora" --level w.lvl --record walk.txt "$mode" >out-record.txt 2>&1 </dev/null &
pid=$!
waitUntil "first line in the recording" test -s walk.txt
kill -TERM "$pid"
waitForExit
[ "$status" -eq 0 ] || fail "recording: exit status $status"
head -n 1 walk.txt | grep -Eq "^# velmora [^ ]+ recording, mode $mode \(320x200\), level w\.lvl [0-9a-f]{16}$" ||
    fail "first line: $(head -n 1 walk.txt)"
status=0
"$velmora" --play walk.txt >out-refused.txt 2>&1 </dev/null || status=$?
[ "$status" -eq 2 ] || fail "--play without the level: status $status, not 2"
grep -Eq '^velmora: walk\.txt was recorded in level w\.lvl \(digest [0-9a-f]{16}\), not in the built-in room; --force plays it anyway$' out-refused.txt ||
    fail "--play without the level: $(cat out-refused.txt)"
"$velmora" --level w.lvl --play walk.txt >out-play.txt 2>&1 </dev/null &
pid=$!
waitForExit
[ "$status" -eq 0 ] || fail "--play with the level: exit status $status"
# The same bytes under another name are the same world.
cp w.lvl same.lvl
"$velmora" --level same.lvl --play walk.txt >out-play-same.txt 2>&1 </dev/null &
pid=$!
waitForExit
[ "$status" -eq 0 ] || fail "--play with the level under another name: exit status $status"
passed=1
