#!/usr/bin/env bash
# Makes the packages that ship fa2: build/packages/fa2_VERSION_ARCH.deb (fa2
# and the stub it builds UPDATE.EXE from) and build/packages/fa2-VERSION-
# i686-windows.zip (fa2.exe, the stub, the README). Then installs the .deb
# into a scratch root and builds the demo's UPDATE.EXE with it, away from
# any build tree, and has lintian check the .deb: an error or a warning fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export CMAKE_BUILD_PARALLEL_LEVEL=${JOBS:-2}
for preset in win32 native; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done
# Only the packages made now: an older version's would be taken for them.
rm -f build/packages/fa2_*.deb build/packages/fa2-*-windows.zip
(cd build/win32 && cpack -G ZIP)
(cd build/native && cpack -G DEB)

deb=$(ls build/packages/fa2_*.deb | tail -n1)
zip=$(ls build/packages/fa2-*-windows.zip | tail -n1)
echo "package: $deb"
dpkg-deb --contents "$deb" | awk '{print "  " $NF}'
echo "package: $zip"
unzip -l "$zip" | awk 'NR > 3 && $4 != "" {print "  " $4}'

# The installed tool finds its stub in ../share/fa2 and needs nothing else.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
unzip -q "$zip" -d "$root/zip"

# What ships carries no symbols and no debug sections: not fa2, and not the
# stub, whose sections every UPDATE.EXE built from it would carry.
for file in "$root/usr/bin/fa2" "$root/usr/share/fa2/UPDATE-STUB.EXE" "$root"/zip/*/*.exe \
    "$root"/zip/*/*.EXE; do
    if objdump -h "$file" | grep -q ' \.debug' || ! objdump -t "$file" | grep -qx 'no symbols'; then
        echo "package: ${file#"$root"/} carries symbols or debug sections" >&2
        exit 1
    fi
    echo "package: $(stat -c %s "$file") bytes, stripped: ${file#"$root"/}"
done
"$root/usr/bin/fa2" build "$root/UPDATE.EXE" demo/update --store '*.PAK'
"$root/usr/bin/fa2" test "$root/UPDATE.EXE"
echo "package: the installed fa2 built and tested $root/UPDATE.EXE"

# lintian holds the .deb to Debian's policy: an error or a warning fails, so
# that a package that loses its manual page (a warning) fails too. What it
# reports and is meant so is overridden in cmake/debian/lintian-overrides,
# each with its reason.
echo "package: lintian $deb"
lintian --fail-on error,warning "$deb"
echo "package: lintian found no error and no warning in $deb"
