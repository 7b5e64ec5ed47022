#!/usr/bin/env bash
# Installs what is missing and runs the demo as a package author and a player
# meet it: fa2 checks the update in demo/update and builds the demo's
# UPDATE.EXE from that folder and the stub, with no compiler (and lists and
# tests it); then the demo game is installed into a fresh Wine prefix and the
# update runs. With DISPLAY set it runs on that display for you to click
# through; otherwise it runs under Xvfb, driven through Start, Confirmation,
# the run and Done, with a screenshot of each page. Then it prints what
# changed in the install folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh

export CMAKE_BUILD_PARALLEL_LEVEL=${JOBS:-2}
cmake --preset native >/dev/null
cmake --build --preset native --target fa2
fa2=build/native/tools/fa2/fa2

# The 32-bit build where the host runs 32-bit code, else the 64-bit build of
# the same sources under wine64.
# shellcheck source=scripts/lib/wine-arch.sh
source scripts/lib/wine-arch.sh
arch=$wine_arch loader=$wine_loader
echo "== Wine runs the $arch build ($loader)"
cmake --preset "$arch" >/dev/null
cmake --build --preset "$arch"
stub=build/$arch/updater/UPDATE-STUB.EXE

program=build/demo/UPDATE.EXE
mkdir -p build/demo
echo "== fa2 lint demo/update --setup demo/game/SETUP.INI"
"$fa2" lint demo/update --setup demo/game/SETUP.INI
echo "== fa2 build $program demo/update --stub $stub --store '*.PAK'"
"$fa2" build "$program" demo/update --stub "$stub" --store '*.PAK'
echo "== fa2 list $program"
"$fa2" list "$program"
echo "== fa2 test $program"
"$fa2" test "$program"

if [[ -n ${DISPLAY:-} ]]; then
    export WINEPREFIX=$root/build/demo/prefix WINEARCH=$arch WINEDEBUG=-all LANG=ja_JP.UTF-8
    folder=$WINEPREFIX/drive_c/Games/Starlight
    rm -rf "$WINEPREFIX"
    "$loader" wineboot -i >/dev/null 2>&1
    mkdir -p "$folder" && cp demo/game/* "$folder/"
    key='HKCU\Software\Hoshizora Soft\STARLIGHT'
    "$loader" reg add "$key" /v InstPath /t REG_SZ /d 'C:\Games\Starlight' /f >/dev/null 2>&1
    "$loader" reg add "$key" /v InstMode /t REG_DWORD /d 1 /f >/dev/null 2>&1
    echo "== the update runs on $DISPLAY"
    set +e
    "$loader" "$program" >/dev/null 2>&1
    echo "== UPDATE.EXE ended with exit code $?"
    set -e
    shots=
else
    echo "== the update runs under Xvfb"
    E2E_FRESH=1 E2E_LOCALES=ja_JP tests/e2e/run.sh 01-demo-update
    folder=$root/build/e2e/prefix-$arch-ja_JP/drive_c/Games/Starlight
    shots=$root/build/e2e/shots/ja_JP/01-demo-update
fi

echo "== what changed in the install folder (C:\\Games\\Starlight)"
for file in "$folder"/*; do
    name=$(basename "$file")
    if [[ ! -f demo/game/$name ]]; then
        echo "  $name: new, $(stat -c %s "$file") bytes"
    elif cmp -s "$file" "demo/game/$name"; then
        echo "  $name: unchanged"
    else
        echo "  $name: replaced, $(stat -c %s "demo/game/$name") -> $(stat -c %s "$file") bytes," \
            "dated $(date -u -r "$file" +%Y-%m-%dT%H:%M:%SZ)"
    fi
done
if [[ -n $shots ]]; then
    echo "== screenshots: $shots"
fi
