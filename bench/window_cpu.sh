#!/usr/bin/env bash
# The window's processor use, from /proc, over 10 s (SECONDS) in each of four states under an
# X server of its own (Xvfb): the menu waiting for its key, the walk of mode 2 and of mode 6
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
trap 'kill "$pid" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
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
# reads its processor time over the measuring interval.
measure() {
    local name=$1 dir=$2
    shift 2
    (cd "$dir" && exec "$velmora" "$@" >"$work/$name.txt" 2>&1 </dev/null) &
    pid=$!
    timeout 60 xdotool search --sync --name '^Velmora' >/dev/null || { echo "$name: no window"; exit 1; }
    sleep 2
    local before after
    before=$(cpuTicks "$pid")
    sleep "$seconds"
    after=$(cpuTicks "$pid")
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    awk -v n="$name" -v t=$(( after - before )) -v hz="$ticks" -v s="$seconds" \
        'BEGIN { printf "%-12s %6.1f%% of a core\n", n, 100 * t / hz / s }'
}

# The held error screen: the data without its sky.
mkdir -p "$work/nosky"
cp -r "$data"/. "$work/nosky"
rm -f "$work/nosky/clouds.dat"

measure menu "$data"
measure walk-mode-2 "$data" 2
measure walk-mode-6 "$data" 6
measure error-screen "$work/nosky" 2
