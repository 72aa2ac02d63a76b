#!/usr/bin/env bash
# The Debian package, made once: lintian finds no error and no warning in it (its overrides say
# why), and dpkg-deb -c lists exactly the tree cmake --install puts under /usr.
#
#     package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The package in a folder of the test's own, not the build's (make deb's).
(cd "$build" && cpack -B "$work/package" >"$work/cpack.txt" 2>&1) || { cat "$work/cpack.txt"; exit 1; }
deb=$(compgen -G "$work/package/*.deb" | head -n 1) || { echo "cpack made no .deb"; cat "$work/cpack.txt"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2' || { echo "the dependencies lack SDL2: $(dpkg-deb -f "$deb" Depends)"; exit 1; }

lintian --fail-on error,warning --no-tag-display-limit "$deb" 2>"$work/lintian-err.txt" ||
    { echo "lintian: the package is not clean"; cat "$work/lintian-err.txt"; exit 1; }

DESTDIR=$work/root cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/root" && find . -mindepth 1 | sed 's|^\./||' | sort) >"$work/installed.txt"
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed -e 's|^\./||' -e 's|/$||' | sed '/^$/d' | sort >"$work/packed.txt"
diff -u "$work/installed.txt" "$work/packed.txt" || { echo "the package's files differ from the installed tree"; exit 1; }
