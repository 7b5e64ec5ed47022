#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz preset for MINUTES minutes each,
# two at a time, starting from the committed seeds (tests/fuzz/corpus/NAME)
# and what earlier runs kept (build/fuzz/corpus/NAME, where new entries go).
# Prints one line per target: its executions, libFuzzer's final coverage
# (cov: and ft:), and its findings (0, or the files that reproduce them, kept
# in build/fuzz/findings/STAMP/NAME/). Exits 1 when anything was found.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: scripts/fuzz.sh MINUTES

Builds the fuzz preset (cmake --preset fuzz && cmake --build --preset fuzz),
then runs every libFuzzer target for MINUTES minutes (a positive number,
fractions allowed), two targets at a time. New corpus entries are kept in
build/fuzz/corpus/NAME; crash, leak, timeout and out-of-memory inputs in
build/fuzz/findings/STAMP/NAME/, with each run's log in build/fuzz/logs/.

One line per target:
  NAME  executions N  cov C  ft F  findings 0|FILE...

Exit code: 0 when nothing was found, 1 when a target found something or
failed to run, 2 for a usage error. JOBS sets the build's parallel jobs
(default 2).
EOF
}

if [[ $# -eq 1 && ($1 == --help || $1 == -h) ]]; then
    usage
    exit 0
fi
if [[ $# -ne 1 || ! $1 =~ ^[0-9]*\.?[0-9]+$ ]] || ! awk -v m="$1" 'BEGIN { exit !(m > 0) }'; then
    usage >&2
    exit 2
fi
seconds=$(awk -v m="$1" 'BEGIN { s = int(m * 60 + 0.5); print (s < 1 ? 1 : s) }')

cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL=${JOBS:-2}
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null

targets=()
for source in tests/fuzz/*_fuzzer.cpp; do
    name=$(basename "$source" _fuzzer.cpp)
    if [[ ! -x build/fuzz/tests/fuzz/${name}_fuzzer ]]; then
        echo "fuzz: ${name}_fuzzer was not built" >&2
        exit 1
    fi
    targets+=("$name")
done

stamp=$(date +%Y%m%d-%H%M%S)
logs=build/fuzz/logs/$stamp
mkdir -p "$logs"
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, two at a time; logs in $logs"

# Runs one target to its time limit; its log and exit code stay in $logs.
run() {
    local name=$1
    local corpus=build/fuzz/corpus/$name
    local found=build/fuzz/findings/$stamp/$name
    mkdir -p "$corpus" "$found"
    local options=(-max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1
                   -artifact_prefix="$found/")
    if [[ -f tests/fuzz/dict/$name.dict ]]; then
        options+=(-dict="tests/fuzz/dict/$name.dict")
    fi
    local code=0
    build/fuzz/tests/fuzz/"${name}"_fuzzer "${options[@]}" "$corpus" "tests/fuzz/corpus/$name" \
        >"$logs/$name.log" 2>&1 || code=$?
    echo "$code" >"$logs/$name.code"
}

# Two at a time: start a target whenever fewer than two are running.
for name in "${targets[@]}"; do
    while (($(jobs -rp | wc -l) >= 2)); do
        wait -n || true
    done
    run "$name" &
done
wait || true

status=0
for name in "${targets[@]}"; do
    log=$logs/$name.log
    code=$(cat "$logs/$name.code" 2>/dev/null || echo 1)
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    last=$(grep -E '^#[0-9]+.* cov: ' "$log" | tail -n 1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    found=$(find "build/fuzz/findings/$stamp/$name" -type f | sort | tr '\n' ' ')
    if [[ -n $found ]]; then
        findings=$found
        status=1
    elif [[ $code != 0 ]]; then
        findings="exit code $code (see $log)"
        status=1
    else
        findings=0
    fi
    printf '%-18s executions %-10s cov %-6s ft %-7s findings %s\n' "$name" "${executions:-?}" \
        "${cov:-?}" "${ft:-?}" "$findings"
done
exit $status
