#!/usr/bin/env bash
# The window tests leave a player's files alone: run on a data folder that holds a player's
# screenshots beside the data files, with a player's home and settings, the keys test and the
# command-line test must pass, and afterwards the player's folder and home hold exactly what
# they held before, byte for byte.
#
#     window_own_folders_test.sh VELMORA DATA_DIR PICTURE_COMPARE START_VIEW_PNG
set -euo pipefail
velmora=$1
data=$2
compare=$3
startView=$4
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-own-folders.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "$*"; exit 1; }

# The player's data folder after a few F12 presses of make run, and their home with settings.
mkdir "$work/data" "$work/player"
cp "$data"/resource.dat "$data"/clouds.dat "$data"/*.lbm "$data"/*.pbm "$data"/*.256 "$work/data/"
echo "the player's first picture" >"$work/data/velmora-0001.png"
echo "the player's second picture" >"$work/data/velmora-0002.png"
mkdir -p "$work/player/.config/velmora"
printf 'scale = integer\nwindow = 700x500\n' >"$work/player/.config/velmora/velmora.conf"
snapshot() { (cd "$1" && find . -printf '%y %p %s\n' | sort && find . -type f -exec sha256sum {} + | sort); }
dataBefore=$(snapshot "$work/data")
homeBefore=$(snapshot "$work/player")

for t in keys command_line; do
    args=("$velmora" "$work/data")
    [ "$t" = keys ] && args+=("$compare" "$startView")
    if ! env HOME="$work/player" XDG_CONFIG_HOME="$work/player/.config" \
            "$here/window_${t}_test.sh" "${args[@]}" >"$work/$t.txt" 2>&1; then
        cat "$work/$t.txt"
        fail "window_${t}_test.sh failed beside a player's files"
    fi
done
[ "$(snapshot "$work/data")" = "$dataBefore" ] || {
    diff <(echo "$dataBefore") <(snapshot "$work/data") || true
    fail "the player's data folder changed"
}
[ "$(snapshot "$work/player")" = "$homeBefore" ] || {
    diff <(echo "$homeBefore") <(snapshot "$work/player") || true
    fail "the player's home changed"
}
echo "the player's folder and home are as they were"
