#!/usr/bin/env bash
# The window's processor use, from /proc, over 10 s (SECONDS) in each of five states under an
# X server of its own (Xvfb): the menu waiting for its key (standard input /dev/null, and a
# terminal of script(1)'s, which the key read waits on too), the walk of mode 2 and of mode 6
# standing still, and the held error screen ("Press any key to close") of a run whose sky file
# is missing. Prints the share of one core each took, user and system time together.
#
#     bench/window_cpu.sh [VELMORA [DATA_DIR [SECONDS]]]     (defaults: build/release's)
set -euo pipefail
root=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
velmora=$(readlink -f "${1:-$root/build/release/host/velmora}")
data=$(readlink -f "${2:-$root/build/release/data}")
seconds=${3:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-cpu.XXXXXX")
xvfb=""
pid=""
script=""
feeder=""
trap 'kill "$pid" 2>/dev/null || true; kill "$script" "$feeder" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
source "$root/tests/host/xvfb.sh"

ticks=$(getconf CLK_TCK)
cpuTicks() {   # user + system time of process $1 so far, in clock ticks
    local stat
    stat=$(<"/proc/$1/stat")
    stat=${stat##*) }   # the fields after the command name, which may hold spaces
    read -r -a f <<<"$stat"
    echo $(( f[11] + f[12] ))
}

# measure NAME DIR ARGS...: starts the program in DIR, waits for its window and 2 s more, then
# reads its processor time over the measuring interval. With terminal=1 its standard input is a
# terminal (script(1)'s, fed by nothing, kept open by a sleep); the program is then script's child.
terminal=0
measure() {
    local name=$1 dir=$2
    shift 2
    if [ "$terminal" -eq 1 ]; then
        rm -f "$work/keys"
        mkfifo "$work/keys"
        sleep $(( seconds + 70 )) >"$work/keys" &
        feeder=$!
        (cd "$dir" && exec script -qfc "exec $(printf '%q ' "$velmora" "$@")" /dev/null \
            <"$work/keys" >"$work/$name.txt" 2>&1) &
        script=$!
    else
        (cd "$dir" && exec "$velmora" "$@" >"$work/$name.txt" 2>&1 </dev/null) &
        pid=$!
    fi
    timeout 60 xdotool search --sync --name '^Velmora' >/dev/null || { echo "$name: no window"; exit 1; }
    if [ "$terminal" -eq 1 ]; then
        for child in $(cat /proc/"$script"/task/*/children); do
            [ "$(cat /proc/"$child"/comm)" = velmora ] && pid=$child
        done
        [ -n "$pid" ] || { echo "$name: no program under script"; exit 1; }
    fi
    sleep 2
    local before after
    before=$(cpuTicks "$pid")
    sleep "$seconds"
    after=$(cpuTicks "$pid")
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ -n "$script" ]; then
        wait "$script" 2>/dev/null || true
        kill "$feeder" 2>/dev/null || true
        wait "$feeder" 2>/dev/null || true
    fi
    pid=""
    script=""
    feeder=""
    awk -v n="$name" -v t=$(( after - before )) -v hz="$ticks" -v s="$seconds" \
        'BEGIN { printf "%-12s %6.1f%% of a core\n", n, 100 * t / hz / s }'
}

# The held error screen: the data without its sky.
mkdir -p "$work/nosky"
cp -r "$data"/. "$work/nosky"
rm -f "$work/nosky/clouds.dat"

measure menu "$data"
terminal=1
measure menu-terminal "$data"
terminal=0
measure walk-mode-2 "$data" 2
measure walk-mode-6 "$data" 6
measure error-screen "$work/nosky" 2
