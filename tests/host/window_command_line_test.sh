#!/usr/bin/env bash
# The command line as a user meets it, with an X server there to open a window on: --help, -h
# and --version print and end with status 0 before any window opens, even with a mode given;
# an unknown option prints what is wrong and the usage line and ends with status 2.
set -euo pipefail
velmora=$1
data=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-command-line.XXXXXX")
xvfb=""
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$(readlink -f "$0")")/xvfb.sh"
cd "$data"

# args | status | text on stdout or stderr
cases=(
    "--help 2|0|^usage: velmora .*\[mode\]$"
    "-h|0|^  -h, --help "
    "--version 2|0|^velmora [0-9]"
    "--bogus 2|2|^velmora: unknown option --bogus$"
    "2 --fullscreen=|2|^usage: velmora "
)
failed=0
for c in "${cases[@]}"; do
    IFS='|' read -r args want pattern <<<"$c"
    status=0
    # A run that started the program would open its window and wait for keys: the timeout tells.
    timeout 60 "$velmora" $args >"$work/out.txt" 2>"$work/err.txt" </dev/null || status=$?
    if [ "$status" -ne "$want" ]; then
        echo "velmora $args: status $status, not $want"; cat "$work/out.txt" "$work/err.txt"; failed=1; continue
    fi
    if ! grep -Eq -- "$pattern" "$work/out.txt" "$work/err.txt"; then
        echo "velmora $args: no line matches $pattern"; cat "$work/out.txt" "$work/err.txt"; failed=1
    fi
done
exit "$failed"
