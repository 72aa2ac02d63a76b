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
# The settings are the defaults: a user's own configuration file is never read, nor written.
export XDG_CONFIG_HOME=$work/config
# Screenshots go to the test's own pictures folder, never to the user's.
export XDG_PICTURES_DIR=$work/pictures
# No OpenGL driver under Xvfb: the software renderer shows the same picture.
export SDL_RENDER_DRIVER=software
