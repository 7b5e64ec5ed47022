#!/usr/bin/env bash
# Runs one libFuzzer target as a test (ctest calls it, tests/fuzz/CMakeLists.txt):
# RUNS inputs from random seed 1, starting from the checked-in seeds alone.
# What the run adds to its corpus goes to a temporary folder made for this
# run and removed after it, so the same code tries the same inputs on every
# run, whatever the machine's speed or the runs before. libFuzzer's rereading
# of its corpus folder once a second (-reload) is off, and so is address
# randomisation where the host allows it (setarch -R): compared values that
# are addresses feed its mutations too. A failing input is copied to
# FINDINGS (when given), which no later run reads.
#
# Usage: run_fuzz_test.sh FUZZER RUNS SEEDS [DICT|-] [FINDINGS]
set -uo pipefail

if (($# < 3 || $# > 5)) || [[ ! $2 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: run_fuzz_test.sh FUZZER RUNS SEEDS [DICT|-] [FINDINGS]" >&2
    exit 2
fi
fuzzer=$1 runs=$2 seeds=$3 dict=${4:--} findings=${5:-}
if [[ ! -d $seeds ]] || [[ -z $(ls -A "$seeds") ]]; then
    echo "fuzz test: no seeds in $seeds" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/fa2-fuzz-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/artifacts"

options=(-seed=1 -runs="$runs" -reload=0 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="$work/artifacts/")
if [[ $dict != - ]]; then
    options+=(-dict="$dict")
fi
fixed=(setarch -R)
if ! setarch -R true 2>/dev/null; then
    echo "fuzz test: setarch -R does not work here: addresses stay randomised"
    fixed=()
fi
echo "fuzz test: $(basename "$fuzzer"), $runs inputs from seed 1, seeds $seeds," \
    "new corpus entries in $work/corpus (removed afterwards)"
"${fixed[@]}" "$fuzzer" "${options[@]}" "$work/corpus" "$seeds"
status=$?

if ((status != 0)); then
    echo "fuzz test: $(basename "$fuzzer") failed with exit code $status"
    if [[ -n $findings ]] && [[ -n $(ls -A "$work/artifacts") ]]; then
        mkdir -p "$findings" && cp "$work"/artifacts/* "$findings/"
        echo "fuzz test: the failing input is kept in $findings"
    fi
fi
exit $status
