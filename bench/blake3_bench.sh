#!/usr/bin/env bash
# sumwise-cli against b3sum and xxh128sum (and sha256sum, rhash --crc32 and md5sum as a check
# that the other methods keep their speed) on one cached file. Ours and the peer's runs
# alternate pair by pair, so that the load of a busy machine falls on both alike; each figure
# is the median of the runs (wall seconds, to the microsecond: a run on all cores takes well
# under 0.1 s), after one unmeasured warm-up pair.
# Ratio = the peer's time / ours: above 1, sumwise-cli is faster.
#
# Usage: bench/blake3_bench.sh [--file FILE] [--runs N] [--cpu CPU] [SUMWISE-CLI]
#   FILE  the file hashed (default $TMPDIR/sumwise-blake3-bench.bin, made once: 2 GiB)
#   N     pairs per measurement (default 7)
#   CPU   the core of the one-core cases (default 2)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
file="${TMPDIR:-/tmp}/sumwise-blake3-bench.bin"
runs=7
cpu=2
cli=""
while [ $# -gt 0 ]; do
    case "$1" in
        --file) file="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --cpu) cpu="$2"; shift 2 ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) cli="$1"; shift ;;
    esac
done
cli="$(realpath "${cli:-$top/build/main/cli/sumwise-cli}")"
[ -x "$cli" ] || { echo "no program $cli (build the project first)" >&2; exit 1; }
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "--runs needs a positive number" >&2; exit 2; }
for tool in taskset b3sum xxh128sum sha256sum md5sum rhash; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
if [ ! -s "$file" ]; then
    echo "making $file (2 GiB) ..." >&2
    head -c 2G /dev/urandom >"$file"
fi
cat "$file" >/dev/null
bytes=$(stat -c %s "$file")
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Wall seconds of one run; a failed run prints "fail" so that it cannot pass unnoticed.
once() {
    local start="$EPOCHREALTIME"
    if "$@" >/dev/null 2>"$scratch/err"; then
        awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
    else
        echo fail
    fi
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One row: label, then ours and the peer's command lines separated by "--".
pair() {
    local label="$1"
    shift
    local ours=() theirs=()
    while [ "$1" != -- ]; do ours+=("$1"); shift; done
    shift
    theirs=("$@")
    once "${ours[@]}" >/dev/null
    once "${theirs[@]}" >/dev/null
    local i
    : >"$scratch/ours"
    : >"$scratch/theirs"
    for ((i = 0; i < runs; ++i)); do
        once "${ours[@]}" >>"$scratch/ours"
        once "${theirs[@]}" >>"$scratch/theirs"
    done
    if grep -q fail "$scratch/ours" "$scratch/theirs"; then
        echo "| $label | failed | failed | - |"
        return
    fi
    awk -v label="$label" -v bytes="$bytes" -v o="$(median <"$scratch/ours")" \
        -v t="$(median <"$scratch/theirs")" 'BEGIN {
        printf "| %s | %.2f GB/s (%.3f s) | %.2f GB/s (%.3f s) | %.2f× |\n", label,
               bytes / o / 1e9, o, bytes / t / 1e9, t, t / o }'
}

pin=(taskset -c "$cpu")
echo "$(nproc) CPUs; $(( bytes >> 20 )) MiB cached file; $runs pairs each, median;" \
     "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| case | sumwise-cli | peer | peer's time / ours |"
echo "|---|---|---|---|"
pair "BLAKE3, one core, vs b3sum --num-threads 1" "${pin[@]}" "$cli" -a blake3 "$file" -- \
    "${pin[@]}" b3sum --num-threads 1 "$file"
pair "BLAKE3, all cores, vs b3sum" "$cli" -a blake3 "$file" -- b3sum "$file"
pair "XXH128, one core, vs xxh128sum" "${pin[@]}" "$cli" -a xxh128 "$file" -- \
    "${pin[@]}" xxh128sum "$file"
pair "XXH128, unpinned, vs xxh128sum" "$cli" -a xxh128 "$file" -- xxh128sum "$file"
pair "SHA-256, one core, vs sha256sum" "${pin[@]}" "$cli" -a sha256 "$file" -- \
    "${pin[@]}" sha256sum "$file"
pair "CRC32, one core, vs rhash --crc32" "${pin[@]}" "$cli" -a crc32 "$file" -- \
    "${pin[@]}" rhash --crc32 "$file"
pair "MD5, one core, vs md5sum" "${pin[@]}" "$cli" -a md5 "$file" -- "${pin[@]}" md5sum "$file"
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
