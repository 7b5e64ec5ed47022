#!/usr/bin/env bash
# Writes the benchmark corpus into DIR: 64 MiB in eight members of 8 MiB,
# taken from files that a Debian 12 machine with scripts/install-deps.sh
# --bench run (as scripts/bench.sh runs it) has:
#   TEXT1.BIN .. TEXT3.BIN  plain text: the files under /usr/share/doc that
#                           grep takes for text (not the gzipped ones)
#   CODE1.BIN .. CODE3.BIN  x86 code: the ELF files in /usr/bin and
#                           /usr/lib/x86_64-linux-gnu, at most 1 MiB of each
#   PNG1.BIN, PNG2.BIN      PNG images of more than 16 KiB under /usr/share
#                           (oxygen-icon-theme ships most of them)
# Each kind's files are taken whole (or up to the cap) in the byte order of
# their paths and joined, so one machine gives the same bytes on every run.
# Usage: scripts/bench-corpus.sh DIR
set -euo pipefail
dir=${1:?usage: bench-corpus.sh DIR}
member=$((8 << 20)) # 8 MiB: what dd below copies in 1 MiB blocks
export LC_ALL=C
mkdir -p "$dir"

# Joins the files listed on standard input (NUL-separated "SIZE PATH"
# entries), at most CAP bytes of each, that pass TEST, into COUNT members
# PREFIX1.BIN ... of 8 MiB.
fill() {
    local prefix=$1 count=$2 cap=$3 test=$4 file
    local joined="$dir/.$prefix.joined" want=$((count * member))
    local have=0 size
    : >"$joined"
    while ((have < want)) && IFS=' ' read -r -d '' size file; do
        "$test" "$file" || continue
        ((size > cap)) && size=$cap
        head -c "$size" "$file" >>"$joined"
        have=$((have + size))
    done
    if (($(stat -c %s "$joined") < want)); then
        echo "bench-corpus: too few $prefix files on this machine ($(stat -c %s "$joined") of $want bytes)" >&2
        exit 1
    fi
    for ((i = 1; i <= count; i++)); do
        dd if="$joined" of="$dir/$prefix$i.BIN" bs=1M skip=$(((i - 1) * 8)) count=8 status=none
    done
    rm -f "$joined"
}

is_text() { [[ $1 != *.gz ]] && grep -Iq . "$1"; }
is_elf() { [[ $(head -c 4 "$1" | od -An -tx1 | tr -d ' ') == 7f454c46 ]]; }
is_any() { true; }

# The lists come through process substitution: fill stops reading early.
list() { find "$@" -printf '%s %p\0' | sort -z -k2; }
fill TEXT 3 $((64 << 20)) is_text < <(list /usr/share/doc -type f)
fill CODE 3 $((1 << 20)) is_elf < <(list /usr/bin /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f)
fill PNG 2 $((64 << 20)) is_any < <(list /usr/share -type f -name '*.png' -size +16k)
