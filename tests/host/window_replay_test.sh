#!/usr/bin/env bash
# The window against the replay: under Xvfb the program is started in the 360x270 mode as a user
# starts it, keys are tapped into its window one at a time, and after every tap the window must
# come to show the replay's picture of the same taps, pixel for pixel but for the frame rate text.
# Then Escape ends the run with status 0.
#
#     window_replay_test.sh VELMORA VELMORA_REPLAY PICTURE_COMPARE DATA_DIR
#
# With the sky off, the views chosen here show nothing that moves by itself (neither the scrolling
# banner nor the flickering wall); the replay checks that, so every picture is a still one and the
# test waits for it instead of relying on frame timing. On a failure the pictures are kept.
set -euo pipefail
velmora=$1
replay=$2
compare=$3
data=$4

mode=4   # 360x270
# One tap a step: the replay's key name and the X key that the user presses for it. Grey keys
# send the 0xE0 prefix, keypad keys do not; both kinds are here.
taps=(
    s:s                  # sky off: it drifts by itself
    pad5:KP_Begin        # turn around
    up:KP_Up             # two steps
    up:Up
    pgdn:Next            # a step sideways
    left:Left            # turn
    home:KP_Home         # turn a little
    f:f                  # floor off
    h:h                  # help on
    comma:comma          # window smaller twice, larger once
    comma:comma
    period:period
    f:f                  # floor on again
    right:KP_Right       # the rest of the movement table but J (no stick here) and Esc (last)
    pgup:Prior
    end:KP_End
    down:KP_Down
    padminus:KP_Subtract
    padplus:KP_Add
    padplus:KP_Add
)
stepFrames=3   # replay frames from one tap to the next
stepWaitS=60   # for one tap to show: generous, for a loaded machine and the sanitizers

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-window-replay.XXXXXX")
source "$(dirname "$(readlink -f "$0")")/window_run.sh"
source "$(dirname "$(readlink -f "$0")")/xvfb.sh"

# The replay of the same taps, one every stepFrames frames from frame 1. A tap of frame f acts in
# frame f's movement and shows from picture f + 1; the picture of tap i is taken as the frame
# before the next tap, and the frame after it must be the same: nothing in view moves by itself.
script=$work/taps.txt
: >"$script"
for i in "${!taps[@]}"; do
    echo "$(( i * stepFrames + 1 )) key tap ${taps[$i]%%:*}" >>"$script"
done
frames=$(( ${#taps[@]} * stepFrames + 2 ))
dataCopy "$work/run"
( cd "$work/run" && "$replay" --script "$script" --frames "$frames" --png "$work/replay" "$mode" \
      >"$work/replay.txt" 2>&1 </dev/null ) || { cat "$work/replay.txt"; fail "the replay failed"; }
frame() { printf '%s/replay/frame-%05d.png' "$work" "$1"; }
still() {
    "$compare" "$(frame "$1")" "$(frame $(( $1 + 1 )))" || fail "replay frames $1 and $(( $1 + 1 )) differ: $2 is no still view"
}
still 0 "the start view"
for i in "${!taps[@]}"; do
    still $(( i * stepFrames + stepFrames )) "the view after tap $(( i + 1 )) (${taps[$i]%%:*})"
done

cd "$work/run"
"$velmora" "$mode" >"$work/out.txt" 2>&1 </dev/null &
pid=$!
window=$(timeout 60 xdotool search --sync --name '^Velmora$' | head -n 1) || true
[ -n "$window" ] || fail "no window appeared"

# Waits until the window shows the replay picture $1; the window's last picture is kept as
# window.png, read back to the mode's size as window-as-compared.png, beside expected.png.
waitFor() {
    local expected=$1 what=$2
    local deadline=$(( SECONDS + stepWaitS ))
    cp "$expected" "$work/expected.png"
    while :; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $what"
        if import -silent -window "$window" "png:$work/window.png" 2>"$work/import.txt" &&
           "$compare" --window "$work/window.png" "$expected" "$work/window-as-compared.png" >"$work/compare.txt" 2>&1; then
            return 0
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            cat "$work/import.txt" "$work/compare.txt"
            fail "the window does not show $what"
        fi
        sleep 0.1
    done
}

# One tap into the focused window. The program is held while its make and break codes are
# queued, so that it reads both in one go, as between two frames: a tap acts exactly once however
# late either event would have come. The round trip of the second command makes sure the server
# has passed both events on before the program goes on.
tap() {
    if [ "$(xdotool getwindowfocus)" != "$window" ]; then
        xdotool windowfocus --sync "$window"
    fi
    kill -STOP "$pid"
    xdotool key --delay 0 "$1" getwindowfocus >/dev/null || { kill -CONT "$pid"; fail "xdotool key $1 failed"; }
    sleep 0.05
    kill -CONT "$pid"
}

sleep 3.5   # title, textures and "present"
xdotool windowfocus --sync "$window"
waitFor "$(frame 0)" "the start view"
for i in "${!taps[@]}"; do
    tap "${taps[$i]#*:}"
    waitFor "$(frame $(( i * stepFrames + stepFrames )))" "the view after tap $(( i + 1 )) (${taps[$i]#*:})"
    sleep 0.15
done

tap Escape
status=0
timeout 60 tail --pid="$pid" -f /dev/null || fail "the program did not end after Escape"
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
passed=1
