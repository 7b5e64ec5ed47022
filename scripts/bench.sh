#!/usr/bin/env bash
# Builds the benchmark corpus (scripts/bench-corpus.sh, kept in
# build/bench/corpus once made), runs fa2_bench on it and prints its table of
# medians, then the peak memory of fa2 create and fa2 extract on the corpus.
# Not part of scripts/test.sh. REPETITIONS sets the repetitions of each
# benchmark (default 5); further arguments go to fa2_bench (for example
# --benchmark_filter=decode).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench
export CMAKE_BUILD_PARALLEL_LEVEL=${JOBS:-2}
cmake --preset native >/dev/null
cmake --build --preset native --target fa2_bench fa2 >/dev/null

work=build/bench
corpus=$work/corpus
if [[ ! -f $corpus/.done ]]; then
    echo "bench: making the corpus in $corpus"
    rm -rf "$corpus"
    scripts/bench-corpus.sh "$corpus"
    touch "$corpus/.done"
fi

echo "bench: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
build/native/bench/fa2_bench "$corpus" --benchmark_repetitions="${REPETITIONS:-5}" \
    --benchmark_report_aggregates_only=true "$@"

# Peak resident memory of a child, from GNU time.
peak() {
    local what=$1 kib
    shift
    kib=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n1)
    printf '| %-34s | %8.1f MiB |\n' "$what" "$(bc -l <<<"$kib / 1024")"
}
fa2=build/native/tools/fa2/fa2
size=$(du -cb "$corpus"/*.BIN | tail -n1 | cut -f1)
rm -rf "$work/out" && mkdir -p "$work/out"
echo
printf '| %-34s | %12s |\n' "peak memory (corpus $((size >> 20)) MiB)" "max RSS"
printf '|%s|%s|\n' "$(printf -- '-%.0s' {1..36})" "$(printf -- '-%.0s' {1..14})"
peak "fa2 create (greedy, 1 thread)" "$fa2" create "$work/corpus.fa2" "$corpus"/*.BIN -j 1
peak "fa2 create (greedy, $(nproc) threads)" "$fa2" create "$work/corpus.fa2" "$corpus"/*.BIN
peak "fa2 extract" "$fa2" extract "$work/corpus.fa2" -C "$work/out"
cmp -s "$work/out/TEXT1.BIN" "$corpus/TEXT1.BIN" || { echo "bench: extracted bytes differ" >&2; exit 1; }

# Peak memory of every command on an update of two 300 MiB members, one
# random (stored plain) and one text (compressed): the figures that
# docs/performance.md keeps. Needs the stub of the win32 preset
# (scripts/test.sh builds it).
stub=build/win32/updater/UPDATE-STUB.EXE
if [[ ! -f $stub ]]; then
    echo "bench: no $stub (run scripts/test.sh first); large-update figures skipped" >&2
    exit 0
fi
large=$work/large
if [[ ! -f $large/.done ]]; then
    rm -rf "$large" && mkdir -p "$large/update"
    head -c 300M /dev/urandom >"$large/update/RANDOM.BIN"
    # seq stops on a broken pipe once head has its bytes.
    { seq -f 'line %g of a long text, as a script or a table of a game would have' 1 99999999 ||
        true; } | head -c 300M >"$large/update/TEXT.TXT"
    printf '[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GAME\r\nGameDir=GAME\r\n[UPDATE]\r\nRequiredDiskSpace=700000000\r\nUpdateFile00=RANDOM.BIN\r\nUpdateFile01=TEXT.TXT\r\n' \
        >"$large/update/UPDATE.INI"
    touch "$large/.done"
fi
rm -rf "$large/out" "$large"/*.EXE "$large/update.fa2"
echo
printf '| %-34s | %12s |\n' "peak memory (2 x 300 MiB members)" "max RSS"
printf '|%s|%s|\n' "$(printf -- '-%.0s' {1..36})" "$(printf -- '-%.0s' {1..14})"
peak "fa2 build" "$fa2" build "$large/UPDATE.EXE" "$large/update" --stub "$stub"
peak "fa2 create" "$fa2" create "$large/update.fa2" "$large/update"/*
peak "fa2 build (from the package)" "$fa2" build "$large/REBUILT.EXE" "$large/update.fa2" --stub "$stub"
if command -v osslsigncode >/dev/null && command -v openssl >/dev/null; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=bench \
        -keyout "$large/key.pem" -out "$large/cert.pem" >/dev/null 2>&1
    peak "fa2 build --sign-command" "$fa2" build "$large/SIGNED.EXE" "$large/update" --stub "$stub" \
        --sign-command "osslsigncode sign -certs '$large/cert.pem' -key '$large/key.pem' -in {in} -out {out} >/dev/null"
fi
peak "fa2 list (UPDATE.EXE)" "$fa2" list "$large/UPDATE.EXE"
peak "fa2 test (UPDATE.EXE)" "$fa2" test "$large/UPDATE.EXE"
peak "fa2 extract (UPDATE.EXE)" "$fa2" extract "$large/UPDATE.EXE" -C "$large/out"
peak "fa2 lint (folder)" "$fa2" lint "$large/update"
peak "fa2 lint (UPDATE.EXE)" "$fa2" lint "$large/UPDATE.EXE"
peak "fa2 plan (folder)" "$fa2" plan "$large/update" --mode 1
peak "fa2 plan (UPDATE.EXE)" "$fa2" plan "$large/UPDATE.EXE" --mode 1
cmp -s "$large/out/TEXT.TXT" "$large/update/TEXT.TXT" || { echo "bench: extracted bytes differ" >&2; exit 1; }
