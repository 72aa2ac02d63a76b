# Sourced by the window tests that run the program in the background: sets up the way out. The
# test names its scratch folder $work and its program output files in $logs (default
# $work/out.txt), keeps the program's pid in $pid while it runs, and sets passed=1 at its end;
# on any other way out the program and the X server are stopped and $work is kept for a look.
# waitForScreen (below) takes the window's own F12 pictures until one shows what a test waits for.
xvfb=""
pid=""
helpers=""   # the pids of the test's other background programs (a window manager)
passed=0
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        # A stopped program would keep the terminating signal pending.
        kill -CONT "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    local helper
    for helper in $helpers; do
        kill "$helper" 2>/dev/null || true
    done
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    if [ "$passed" -eq 1 ]; then
        rm -rf "$work"
    else
        echo "pictures and logs kept in $work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Says what went wrong, shows the program's output, and ends the test.
fail() {
    echo "$*"
    local log
    for log in ${logs:-$work/out.txt}; do
        if [ -s "$log" ]; then
            echo "--- $log"; cat "$log"
        fi
    done
    exit 1
}

# Waits up to 60 s for the program to end; its exit status is then in $status.
waitForExit() {
    timeout 60 tail --pid="$pid" -f /dev/null || fail "the program did not end"
    status=0
    wait "$pid" || status=$?
    pid=""
}

# Polls until the command succeeds, for at most waitS seconds (default 60) while the program runs.
waitUntil() {
    local what=$1
    shift
    local deadline=$(( SECONDS + ${waitS:-60} ))
    until "$@"; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $what"
        [ "$SECONDS" -lt "$deadline" ] || fail "no $what after ${waitS:-60}s"
        sleep 0.1
    done
}

# Takes the window's own picture of what it shows (F12) until it matches REFERENCE in its first
# ROWS rows ($compare names picture_compare); the last picture taken is left in FOLDER/shot.png.
waitForScreen() {
    local window=$1 folder=$2 rows=$3 reference=$4
    for _ in $(seq 120); do
        rm -f "$folder"/velmora-*.png
        xdotool windowfocus --sync "$window" key F12 2>/dev/null || true
        for _ in $(seq 40); do
            compgen -G "$folder/velmora-*.png" >/dev/null && break
            sleep 0.05
        done
        local shot
        shot=$(compgen -G "$folder/velmora-*.png" | head -n 1) || { sleep 0.5; continue; }
        sleep 0.2   # the file is written whole before its name is looked at again
        mv "$shot" "$folder/shot.png"
        "$compare" --rows "$rows" "$folder/shot.png" "$reference" >/dev/null 2>&1 && return 0
        sleep 0.5
    done
    return 1
}

# Plays the recording RECORDING with the replay runner ($replay) into the folder replay and holds
# every shot-FRAME.png of the current folder against the replay's picture of that frame.
shotsAreTheReplays() {
    "$replay" --script "$1" --png replay >replay.txt 2>&1 </dev/null || { cat replay.txt; fail "the replay failed"; }
    local shot frame
    for shot in shot-*.png; do
        frame=${shot#shot-}
        frame=${frame%.png}
        "$compare" "$shot" "$(printf 'replay/frame-%05d.png' "$frame")" || fail "$shot is not the replay's frame $frame"
    done
}
