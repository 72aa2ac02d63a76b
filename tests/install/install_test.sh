#!/usr/bin/env bash
# The installed tree, as a player and a desktop meet it:
# 1. cmake --install with DESTDIR into a scratch folder (so the tree is away from its prefix);
# 2. from a folder without data files, the installed velmora-replay draws the reviewed start view
#    of the 320x200 mode, from the installed data folder it finds beside itself, and so does a
#    copy of the tree under another prefix; without the data files its message names the folders
#    it looked in and --data;
# 3. the installed velmora, started under Xvfb from the Exec line of its desktop entry with no
#    terminal in an empty folder, shows the report and the mode menu, takes a mode, shows the walk,
#    and ends with status 0 on Escape;
# 4. desktop-file-validate and appstreamcli validate the installed entry and metadata;
# 5. man renders every installed page without a warning, and every option --help names is in its
#    program's page.
#
#     install_test.sh BUILD_DIR PICTURE_COMPARE TEXT_SCREEN START_VIEW
set -euo pipefail
build=$1
compare=$2
textScreen=$3   # the replay's text screen of the report and menu (tests/goldens/text-screen)
startView=$4    # the replay's start view of the 320x200 mode (tests/goldens/start-320x200)

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-install.XXXXXX")
tests=$(dirname "$(readlink -f "$0")")/../host
source "$tests/window_run.sh"

# ---- 1. the tree ----
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.txt" 2>&1 || fail "cmake --install failed"
bin=$root/usr/bin
share=$root/usr/share
for program in velmora velmora-replay velmora-assets; do
    [ -x "$bin/$program" ] || fail "no $program in bin/"
done
[ -f "$share/velmora/resource.dat" ] || fail "no data files in share/velmora"
for size in 16 22 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${size}x${size}/apps/velmora.png
    [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size}x${size} icon"
done

# ---- 2. the replay runner from elsewhere ----
elsewhere=$work/elsewhere
mkdir "$elsewhere"
(cd "$elsewhere" && "$bin/velmora-replay" --frames 1 --png shots 2 >"$work/replay.txt" 2>&1) ||
    fail "the installed velmora-replay failed"
logs=$work/replay.txt
"$compare" --rows 200 "$elsewhere/shots/frame-00000.png" "$startView" || fail "not the start view"
[ "$(ls "$elsewhere")" = shots ] || fail "the run left files beside its pictures: $(ls "$elsewhere")"
# A level that comes with the data files, named from elsewhere: its world, not the built-in room.
(cd "$elsewhere" && "$bin/velmora-replay" --level maze.lvl --frames 1 --png maze 2 >"$work/maze.txt" 2>&1) ||
    fail "the installed maze.lvl was not found: $(cat "$work/maze.txt")"
if "$compare" --rows 200 "$elsewhere/maze/frame-00000.png" "$startView" >/dev/null 2>&1; then
    fail "--level maze.lvl showed the built-in room"
fi
rm -r "$elsewhere/maze"
# A folder named that holds no data files is refused, and its name is in the message.
status=0
(cd "$elsewhere" && "$bin/velmora-replay" --data . 2 >"$work/nodata.txt" 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "--data of an empty folder ended with status $status"
grep -Fq -- "--data .: no data files" "$work/nodata.txt" || fail "the message does not name --data's folder"

# The tree moved to another prefix still finds its data; without them, the message names the
# folders looked in and --data.
moved=$work/moved
cp -a "$root/usr" "$moved"
(cd "$elsewhere" && "$moved/bin/velmora-replay" --frames 1 --png moved 2 >"$work/moved.txt" 2>&1) ||
    fail "the moved velmora-replay failed: $(cat "$work/moved.txt")"
"$compare" --rows 200 "$elsewhere/moved/frame-00000.png" "$startView" || fail "the moved tree's start view differs"
rm -r "$elsewhere/moved" "$moved/share/velmora/resource.dat"
status=0
(cd "$elsewhere" && "$moved/bin/velmora-replay" 2 >"$work/missing.txt" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "without data files the run ended with status $status"
grep -Fq "no data files (resource.dat) in $elsewhere and $moved/share/velmora;" "$work/missing.txt" &&
    grep -Fq -- "--data DIR" "$work/missing.txt" || fail "the message does not name the folders: $(cat "$work/missing.txt")"

# ---- 3. the window, as the desktop starts it ----
exec_line=$(sed -n 's/^Exec=//p' "$share/applications/velmora.desktop")
[ "$exec_line" = velmora ] || fail "the desktop entry runs \"$exec_line\""
grep -qx 'Terminal=false' "$share/applications/velmora.desktop" || fail "the entry asks for a terminal"
source "$tests/xvfb.sh"
logs="$work/window-out.txt $work/window-err.txt"
(cd "$elsewhere" && PATH=$bin:$PATH exec $exec_line </dev/null >"$work/window-out.txt" 2>"$work/window-err.txt") &
pid=$!
window=$(timeout 60 xdotool search --sync --name '^Velmora$' | head -n 1) || fail "no window appeared"
# The first 16 text rows: report and menu; the prompt's row holds the blinking cursor. The
# pictures' folder is not there before: the first F12 makes it.
shots=$XDG_PICTURES_DIR/velmora
waitForScreen "$window" "$shots" 256 "$textScreen" ||
    fail "the window never showed the report and the mode menu"
xdotool windowfocus --sync "$window" type 3
walk=0
for _ in $(seq 600); do
    if import -silent -window "$window" "png:$work/walk.png" 2>/dev/null &&
        "$compare" --window "$work/walk.png" "$startView" >/dev/null 2>&1; then
        walk=1
        break
    fi
    sleep 0.1
done
[ "$walk" -eq 1 ] || fail "the window never showed the 320x200 start view"
xdotool windowfocus --sync "$window" key Escape
waitForExit
[ "$status" -eq 0 ] || fail "exit status $status"
if compgen -G "$share/velmora/velmora-*.png" >/dev/null; then fail "a screenshot went into the data folder"; fi
logs=""

# ---- 4. the desktop's checks ----
desktop-file-validate "$share/applications/velmora.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/org.velmora.velmora.metainfo.xml" || fail "appstreamcli validate"

# ---- 5. the manual ----
for page in man6/velmora.6 man1/velmora-replay.1 man1/velmora-assets.1; do
    file=$share/man/$page.gz
    program=$(basename "$page" | sed 's/\.[0-9]$//')
    [ -f "$file" ] || fail "no manual page $page"
    LC_ALL=C MANWIDTH=80 man --warnings -l "$file" 2>"$work/man-warnings.txt" | col -b >"$work/$program.txt" ||
        fail "man cannot render $page"
    [ ! -s "$work/man-warnings.txt" ] || fail "man warns about $page: $(cat "$work/man-warnings.txt")"
    grep -q "^NAME" "$work/$program.txt" || fail "$page has no NAME section"
    # Every option of the help, in the page; the page's lines are joined for the ones man breaks.
    options=$(env -u HOME -u XDG_CONFIG_HOME "$bin/$program" --help | grep -Eo -- '(^|[ [])--?[a-z][a-z-]*' |
              sed -E 's/^[ []//' | sort -u)
    [ -n "$options" ] || fail "$program --help names no option"
    for option in $options; do
        grep -Eq -- "(^|[^a-z-])$option([^a-z-]|$)" "$work/$program.txt" || fail "$program's page lacks $option"
    done
done

passed=1
