#!/usr/bin/env bash
# The README's table of the window's options ("The window and its options") names every option
# velmora --help prints, and no other.
#
#     readme_options_test.sh VELMORA README
set -euo pipefail
velmora=$1
readme=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The options of the help: the "options:" section's entries.
env -u HOME -u XDG_CONFIG_HOME "$velmora" --help |
    awk '/^options:/ { on = 1; next } /^[^ ]/ { on = 0 } on' |
    grep -Eo -- '(^|[ ,])--?[a-z][a-z-]*' | sed -E 's/^[ ,]+//' | sort -u >"$work/help.txt"
# The options of the table: its first column, from its header to the first line that is not a row.
awk '/^\| option \| does \|$/ { on = 1; next } on && !/^\|/ { exit } on' "$readme" |
    cut -d'|' -f2 | grep -Eo -- '`--?[a-z][a-z-]*' | tr -d '`' | sort -u >"$work/readme.txt"
[ -s "$work/help.txt" ] || { echo "velmora --help lists no options"; exit 1; }
[ -s "$work/readme.txt" ] || { echo "no option table in $readme"; exit 1; }
diff -u --label "velmora --help" --label "README table" "$work/help.txt" "$work/readme.txt" ||
    { echo "the README's option table and velmora --help differ (- help only, + README only)"; exit 1; }
