#!/usr/bin/env bash
# The PC's text screen in the window, under Xvfb, as a player started from a desktop sees it:
# 1. without a mode and with standard input from /dev/null, the window shows the report and the
#    menu (the window's own F12 picture against the replay's reviewed text screen), 3 typed into
#    the window chooses 320x200, the walk shows its start view, and Escape ends it with status 0;
# 2. with a data file missing and standard error not a terminal, the window stays on the text
#    screen with the message (against the replay's picture of the same failure) and a last line
#    below it, until a key is pressed; then the run ends with the program's status 1;
# 3. a failure in the graphics mode (a texture missing, after the title) goes back to the text
#    screen for that wait.
#
#     window_text_test.sh VELMORA VELMORA_REPLAY PICTURE_COMPARE DATA_DIR TEXT_SCREEN START_VIEW
set -euo pipefail
velmora=$1
replay=$2
compare=$3
data=$4
textScreen=$5   # the replay's text screen of the report and menu (tests/goldens/text-screen)
startView=$6    # the replay's start view of the 320x200 mode

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-window-text.XXXXXX")
logs="$work/*.txt"
source "$(dirname "$(readlink -f "$0")")/window_run.sh"
source "$(dirname "$(readlink -f "$0")")/xvfb.sh"


# ---- 1. the menu in the window, a key typed there, the walk, Escape ----
run=$work/menu
dataCopy "$run"
(cd "$run" && exec "$velmora" --shots . </dev/null >"$work/menu-out.txt" 2>"$work/menu-err.txt") &
pid=$!
window=$(timeout 60 xdotool search --sync --name '^Velmora$' | head -n 1) || fail "no window appeared"
# The first 16 text rows: report and menu; the prompt's row holds the blinking cursor.
waitForScreen "$window" "$run" 256 "$textScreen" || fail "the window never showed the report and menu"
xdotool windowfocus --sync "$window" type 3
for _ in $(seq 600); do
    import -silent -window "$window" "png:$work/walk.png" 2>/dev/null &&
        "$compare" --window "$work/walk.png" "$startView" >/dev/null 2>&1 && break
    sleep 0.1
done
"$compare" --window "$work/walk.png" "$startView" || fail "the window never showed the 320x200 start view"
xdotool windowfocus --sync "$window" key Escape
waitForExit
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
grep -q 'Select a screen mode: 3$' "$work/menu-out.txt" || fail "the terminal did not get the menu and the choice"

# ---- 2. a missing data file: the reason stays on the window until a key ----
run=$work/missing
dataCopy "$run"
rm "$run/zz.lbm"
status=0
(cd "$run" && "$replay" --screen-png "$work/failed.png" 2 </dev/null >"$work/replay-out.txt" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "the replay of the missing file ended with status $status"
(cd "$run" && exec "$velmora" --shots . 2 </dev/null >"$work/missing-out.txt" 2>"$work/missing-err.txt") &
pid=$!
window=$(timeout 60 xdotool search --sync --name '^Velmora$' | head -n 1) || fail "no window appeared"
# Nine rows: the report and the message, as the replay shows them.
waitForScreen "$window" "$run" 144 "$work/failed.png" || fail "the window never showed the message"
# A tenth below them that the replay does not have: the line that asks for a key.
if "$compare" --rows 160 "$run/shot.png" "$work/failed.png" >/dev/null 2>&1; then
    fail "no line below the message"
fi
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the window did not stay"
grep -q 'zz.lbm' "$work/missing-err.txt" || fail "standard error did not get the message"
grep -Fq "the data files are read from $run (looked in $run); velmora --data DIR names another folder" \
    "$work/missing-err.txt" || fail "standard error did not say where the data files were read from"
xdotool windowfocus --sync "$window" key space
waitForExit
[ "$status" -eq 1 ] || fail "exit status $status after the key, not the program's 1"
if xdotool search --name '^Velmora$' >/dev/null 2>&1; then
    fail "the window stayed after the key"
fi

# ---- 3. a failure after the title: back to the text screen ----
run=$work/texture
dataCopy "$run"
rm "$run/stone.lbm"
(cd "$run" && exec "$velmora" --shots . 2 </dev/null >"$work/texture-out.txt" 2>"$work/texture-err.txt") &
pid=$!
window=$(timeout 60 xdotool search --sync --name '^Velmora$' | head -n 1) || fail "no window appeared"
for _ in $(seq 600); do
    grep -q 'stone.lbm' "$work/texture-err.txt" && break
    sleep 0.1
done
grep -q 'stone.lbm' "$work/texture-err.txt" || fail "standard error did not get the message"
size=""
for _ in $(seq 60); do
    rm -f "$run"/velmora-*.png
    xdotool windowfocus --sync "$window" key F12 2>/dev/null || true
    sleep 0.5
    shot=$(compgen -G "$run/velmora-*.png" | head -n 1) || continue
    size=$(identify -format '%wx%h' "$shot" 2>/dev/null) || size=""
    [ "$size" = 720x400 ] && break
done
[ "$size" = 720x400 ] || fail "the window shows ${size:-nothing}, not the 720x400 text screen"
kill -0 "$pid" 2>/dev/null || fail "the window did not stay"
xdotool windowfocus --sync "$window" key space
waitForExit
[ "$status" -eq 1 ] || fail "exit status $status after the key, not the program's 1"
passed=1
