#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: the
# native and sanitizer builds' ctest, the fuzz targets for a fixed number of
# inputs each, and UPDATE.EXE under Wine. Ends with one line
# "test: N passed, N failed, N skipped"; a skipped test is listed above it
# with where its reason is, and a preset whose tests did not run (its build
# failed, or ctest found none) is a failure.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
scripts/install-deps.sh || exit 1

jobs=${JOBS:-2}
passed=0
failed=0
problems=()
logs=build/test-logs
mkdir -p "$logs"

fail() {
    failed=$((failed + 1))
    problems+=("$1")
}

skipped=0
skips=()
skip() {
    skipped=$((skipped + 1))
    skips+=("$1")
}

# Runs a build step; a failure counts as one failed test.
run_step() {
    local name=$1
    shift
    echo "== $name"
    if ! "$@"; then
        fail "$name"
        return 1
    fi
}

# The reason a GoogleTest test gave for skipping, from ctest's log of the
# build folder dir: the line after "...: Skipped" in that test's output.
skip_reason() {
    local dir=$1 test=$2 log=$1/Testing/Temporary/LastTest.log reason
    reason=$(awk -v test="$test" '
        $0 ~ /^[0-9]+\/[0-9]+ Testing: / { inside = (substr($0, index($0, ": ") + 2) == test) }
        inside && after && NF { print; exit }
        inside && /: Skipped$/ { after = 1 }' "$log" 2>/dev/null)
    echo "${reason:-no reason given (see $log)}"
}

# Adds the counts of a ctest run from its closing line; the tests it lists
# as skipped (GTEST_SKIP, with the reason in their output) are counted as
# skipped, not passed. A run that found no tests is a failure: every preset
# run here has tests.
count_ctest() {
    local name=$1 log=$2 dir=$3 line
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
    if [[ -z $line ]]; then
        if grep -q 'No tests were found' "$log"; then
            fail "$name: no tests were found"
        else
            fail "$name (no ctest summary)"
        fi
        return
    fi
    local f t s test
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    if ((t == 0)); then
        fail "$name: no tests were found"
        return
    fi
    s=0
    while IFS= read -r test; do
        s=$((s + 1))
        skip "$name: $test: $(skip_reason "$dir" "$test")"
    done < <(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \((Skipped|Disabled)\)$/\1/p' "$log")
    passed=$((passed + t - f - s))
    failed=$((failed + f))
    if ((f)); then
        problems+=("$name: $f of $t tests failed")
    fi
}

run_ctest() {
    local preset=$1
    echo "== ctest $preset"
    ctest --test-dir "build/$preset" -j "$jobs" --output-on-failure 2>&1 | tee "$logs/$preset.log"
    count_ctest "ctest $preset" "$logs/$preset.log" "build/$preset"
}

# Every preset is configured and built with exactly the README's commands;
# the build tool takes its parallelism from the environment.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
build_preset() {
    local preset=$1
    run_step "configure $preset" cmake --preset "$preset" &&
        run_step "build $preset" cmake --build --preset "$preset"
}

# Builds a preset and runs its ctest; when the build fails, its tests did
# not run, which is a failure of its own (and the status is 1).
test_preset() {
    local preset=$1
    if build_preset "$preset"; then
        run_ctest "$preset"
    else
        fail "ctest $preset: not run (the build failed)"
        return 1
    fi
}

native_ok=0
test_preset native && native_ok=1
test_preset native-asan

# The Windows builds embed the demo package, which each makes with a host
# build of fa2 of its own. The Wine tests run the 32-bit build where the host
# runs 32-bit code, else the 64-bit build of the same sources (a kernel
# without IA-32 emulation); both are always built.
# shellcheck source=scripts/lib/wine-arch.sh
source scripts/lib/wine-arch.sh
win32_ok=0 win64_ok=0
build_preset win32 && win32_ok=1
build_preset win64 && win64_ok=1
if [[ $wine_arch == win32 ]]; then
    windows_ok=$win32_ok
else
    windows_ok=$win64_ok
fi

# The .deb and the zip from the native and win32 builds above, the installed
# fa2 run away from the build tree, and lintian on the .deb: one test.
if ((native_ok && win32_ok)); then
    echo "== package"
    if scripts/package.sh 2>&1 | tee "$logs/package.log"; then
        passed=$((passed + 1))
    else
        fail "package (see $logs/package.log)"
    fi
else
    fail "package: not run (the native or the win32 build failed)"
fi

test_preset fuzz

if ((windows_ok)); then
    echo "== Wine end-to-end tests ($wine_arch)"
    tests/e2e/run.sh 2>&1 | tee "$logs/e2e.log"
    line=$(grep -E '^e2e: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped$' "$logs/e2e.log" | tail -n1)
    if [[ -z $line ]]; then
        fail "e2e (no summary)"
    else
        read -r p f s <<<"$(sed -E 's/^e2e: ([0-9]+) passed, ([0-9]+) failed, ([0-9]+) skipped$/\1 \2 \3/' <<<"$line")"
        passed=$((passed + p))
        failed=$((failed + f))
        if ((f)); then
            problems+=("e2e: $f scenarios failed")
        fi
        while IFS= read -r line; do
            skip "e2e: ${line#skip }"
        done < <(grep -E '^skip ' "$logs/e2e.log")
        if ((s != $(grep -cE '^skip ' "$logs/e2e.log"))); then
            fail "e2e: $s skipped, but not every skip names its scenario"
        fi
    fi
else
    fail "e2e: not run (the $wine_arch build, which Wine runs here, failed)"
fi

echo
for s in "${skips[@]}"; do
    echo "SKIPPED: $s"
done
for p in "${problems[@]}"; do
    echo "FAILED: $p"
done
echo "test: $passed passed, $failed failed, $skipped skipped"
((failed == 0))
