#!/usr/bin/env bash
# The frame rate of the walk in a real window under Xvfb, by the program's own count (--stats:
# frames shown against its own clock): mode 2 for 3 s with the default settings keeps at least
# 65 fps, and however the window presents, the machine keeps the VGA's rate. Keys held and let go
# meanwhile must reach the walk within a few frames, not queue up.
#
#     window_fps_test.sh VELMORA DATA_DIR PICTURE_COMPARE START_VIEW_PNG [OPTIONS...]
set -euo pipefail
velmora=$1
data=$2
compare=$3
startView=$4   # the replay's picture of the start view of mode 2
shift 4
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-fps.XXXXXX")
xvfb=""
pid=""
trap 'kill "$pid" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$(readlink -f "$0")")/xvfb.sh"

vgaRate=70.09      # mode 2: 25.175 MHz dot clock, 800 dots a line, 449 lines a frame
minimumFps=65      # the default settings
maxDelayMs=60      # median key to finished frame: a frame's wait and the frame itself, with room

fail() {
    echo "$*"
    cat "$work/out.txt"
    exit 1
}

# Runs mode 2 with the given options for 3 s of walk, then SIGTERM; sets fps and delay.
run() {
    dataCopy "$work/run"
    cd "$work/run"
    "$velmora" --stats "$@" 2 >"$work/out.txt" 2>&1 </dev/null &
    pid=$!
    local window
    window=$(timeout 60 xdotool search --sync --name '^Velmora' | head -n 1) || fail "no window"
    # The walk runs once the window shows the start view (title and "present" come first).
    for _ in $(seq 600); do
        import -silent -window "$window" "png:$work/window.png" 2>/dev/null &&
            "$compare" --window "$work/window.png" "$startView" >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool windowfocus --sync "$window"
    # Microseconds: SECONDS counts whole seconds, so 3 of them may be just over 2.
    local end=$(( ${EPOCHREALTIME/./} + 3000000 ))
    while [ "${EPOCHREALTIME/./}" -lt "$end" ]; do
        xdotool keydown Left; sleep 0.2; xdotool keyup Left; sleep 0.1
    done
    kill -TERM "$pid"
    local status=0
    timeout 60 tail --pid="$pid" -f /dev/null || fail "the program did not end on SIGTERM"
    wait "$pid" || status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
    local line
    line=$(grep -E '^velmora: [0-9]+ frames in [0-9.]+ s, [0-9.]+ fps, input delay [0-9.]+ ms \(median\)$' \
               "$work/out.txt") || fail "no stats line"
    echo "$* $line"
    seconds=$(sed -E 's/.* in ([0-9.]+) s,.*/\1/' <<<"$line")
    fps=$(sed -E 's/.* s, ([0-9.]+) fps,.*/\1/' <<<"$line")
    delay=$(sed -E 's/.*input delay ([0-9.]+) ms.*/\1/' <<<"$line")
    awk -v s="$seconds" 'BEGIN { exit !(s >= 2.5) }' || fail "the walk ran only $seconds s"
    awk -v d="$delay" -v m="$maxDelayMs" 'BEGIN { exit !(d <= m) }' || fail "input took $delay ms"
}

run "$@"
if [ $# -eq 0 ]; then
    awk -v f="$fps" -v m="$minimumFps" 'BEGIN { exit !(f >= m) }' || fail "$fps fps, fewer than $minimumFps"
else
    awk -v f="$fps" -v r="$vgaRate" 'BEGIN { exit !(f >= r * 0.95 && f <= r * 1.05) }' ||
        fail "$fps fps with $*: not within 5% of the VGA's $vgaRate"
fi
