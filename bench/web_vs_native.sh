#!/usr/bin/env bash
# The browser build's cost of a frame against the native one: the replay runner for node and
# the native replay runner, each in a timedemo held at one pose (--pose, the mirror unless POSE
# says otherwise) in mode 6 (400x300; MODE for another), pinned to the same processor. Each
# round runs both at a short and a long length (FRAMES / 8 and FRAMES frames, the runners taking
# turns), and a frame's cost is the difference of the two times over the difference of the
# frames: the start-up, the data's load and, in node, the compile of the module and its first
# frames on the quick tier fall out. Prints every round, then the medians and their ratio.
#
#     bench/web_vs_native.sh [NATIVE_REPLAY [NODE_REPLAY_JS [DATA_DIR]]]   (defaults: build/'s)
#     environment: CORES (a taskset list; the first processor this shell may use), RUNS (7),
#                  FRAMES (4000), MODE (6), POSE (mirror), NODE (node); VELMORA_KERNELS reaches
#                  both runners (in node: plain or simd128)
set -euo pipefail
root=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
native=$(readlink -f "${1:-$root/build/release/host/velmora-replay}")
js=$(readlink -f "${2:-$root/build/web/node/velmora-replay.js}")
data=$(readlink -f "${3:-$root/build/release/data}")
cores=${CORES:-$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')}
runs=${RUNS:-7}
frames=${FRAMES:-4000}
mode=${MODE:-6}
pose=${POSE:-mirror}
node=${NODE:-node}
short=$((frames / 8))

for file in "$native" "$js" "$data/resource.dat"; do
    [[ -f $file ]] || { echo "web_vs_native: $file is missing (make web builds both runners)" >&2; exit 1; }
done

# seconds RUNNER... FRAMES: the timedemo's time of that many frames ("N frames, T s, F fps").
seconds() {
    local n=${*: -1} out
    out=$(cd "$data" && taskset -c "$cores" "${@:1:$#-1}" --timedemo --pose "$pose" --frames "$n" \
          "$mode" </dev/null | tail -n 1)
    [[ $out =~ ^$n\ frames,\ ([0-9.]+)\ s ]] || { echo "web_vs_native: no timedemo line: $out" >&2; exit 1; }
    echo "${BASH_REMATCH[1]}"
}

# usPerFrame T_SHORT T_LONG
usPerFrame() { awk -v a="$1" -v b="$2" -v n=$((frames - short)) 'BEGIN { printf "%.1f", (b - a) * 1e6 / n }'; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "mode $mode, pose $pose, frames $short and $frames, cores $cores, native kernel ${VELMORA_KERNELS:-best}"
nativeAll=()
nodeAll=()
ratioAll=()
for ((r = 1; r <= runs; r++)); do
    a=$(seconds "$native" "$short")
    b=$(seconds "$node" "$js" "$short")
    c=$(seconds "$native" "$frames")
    d=$(seconds "$node" "$js" "$frames")
    n=$(usPerFrame "$a" "$c")
    w=$(usPerFrame "$b" "$d")
    nativeAll+=("$n")
    nodeAll+=("$w")
    ratioAll+=("$(awk -v n="$n" -v w="$w" 'BEGIN { printf "%.3f", w / n }')")
    printf 'round %d: native %7.1f us/frame, node %7.1f us/frame, %.2fx\n' "$r" "$n" "$w" "${ratioAll[-1]}"
done
n=$(printf '%s\n' "${nativeAll[@]}" | median)
w=$(printf '%s\n' "${nodeAll[@]}" | median)
printf 'median:  native %7.1f us/frame, node %7.1f us/frame, %.2fx; median ratio %.2fx\n' "$n" "$w" \
    "$(awk -v n="$n" -v w="$w" 'BEGIN { print w / n }')" "$(printf '%s\n' "${ratioAll[@]}" | median)"
n=$(printf '%s\n' "${nativeAll[@]}" | sort -g | head -n 1)
w=$(printf '%s\n' "${nodeAll[@]}" | sort -g | head -n 1)
printf 'least:   native %7.1f us/frame, node %7.1f us/frame, %.2fx\n' "$n" "$w" \
    "$(awk -v n="$n" -v w="$w" 'BEGIN { print w / n }')"
