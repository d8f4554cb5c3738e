#!/usr/bin/env bash
# sumwise-cli against the tools a user would pick instead, with caches warm; each time is the
# median of several runs of /usr/bin/time (wall seconds, 10 ms resolution; peak memory in KB):
#   - -c of Debian's published SHA-256 list of this machine's package cache (when the tool that
#     writes it is given) against rhash --sha256 -c, sha256sum -c and sha256deep -x (matching
#     the list's names, read with -f, against the list; it prints those that do not match);
#   - 100,000 files of 4 KiB in 100 folders: -r (hashing them) against rhash -r, sha256deep -r,
#     sha256sum and b3sum (these two given the names through xargs), and -c of their list
#     against rhash -c, sha256sum -c, sha256deep -x and b3sum -c (of a BLAKE3 list);
#     each pinned to two cores (taskset -c 0,1) and unpinned;
#   - one cached 2 GiB file, CRC32 against cat >/dev/null and rhash --crc32, SHA-512 against
#     openssl dgst -sha512, sha512sum and rhash --sha512, BLAKE3 against b3sum (one core with
#     taskset and --num-threads 1, and all cores) and XXH128 against xxh128sum (GB/s);
#   - peak memory of -c of a list of 1,000,000 entries (the 100,000 files ten times), against
#     sha256sum -c and rhash -c; the aim is at most 20 MB.
# Ratios are the peer's time over ours: above 1, sumwise-cli is faster.
#
# Usage: bench/peers_bench.sh [--dir DIR] [--debian-list TOOL] [--runs N] [SUMWISE-CLI]
#   DIR   where the test files are made and kept for later runs (default $SUMWISE_BENCH_DIR,
#         else $TMPDIR/sumwise-peers-bench); needs some 3 GB
#   TOOL  the program that writes the Debian list: TOOL OUT (default $SUMWISE_DEBIAN_LIST_TOOL;
#         without it that part is skipped)
#   N     runs per measurement, after one unmeasured warm-up run (default $SUMWISE_BENCH_RUNS,
#         else 5)
#   SUMWISE-CLI  default build/main/cli/sumwise-cli
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${SUMWISE_BENCH_DIR:-${TMPDIR:-/tmp}/sumwise-peers-bench}"
debian_tool="${SUMWISE_DEBIAN_LIST_TOOL:-}"
runs="${SUMWISE_BENCH_RUNS:-5}"
cli=""
while [ $# -gt 0 ]; do
    case "$1" in
        --dir) work="$2"; shift 2 ;;
        --debian-list) debian_tool="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) cli="$1"; shift ;;
    esac
done
cli="$(realpath "${cli:-$top/build/main/cli/sumwise-cli}")"
[ -x "$cli" ] || { echo "no program $cli (build the project first)" >&2; exit 1; }
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "--runs needs a positive number" >&2; exit 2; }
for tool in /usr/bin/time taskset rhash sha256sum sha512sum sha256deep b3sum xxh128sum openssl; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
all_cpus=$(nproc)
mkdir -p "$work"
cd "$work"

# --- The test files, made once ---
if [ ! -e files/99/999 ]; then
    echo "making 100,000 files of 4 KiB in $work/files ..." >&2
    rm -rf files
    for folder in $(seq -w 0 99); do
        mkdir -p "files/$folder"
        head -c $((1000 * 4096)) /dev/urandom | split -b 4096 -a 3 -d - "files/$folder/"
    done
fi
[ -s files.list ] || find files -type f -print0 | LC_ALL=C sort -z >files.list
[ -s files.names ] || tr '\0' '\n' <files.list >files.names
[ -s files.sha256 ] || xargs -0 -a files.list sha256sum >files.sha256
[ -s files.b3 ] || xargs -0 -a files.list b3sum >files.b3
if [ ! -s million.sha256 ]; then
    for _ in $(seq 10); do cat files.sha256; done >million.sha256
fi
if [ ! -s big.bin ] || [ "$(stat -c %s big.bin)" != $((2 << 30)) ]; then
    echo "making a 2 GiB file ..." >&2
    head -c 2G /dev/urandom >big.bin
fi
debian=""
if [ -n "$debian_tool" ]; then
    if [ ! -s debian.sha256 ]; then
        "$debian_tool" debian.sha256 >&2 || { echo "$debian_tool failed" >&2; rm -f debian.sha256; }
    fi
    if [ -s debian.sha256 ]; then
        debian=debian.sha256
        [ -s debian.names ] || awk '{ print $2 }' debian.sha256 >debian.names
    fi
fi

# --- Measuring ---
# "seconds KB" of one run of the command on CPUs $1 ("all", or a taskset list); a failed
# command's seconds get a "!" so that a wrong comparison cannot pass unnoticed.
run_once() {
    local cpus="$1"
    shift
    local pin=()
    [ "$cpus" = all ] || pin=(taskset -c "$cpus")
    local status=0
    "${pin[@]}" /usr/bin/time -o "$work/time.out" -f '%e %M' "$@" >/dev/null 2>"$work/stderr.out" ||
        status=$?
    local line
    line=$(tail -n 1 "$work/time.out")
    if [ "$status" -ne 0 ]; then
        echo "${line% *}! ${line#* }"
    else
        echo "$line"
    fi
}

# The median over $runs runs, after one warm-up run: "seconds KB".
measure() {
    local cpus="$1"
    shift
    run_once "$cpus" "$@" >/dev/null
    local i
    for ((i = 0; i < runs; ++i)); do
        run_once "$cpus" "$@"
    done | sort -n | awk -v n="$runs" 'NR == int((n + 1) / 2) { print }'
}

seconds() { echo "${1% *}"; }
kilobytes() { echo "${1#* }"; }
cpu_count() { [ "$1" = all ] && echo "$all_cpus" || echo 2; }

# "T (R×)": the peer's seconds T and its ratio to ours.
against() {
    awk -v ours="$(seconds "$1")" -v theirs="$(seconds "$2")" 'BEGIN {
        o = ours + 0; t = theirs + 0;
        if (o > 0) printf "%s (%.2f×)", theirs, t / o; else printf "%s (-)", theirs }'
}

echo "# sumwise-cli against its peers"
echo
echo "$(nproc) CPUs; $runs runs each, median; ratio = peer's time / ours (above 1: ours is faster)."
echo "A time with ! is of a run that failed."
echo

echo "## Checking and hashing many files (s)"
echo
echo "| case | CPUs | sumwise-cli | rhash | sha256sum | sha256deep | b3sum |"
echo "|---|---|---|---|---|---|---|"
for cpus in 0,1 all; do
    jobs=$(cpu_count "$cpus")
    label="${cpus/0,1/0,1 (2)}"
    label="${label/all/all ($all_cpus)}"
    if [ -n "$debian" ]; then
        ours=$(measure "$cpus" "$cli" -c --quiet "$debian")
        rhash_t=$(measure "$cpus" rhash --sha256 -c "$debian")
        coreutils=$(measure "$cpus" sha256sum -c --quiet "$debian")
        deep=$(measure "$cpus" sha256deep -j "$jobs" -x "$debian" -f debian.names)
        echo "| -c, Debian's list ($(wc -l <"$debian") .debs) | $label | $(seconds "$ours") |" \
             "$(against "$ours" "$rhash_t") | $(against "$ours" "$coreutils") |" \
             "$(against "$ours" "$deep") | - |"
    fi
    ours=$(measure "$cpus" "$cli" -r files)
    rhash_t=$(measure "$cpus" rhash --sha256 -r files)
    coreutils=$(measure "$cpus" xargs -0 -a files.list sha256sum)
    deep=$(measure "$cpus" sha256deep -j "$jobs" -r files)
    blake3=$(measure "$cpus" xargs -0 -a files.list b3sum --num-threads "$jobs")
    echo "| -r, 100,000 files of 4 KiB | $label | $(seconds "$ours") |" \
         "$(against "$ours" "$rhash_t") | $(against "$ours" "$coreutils") |" \
         "$(against "$ours" "$deep") | $(against "$ours" "$blake3") |"
    ours=$(measure "$cpus" "$cli" -c --quiet files.sha256)
    rhash_t=$(measure "$cpus" rhash --sha256 -c files.sha256)
    coreutils=$(measure "$cpus" sha256sum -c --quiet files.sha256)
    deep=$(measure "$cpus" sha256deep -j "$jobs" -x files.sha256 -f files.names)
    blake3=$(measure "$cpus" b3sum -c --quiet --num-threads "$jobs" files.b3)
    echo "| -c, their list | $label | $(seconds "$ours") |" \
         "$(against "$ours" "$rhash_t") | $(against "$ours" "$coreutils") |" \
         "$(against "$ours" "$deep") | $(against "$ours" "$blake3") |"
done
[ -n "$debian" ] ||
    echo "(-c of Debian's list skipped: give --debian-list TOOL or SUMWISE_DEBIAN_LIST_TOOL)"
echo

echo "## One cached 2 GiB file (GB/s; ratio = peer's time / ours)"
echo
size=$(stat -c %s big.bin)
cat big.bin >/dev/null
rate() {
    awk -v s="$size" -v t="$(seconds "$1")" 'BEGIN { t += 0; if (t > 0) printf "%.2f", s / t / 1e9; else printf "-" }'
}
cell() { echo "$(rate "$2") $(against "$1" "$2" | sed 's/^[^ ]* //')"; }
echo "| method | sumwise-cli | peers |"
echo "|---|---|---|"
ours=$(measure all "$cli" -a crc32 big.bin)
echo "| CRC32 | $(rate "$ours") | cat >/dev/null $(cell "$ours" "$(measure all cat big.bin)")," \
     "rhash --crc32 $(cell "$ours" "$(measure all rhash --crc32 big.bin)") |"
ours=$(measure all "$cli" -a sha512 big.bin)
echo "| SHA-512 | $(rate "$ours") |" \
     "openssl dgst -sha512 $(cell "$ours" "$(measure all openssl dgst -sha512 big.bin)")," \
     "sha512sum $(cell "$ours" "$(measure all sha512sum big.bin)")," \
     "rhash --sha512 $(cell "$ours" "$(measure all rhash --sha512 big.bin)") |"
# BLAKE3 on one core (b3sum held to one thread too) and on all; XXH128 on all.
ours=$(measure 0 "$cli" -a blake3 big.bin)
echo "| BLAKE3, one core | $(rate "$ours") |" \
     "b3sum --num-threads 1 $(cell "$ours" "$(measure 0 b3sum --num-threads 1 big.bin)") |"
ours=$(measure all "$cli" -a blake3 big.bin)
echo "| BLAKE3, all cores | $(rate "$ours") | b3sum $(cell "$ours" "$(measure all b3sum big.bin)") |"
ours=$(measure all "$cli" -a xxh128 big.bin)
echo "| XXH128 | $(rate "$ours") |" \
     "xxh128sum $(cell "$ours" "$(measure all xxh128sum big.bin)") |"
echo

echo "## -c of a list of 1,000,000 entries (peak memory; one run each)"
echo
echo "| program | peak memory (MB) | time (s) |"
echo "|---|---|---|"
for program in "$cli" sha256sum rhash; do
    args=(-c --quiet million.sha256)
    [ "$program" = rhash ] && args=(--sha256 -c million.sha256)
    result=$(run_once all "$program" "${args[@]}")
    awk -v p="$(basename "$program")" -v r="$result" 'BEGIN {
        split(r, f, " "); printf "| %s | %.1f | %s |\n", p, f[2] / 1024, f[1] }'
done
echo
echo "Aim for sumwise-cli: at most 20 MB."
