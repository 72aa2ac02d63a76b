# Sourced by the window tests: starts an X server of its own on a free display (Xvfb picks it and
# tells it through a pipe), sets DISPLAY and xvfb (its pid), and the environment the program
# needs there. $work must name the test's scratch folder.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# What the system's display libraries keep until the process ends is not ours to report.
export LSAN_OPTIONS="suppressions=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The settings are the defaults: a user's own configuration file is never read, nor written; the
# program, the X server's clients and the window manager have a home and XDG folders of the test's.
export HOME=$work/home
export XDG_CONFIG_HOME=$work/config
# Screenshots go to the test's own pictures folder, never to the user's.
export XDG_PICTURES_DIR=$work/pictures
export XDG_DATA_HOME=$work/home/.local/share
export XDG_STATE_HOME=$work/home/.local/state
export XDG_CACHE_HOME=$work/home/.cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No OpenGL driver under Xvfb: the software renderer shows the same picture.
export SDL_RENDER_DRIVER=software

# Makes FOLDER the program's folder: copies of the data files, never links, so that what the
# program writes there (screenshots, recordings) stays in the test's folder; and only the data
# files, not the pictures or recordings a player has left beside them.
dataCopy() {
    mkdir -p "$1"
    cp "$data"/resource.dat "$data"/clouds.dat "$data"/*.lbm "$data"/*.pbm "$data"/*.256 "$1"/
}
