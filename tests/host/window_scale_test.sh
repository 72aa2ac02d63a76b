#!/usr/bin/env bash
# The scalings in a real window under Xvfb, mode 2 (320x200) in a 1000x700 window, where no
# scaling by a whole number fills the 4:3 area: with --scale integer every display pixel is exactly
# k x k window pixels, with --scale sharp (the default) every display pixel has the same pitch
# and at most one soft window pixel at an edge, and nearest is the plain nearest neighbour. Each
# window is checked against the replay's start view by picture_compare's model of its scaling,
# and against another scaling's model, which must find it wrong, so the models tell them apart.
# A window asked larger than the display opens inside it.
#
#     window_scale_test.sh VELMORA DATA_DIR PICTURE_COMPARE START_VIEW_PNG
set -euo pipefail
velmora=$1
data=$2
compare=$3
startView=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-scale.XXXXXX")
logs="$work/compare.txt $work/out.txt"
source "$(dirname "$(readlink -f "$0")")/window_run.sh"
source "$(dirname "$(readlink -f "$0")")/xvfb.sh"
dataCopy "$work/run"
cd "$work/run"

# scaling | a scaling whose model must not fit its window
cases=("integer|sharp" "sharp|integer" "nearest|sharp")
for c in "${cases[@]}"; do
    IFS='|' read -r scale other <<<"$c"
    "$velmora" --scale "$scale" --window 1000x700 2 >"$work/out.txt" 2>&1 </dev/null &
    pid=$!
    window=$(timeout 60 xdotool search --sync --name '^Velmora' | head -n 1) || fail "no window"
    read -r width height < <(xdotool getwindowgeometry "$window" | awk '/Geometry/ { split($2, s, "x"); print s[1], s[2] }')
    [ "${width}x${height}" = 1000x700 ] || fail "--window 1000x700 opened ${width}x${height}"
    shown=0
    for _ in $(seq 600); do
        if import -silent -window "$window" "png:$work/window.png" 2>/dev/null &&
            "$compare" --window="$scale" "$work/window.png" "$startView" >"$work/compare.txt" 2>&1; then
            shown=1
            break
        fi
        sleep 0.1
    done
    [ "$shown" -eq 1 ] || fail "--scale $scale: the window never showed the start view as $scale scaling gives it"
    if "$compare" --window="$other" "$work/window.png" "$startView" >/dev/null 2>&1; then
        fail "--scale $scale: the window fits the model of $other scaling too"
    fi
    xdotool windowfocus --sync "$window" key Escape
    waitForExit
    [ "$status" -eq 0 ] || fail "exit status $status"
done
# A window asked larger than the display (1280x1024) opens inside it, its sides in the ratio
# asked for, its top left corner on screen.
"$velmora" --window 3000x2000 2 >"$work/out.txt" 2>&1 </dev/null &
pid=$!
window=$(timeout 60 xdotool search --sync --name '^Velmora' | head -n 1) || fail "no window"
read -r x y width height < <(xdotool getwindowgeometry "$window" |
    awk '/Position/ { split($2, p, ","); x = p[1]; y = p[2] } /Geometry/ { split($2, s, "x"); print x, y, s[1], s[2] }')
[ "$width" -le 1280 ] && [ "$height" -le 1024 ] || fail "--window 3000x2000 opened ${width}x${height}, larger than 1280x1024"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] || fail "--window 3000x2000 opened at $x,$y, off screen"
[ $(( width * 2000 / 3000 - height )) -ge -1 ] && [ $(( width * 2000 / 3000 - height )) -le 1 ] ||
    fail "--window 3000x2000 opened ${width}x${height}, not 3:2"
# Esc ends the walk once it runs (keys typed at the start screens are not the walk's).
for _ in $(seq 240); do
    kill -0 "$pid" 2>/dev/null || break
    xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
    sleep 0.25
done
waitForExit
[ "$status" -eq 0 ] || fail "exit status $status"
passed=1
