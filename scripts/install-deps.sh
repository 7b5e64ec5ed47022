#!/usr/bin/env bash
# Installs what the build and the tests need and is missing (Debian 12, root).
# With --bench (scripts/bench.sh passes it), also what the benchmark alone
# needs; scripts/test.sh and scripts/demo.sh do without it.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev
    libgtest-dev libcli11-dev
    mingw-w64 g++-mingw-w64-i686 binutils-mingw-w64-i686
    wine32:i386 wine64 xvfb x11-utils locales fonts-ipafont-gothic imagemagick
    python3-pefile llvm dpkg-dev osslsigncode openssl
    pandoc lintian
)
# The benchmark alone: Google Benchmark, the codecs it compares with, GNU
# time and bc for peak memory, and PNG images for its corpus.
bench_packages=(
    libbenchmark-dev pkgconf zlib1g-dev liblz4-dev libzstd-dev time bc oxygen-icon-theme
)

case ${1:-} in
"") ;;
--bench) packages+=("${bench_packages[@]}") ;;
*)
    echo "usage: scripts/install-deps.sh [--bench]" >&2
    exit 2
    ;;
esac

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

sudo=()
if ((EUID != 0)); then
    sudo=(sudo)
fi

need=()
for p in "${packages[@]}"; do
    have "$p" || need+=("$p")
done
if ((${#need[@]})); then
    echo "install-deps: installing ${need[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${sudo[@]}" dpkg --add-architecture i386
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${need[@]}" >/dev/null
fi

# Wine takes the ANSI code page from the locale: the end-to-end tests run in
# ja_JP.UTF-8 (932), en_US.UTF-8 (1252) and zh_CN.UTF-8 (936).
locales=(ja_JP.UTF-8 en_US.UTF-8 zh_CN.UTF-8)
missing=()
for l in "${locales[@]}"; do
    # locale -a spells them ja_JP.utf8 and so on.
    locale -a 2>/dev/null | grep -qix "${l%%.*}\.utf-\?8" || missing+=("$l")
done
if ((${#missing[@]})); then
    echo "install-deps: generating the locales ${missing[*]}"
    for l in "${missing[@]}"; do
        "${sudo[@]}" sed -i "s/^# *${l} UTF-8/${l} UTF-8/" /etc/locale.gen
        grep -qx "${l} UTF-8" /etc/locale.gen || echo "${l} UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    done
    "${sudo[@]}" locale-gen >/dev/null
fi
