# Sourced by the window tests that take screenshots in the walk, after window_run.sh: screenshot
# LOG presses F12 and keeps the picture as shot-N.png, N the frame the program names for it in
# LOG.
shots=0
screenshot() {
    local log=$1 before
    before=$(grep -c ' shows frame ' "$log" || true)
    xdotool key F12
    waitUntil "screenshot line" eval '[ "$(grep -c " shows frame " "$log" || true)" -gt "$before" ]'
    local line name frame
    line=$(grep ' shows frame ' "$log" | tail -n 1)
    name=$(sed -E 's/^velmora: (.*) shows frame ([0-9]+)$/\1/' <<<"$line")
    frame=$(sed -E 's/^velmora: (.*) shows frame ([0-9]+)$/\2/' <<<"$line")
    [ -f "$name" ] || fail "no screenshot $name"
    mv "$name" "shot-$frame.png"
    shots=$(( shots + 1 ))
    # Screenshot names tell the second: the next one must not fall into the same one.
    sleep 1.1
}
