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
