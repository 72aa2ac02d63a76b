#!/usr/bin/env bash
# The program in a real window under Xvfb: it opens a 4:3 window, and Escape typed into it
# ends the run with status 0; so does SIGTERM once the frame loop runs (the program's own
# shut-down, as for Esc and for closing the window).
set -euo pipefail
velmora=$1
data=$2
compare=$3          # picture_compare
startView=$4        # the replay's picture of the start view in this mode
work=$(mktemp -d)
xvfb=""
pid=""
trap 'kill "$xvfb" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$(readlink -f "$0")")/xvfb.sh"

dataCopy "$work/run"
cd "$work/run"
"$velmora" 2 >"$work/out.txt" 2>&1 </dev/null &
pid=$!

window=$(timeout 60 xdotool search --sync --name '^Velmora$' | head -n 1)
read -r width height < <(xdotool getwindowgeometry "$window" | awk '/Geometry/ { split($2, s, "x"); print s[1], s[2] }')
if [ $(( width * 3 )) -ne $(( height * 4 )) ]; then
    echo "window is ${width}x${height}, not 4:3"; exit 1
fi
sleep 3   # title, textures and "present"
xdotool windowfocus --sync "$window" key Escape
status=0
timeout 60 tail --pid="$pid" -f /dev/null || { echo "the program did not end"; exit 1; }
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
    echo "exit status $status"; cat "$work/out.txt"; exit 1
fi
grep -q 'Mouse is ready.' "$work/out.txt"

# SIGTERM in the frame loop: the same shut-down as Esc, and the window goes.
"$velmora" 2 >"$work/out2.txt" 2>&1 </dev/null &
pid=$!
window=$(timeout 60 xdotool search --sync --name '^Velmora$' | head -n 1)
# The frame loop runs once the window shows the start view (title and "present" come first).
for _ in $(seq 600); do
    import -silent -window "$window" "png:$work/window.png" 2>/dev/null &&
        "$compare" --window "$work/window.png" "$startView" >/dev/null 2>&1 && break
    sleep 0.1
done
"$compare" --window "$work/window.png" "$startView" || { echo "the window never showed the start view"; exit 1; }
kill -TERM "$pid"
status=0
timeout 60 tail --pid="$pid" -f /dev/null || { echo "the program did not end on SIGTERM"; exit 1; }
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
    echo "exit status $status after SIGTERM"; cat "$work/out2.txt"; exit 1
fi
if xdotool search --name '^Velmora$' >/dev/null 2>&1; then
    echo "the window stayed after SIGTERM"; exit 1
fi
