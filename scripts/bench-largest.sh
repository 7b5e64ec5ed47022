#!/usr/bin/env bash
# The largest update: makes UPDATE.EXE (fa2 build, the stub of the preset that
# Wine runs here) whose members add up to each size given, applies it under
# Wine through the e2e harness's scripted user (tests/e2e/run.sh, the
# package tests/e2e/packages/largest) and prints one line a size: the
# package, the image, the time to start and to apply, and the program's peak
# memory. Not part of scripts/test.sh; docs/performance.md has a run.
#
#   scripts/bench-largest.sh [SIZE...]     default: 256 512 1024
#
# SIZE is a total in MiB, split into four equal members: MOVIE1.PAK and
# MOVIE2.PAK of random bytes (stored plain: fa2 build --store '*.PAK') and
# SCRIPT1.DAT and SCRIPT2.DAT of numbered text lines (compressed, about 1:20).
# A+B+C+D gives the four sizes in MiB in that order instead (0+0+1024+0: one
# compressed member of 1 GiB).
#
# Memory is the UPDATE.EXE process's own (the Wine process whose command
# line names the built program): its /proc/PID/status read every 50 ms while
# the harness runs, and the highest values it showed. VmHWM is the peak resident set
# (which the kernel keeps, so a late reading misses at most the last 50 ms),
# VmPeak the peak of the address space the process reserved; RssAnon and
# RssFile are the highest sampled, apart. The times come from the driver's
# "mark" steps: start is from starting the program to its first page, apply
# from pressing "next" on the confirmation page to the completed page (each
# includes the driver's 0.3 s settle and a screenshot).
#
# Needs 4 x SIZE free on the disk of build/ (the members, the image, the
# installed copies); every large file is deleted after its size's run.
# JOBS (default 1) sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=scripts/lib/wine-arch.sh
source scripts/lib/wine-arch.sh

sizes=("$@")
((${#sizes[@]})) || sizes=(256 512 1024)
for size in "${sizes[@]}"; do
    if [[ ! $size =~ ^[0-9]+$ && ! $size =~ ^[0-9]+\+[0-9]+\+[0-9]+\+[0-9]+$ ]]; then
        echo "bench-largest: $size is not a size in MiB, nor A+B+C+D" >&2
        exit 2
    fi
done

export CMAKE_BUILD_PARALLEL_LEVEL=${JOBS:-1}
cmake --preset native >/dev/null
cmake --build --preset native --target fa2 >/dev/null
cmake --preset "$wine_arch" >/dev/null
cmake --build --preset "$wine_arch" --target update_stub e2e_driver >/dev/null

work=$root/build/bench/largest
e2e=$root/build/e2e
mkdir -p "$work"
echo "bench-largest: Wine runs the $wine_arch build ($wine_loader);" \
    "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"

# The Wine process of the program: its command line names the program, and
# it is no process of fa2 (whose command line names the program as output).
program_pids() {
    local pid
    for pid in $(pgrep -f 'largest\.EXE' || true); do
        [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
        grep -qa 'fa2' "/proc/$pid/cmdline" 2>/dev/null && continue
        grep -qa 'driver.exe' "/proc/$pid/cmdline" 2>/dev/null && continue
        echo "$pid"
    done
}

# Samples the program's memory until stop is touched (the harness has
# ended); writes "VmHWM VmPeak RssAnon RssFile" in KiB to $1, the highest
# each reached in any process of the program.
sample_memory() {
    local out=$1 stop=$2 hwm=0 peak=0 anon=0 file=0 pid key value
    echo "0 0 0 0" >"$out"
    while [[ ! -e $stop ]]; do
        for pid in $(program_pids); do
            {
                while read -r key value _; do
                    case $key in
                    VmHWM:) ((value > hwm)) && hwm=$value ;;
                    VmPeak:) ((value > peak)) && peak=$value ;;
                    RssAnon:) ((value > anon)) && anon=$value ;;
                    RssFile:) ((value > file)) && file=$value ;;
                    esac
                done <"/proc/$pid/status"
            } 2>/dev/null || true
        done
        echo "$hwm $peak $anon $file" >"$out"
        sleep 0.05
    done
}

mib() { printf '%.1f' "$(bc -l <<<"$1 / 1048576")"; }

printf '| %-15s | %10s | %10s | %7s | %7s | %9s | %9s | %9s | %9s | %s\n' \
    members package image start apply VmHWM VmPeak RssAnon RssFile result
printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s\n' -----------------  ------------ ------------ \
    --------- --------- ----------- ----------- ----------- ----------- --------
for size in "${sizes[@]}"; do
    if [[ $size == *+* ]]; then
        IFS=+ read -r a b c d <<<"$size"
    else
        a=$((size / 4)) b=$((size / 4)) c=$((size / 4)) d=$((size - 3 * (size / 4)))
    fi
    total=$((a + b + c + d))
    free=$(df -B1M --output=avail "$root/build" | tail -n1 | tr -d ' ')
    if ((free < 4 * total + 512)); then
        echo "bench-largest: $size: $free MiB free under build/, $((4 * total + 512)) needed" >&2
        exit 1
    fi
    name=largest-${size//+/-}
    scenario=$work/$name.txt
    cat >"$scenario" <<EOF
package-file MOVIE1.PAK ${a}M random
package-file MOVIE2.PAK ${b}M random
package-file SCRIPT1.DAT ${c}M lines
package-file SCRIPT2.DAT ${d}M lines
package largest
install
registry-clear "Software\\Hoshizora Soft"
registry-sz "Software\\Hoshizora Soft\\STARLIGHT" InstPath "C:\\Games\\Starlight"
registry-dword "Software\\Hoshizora Soft\\STARLIGHT" InstMode 1
mark start
start
expect-page "「星空の約束」のアップデートを開始します" 600
mark first-page
press next
expect-page "アップデートを実行します"
mark apply
press next
expect-page "アップデートは完了しました" 1800
mark applied
press next
expect-exit 1
EOF
    rm -f "$work/$name.mem" "$work/$name.stop"
    sample_memory "$work/$name.mem" "$work/$name.stop" &
    sampler=$!
    result=ok
    E2E_LOCALES=ja_JP tests/e2e/run.sh "$scenario" >"$work/$name.log" 2>&1 || result=FAIL
    touch "$work/$name.stop"
    wait "$sampler" || true

    source_dir=$e2e/packages/largest
    installed=$e2e/prefix-$wine_arch-ja_JP/drive_c/Games/Starlight
    steps_log=$e2e/steps/ja_JP/$name.log
    if [[ $result == ok ]]; then
        for member in MOVIE1.PAK MOVIE2.PAK SCRIPT1.DAT SCRIPT2.DAT; do
            cmp -s "$source_dir/$member" "$installed/$member" || result="FAIL($member differs)"
        done
    fi
    mark() { tr -d '\r' <"$steps_log" 2>/dev/null | awk -v m="$1" '$1 == "mark" && $2 == m { print $3 }'; }
    seconds() {
        local from to
        from=$(mark "$1") to=$(mark "$2")
        [[ -n $from && -n $to ]] && printf '%.1f s' "$(bc -l <<<"($to - $from) / 1000")" || echo -
    }
    package=$(sed -nE 's/.*package ([0-9]+) bytes.*/\1/p' "$e2e/packages/largest.log" | tail -n1)
    image=$(stat -c %s "$e2e/packages/largest.EXE" 2>/dev/null || echo 0)
    read -r hwm peak anon file <"$work/$name.mem" 2>/dev/null || hwm=0 peak=0 anon=0 file=0
    printf '| %-15s | %6s MiB | %6s MiB | %7s | %7s | %5s MiB | %5s MiB | %5s MiB | %5s MiB | %s\n' \
        "$a+$b+$c+$d MiB" "$(mib "${package:-0}")" "$(mib "$image")" \
        "$(seconds start first-page)" "$(seconds apply applied)" \
        "$(mib $((hwm * 1024)))" "$(mib $((peak * 1024)))" "$(mib $((anon * 1024)))" \
        "$(mib $((file * 1024)))" "$result"
    if [[ $result != ok ]]; then
        sed 's/^/    /' "$work/$name.log" | grep -v '^    ok ' | tail -n 20
    fi
    rm -rf "$source_dir" "$e2e/packages/largest.EXE" "$installed"
done
