#!/usr/bin/env bash
# The command line as a user meets it, with an X server there to open a window on: --help, -h
# and --version print and end with status 0 before any window opens, even with a mode given,
# and name the version the program's banner shows;
# an unknown option prints what is wrong and the usage line and ends with status 2, and so do a
# walk to play that cannot be read and a recording that cannot be written. Then the settings
# file, in a folder of the test's own.
set -euo pipefail
velmora=$1
data=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-command-line.XXXXXX")
xvfb=""
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$(dirname "$(readlink -f "$0")")/xvfb.sh"
dataCopy "$work/run"
cd "$work/run"

# What --play and --record are given: a bad line, events out of order, a file to keep.
printf '0 key tap f\n1 key smash f\n' >"$work/bad.txt"
printf '# velmora 1.0 recording, mode 2 (320x200)\n5 key tap f\n3 key tap s\n' >"$work/order.txt"
# A recording made in a world of another level, and one made in the built-in room.
printf '# velmora 1.0 recording, mode 2 (320x200), level other.lvl 0123456789abcdef\n3 key tap f\n' >"$work/other.txt"
printf '# velmora 1.0 recording, mode 2 (320x200)\n3 key tap f\n' >"$work/room.txt"
printf 'kept\n' >"$work/kept.txt"
mkdir "$work/folder"
: >"$work/empty.txt"
printf '# a walk\n\n# to come\n' >"$work/comments.txt"
printf '# velmora 1.0 recording, mode 99 (320x200)\n5 key tap f\n' >"$work/mode99.txt"
printf '5 key tap f\n' >"$work/script.txt"

# args | status | text on stdout or stderr
cases=(
    "--play $work/none.txt|2|^velmora: $work/none.txt: No such file or directory$"
    "--play $work/bad.txt 2|2|^velmora: $work/bad.txt line 2: 'smash' is not down, up or tap$"
    "--play $work/order.txt|2|^velmora: $work/order.txt line 3: frame 3 comes after frame 5: a recording lists its events in frame order$"
    "--record $work/no-folder/walk.txt 2|2|^velmora: $work/no-folder/walk.txt: cannot be written: No such file or directory$"
    "--record $work/kept.txt 2|2|^velmora: $work/kept.txt: File exists \(--force overwrites it\)$"
    "--record $work/folder --force 2|2|^velmora: $work/folder: is a directory, not a regular file; it is left as it is$"
    "--record /dev/full --force 2|2|^velmora: /dev/full: is a device, not a regular file; it is left as it is$"
    "--record $work/folder 2|2|^velmora: $work/folder: is a directory, not a regular file; it is left as it is$"
    "--record $work/new.txt --play $work/bad.txt|2|^velmora: --record and --play cannot go together$"
    "--force 2|2|^velmora: --force goes with --record or --play$"
    "--watch 2|2|^velmora: --watch goes with --level$"
    "--play $work/other.txt|2|^velmora: $work/other.txt was recorded in level other.lvl \(digest 0123456789abcdef\), not in the built-in room; --force plays it anyway$"
    "--level room.lvl --play $work/other.txt|2|^velmora: $work/other.txt was recorded in level other.lvl \(digest 0123456789abcdef\), not in level room.lvl \(digest [0-9a-f]{16}\); --force plays it anyway$"
    "--level room.lvl --play $work/room.txt|2|^velmora: $work/room.txt was recorded in the built-in room, not in level room.lvl \(digest [0-9a-f]{16}\); --force plays it anyway$"
    "--help 2|0|^usage: velmora .*\[mode\]$"
    "-h|0|^  --mouse-sensitivity N "
    "--version 2|0|^velmora [0-9]"
    "--bogus 2|2|^velmora: unknown option --bogus$"
    "2 --fullscreen=|2|^usage: velmora "
    # What would sit at the menu or fail inside the program, refused before any window.
    "--play $work/empty.txt|2|^velmora: $work/empty.txt: no events to play$"
    "--play /dev/null|2|^velmora: /dev/null: no events to play$"
    "--play $work/comments.txt|2|^velmora: $work/comments.txt: no events to play$"
    "--play $work/mode99.txt|2|^velmora: $work/mode99.txt line 1: mode 99 is not one of 0 to 6$"
    "--play $work/script.txt|2|^velmora: $work/script.txt: not a recording: its first line names no mode"
    "99|2|^velmora: mode 99 is not one of 0 to 6$"
    "7|2|^usage: velmora "
    # Without a display the window says so and ends (status 1); a mode argument that is not a
    # plain number is named with the mode it runs.
    "--stats 2|1|^velmora: no window: there is no display to show it on|DISPLAY WAYLAND_DISPLAY"
    "foo|1|^velmora: the mode argument \"foo\" is not a plain number; it is read as mode 0 \(256x240\)$|DISPLAY WAYLAND_DISPLAY"
)
failed=0
for c in "${cases[@]}"; do
    IFS='|' read -r args want pattern unset <<<"$c"
    without=()
    for variable in $unset; do without+=(-u "$variable"); done
    status=0
    # A run that started the program would open its window and wait for keys: the timeout tells.
    timeout 60 env "${without[@]}" "$velmora" $args >"$work/out.txt" 2>"$work/err.txt" </dev/null || status=$?
    if [ "$status" -ne "$want" ]; then
        echo "velmora $args: status $status, not $want"; cat "$work/out.txt" "$work/err.txt"; failed=1; continue
    fi
    if ! grep -Eq -- "$pattern" "$work/out.txt" "$work/err.txt"; then
        echo "velmora $args: no line matches $pattern"; cat "$work/out.txt" "$work/err.txt"; failed=1
    fi
done
[ "$(cat "$work/kept.txt")" = kept ] || { echo "--record without --force changed an existing file"; failed=1; }
for made in no-folder new.txt; do
    [ ! -e "$work/$made" ] || { echo "a refused run left $made"; failed=1; }
done
[ "$failed" -eq 0 ] || exit 1

# One version: --version and the help name the one the program's banner shows (the replay
# runner beside the window prints the banner without a window).
banner=$("$(dirname "$velmora")/velmora-replay" --frames 1 2 </dev/null 2>/dev/null |
         sed -n 's/^Velmora demo version \([^ ]*\) .*/\1/p')
[ -n "$banner" ] || { echo "the program's banner names no version"; exit 1; }
[ "$("$velmora" --version)" = "velmora $banner" ] ||
    { echo "--version says '$("$velmora" --version)', the banner $banner"; exit 1; }
# Read whole: grep -q ends at its first match, and the rest of a long help would meet a closed pipe.
help=$("$velmora" --help)
grep -q "^velmora $banner: " <<<"$help" || { echo "the help names no version $banner"; exit 1; }
replay=$(dirname "$velmora")/velmora-replay
[ "$("$replay" --version)" = "velmora-replay $banner" ] ||
    { echo "velmora-replay --version says '$("$replay" --version)', the banner $banner"; exit 1; }
"$replay" --help | grep -q "^velmora-replay $banner: " || { echo "the replay help names no version $banner"; exit 1; }

# The settings file: read at start, a bad line named by file and line and left out, the command
# line over it, written only when asked.
fail() { echo "$*"; cat "$work/out.txt" "$work/err.txt"; exit 1; }
conf=$XDG_CONFIG_HOME/velmora/velmora.conf
"$velmora" --print-config >"$work/out.txt" 2>"$work/err.txt" || fail "--print-config failed"
grep -qx 'scale = sharp' "$work/out.txt" || fail "no default scale printed"
[ ! -e "$XDG_CONFIG_HOME/velmora" ] || fail "--print-config wrote $XDG_CONFIG_HOME/velmora"

mkdir -p "$(dirname "$conf")"
printf 'scale = integer\nthis is wrong\nwindow = 1000x700\n' >"$conf"
"$velmora" --print-config >"$work/out.txt" 2>"$work/err.txt" || fail "--print-config with a bad line failed"
grep -qx 'scale = integer' "$work/out.txt" || fail "the file's scale is not in force"
grep -qx 'window = 1000x700' "$work/out.txt" || fail "the line after the bad one is not in force"
grep -qx "velmora: $conf:2: not a key = value line" "$work/err.txt" || fail "the bad line is not named"
"$velmora" --scale nearest --print-config >"$work/out.txt" 2>"$work/err.txt" || fail "--print-config failed"
grep -qx 'scale = nearest' "$work/out.txt" || fail "the command line does not win over the file"

"$velmora" --window 800x600 --save-config >"$work/out.txt" 2>"$work/err.txt" || fail "--save-config failed"
grep -qx "velmora: settings saved to $conf" "$work/out.txt" || fail "no line names the saved file"
grep -qx 'window = 800x600' "$conf" || fail "the command line's window is not saved"
grep -qx 'scale = integer' "$conf" || fail "the file's own scale is not saved"

# Without XDG_CONFIG_HOME the file is under HOME's .config.
mkdir -p "$work/home"
env -u XDG_CONFIG_HOME HOME="$work/home" "$velmora" --vsync on --save-config >"$work/out.txt" 2>"$work/err.txt" ||
    fail "--save-config under HOME failed"
grep -qx 'vsync = on' "$work/home/.config/velmora/velmora.conf" || fail "nothing saved under HOME/.config"
