#!/usr/bin/env bash
# sumwise-cli against the common command-line tools, best of five runs each:
#   - one 512 MiB file in the page cache, per method, against the coreutils tool, openssl dgst
#     and rhash;
#   - two such files in one call against one (throughput ratio; two cores, two runs at once);
#   - 10,000 files of 1 KiB against sha256sum;
#   - -c of a list of those 10,000 files, and of a list of 300 files of 1 MiB (where the two
#     runs at a time show), against sha256sum -c, and against a second build of sumwise-cli
#     when one is given (an earlier version, to see what checking gained or lost).
# Usage: bench/cli_bench.sh [SUMWISE-CLI [REFERENCE-SUMWISE-CLI]]
#        (default: build/main/cli/sumwise-cli)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="$(realpath "${1:-$top/build/main/cli/sumwise-cli}")"
[ -x "$cli" ] || { echo "no program $cli (build the project first)" >&2; exit 1; }
reference=""
if [ -n "${2:-}" ]; then
    reference="$(realpath "$2")"
    [ -x "$reference" ] || { echo "no program $reference" >&2; exit 1; }
fi
work="${SUMWISE_BENCH_DIR:-${TMPDIR:-/tmp}/sumwise-cli-bench}"
mkdir -p "$work/small" "$work/mid"
for name in one two; do
    [ -s "$work/$name.bin" ] || head -c 512M /dev/urandom >"$work/$name.bin"
done
if [ ! -e "$work/small/09999" ]; then
    for i in $(seq -w 0 9999); do head -c 1024 /dev/urandom >"$work/small/$i"; done
fi
if [ ! -e "$work/mid/299" ]; then
    for i in $(seq -w 0 299); do head -c 1M /dev/urandom >"$work/mid/$i"; done
fi
cat "$work"/one.bin "$work"/two.bin "$work"/small/* "$work"/mid/* >/dev/null  # into the page cache
cd "$work"
[ -s small.sha256 ] || sha256sum small/* >small.sha256
[ -s mid.sha256 ] || sha256sum mid/* >mid.sha256

# Best wall time of five runs of the command, in seconds.
best_time() {
    local best=""
    for _ in 1 2 3 4 5; do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        best=$(awk -v a="$start" -v b="$end" -v m="$best" \
            'BEGIN { t = b - a; print (m == "" || t < m ? t : m) }')
    done
    echo "$best"
}

rate() {  # bytes, seconds -> GB/s
    awk -v s="$1" -v t="$2" 'BEGIN { printf "%.2f", s / t / 1e9 }'
}

size=$(stat -c %s one.bin)
echo "## One 512 MiB file (GB/s, best of 5)"
echo
echo "| method | sumwise-cli | coreutils | openssl dgst | rhash | sumwise-cli ahead |"
echo "|---|---|---|---|---|---|"
for method in crc32 md5 sha1 sha256 sha512 blake2b; do
    ours=$(rate "$size" "$(best_time "$cli" -a "$method" one.bin)")
    # The other tools' names for the method: b2sum and openssl's blake2b512 for BLAKE2b-512.
    tool="${method}sum" digest="$method"
    [ "$method" = blake2b ] && tool=b2sum digest=blake2b512
    coreutils="-"
    [ "$method" = crc32 ] || coreutils=$(rate "$size" "$(best_time "$tool" one.bin)")
    openssl="-"
    [ "$method" = crc32 ] || openssl=$(rate "$size" "$(best_time openssl dgst "-$digest" one.bin)")
    rhash="-"
    command -v rhash >/dev/null && rhash=$(rate "$size" "$(best_time rhash "--$method" one.bin)")
    ahead=$(awk -v o="$ours" -v a="$coreutils" -v b="$openssl" -v c="$rhash" \
        'BEGIN { best = 0; if (a != "-" && a > best) best = a; if (b != "-" && b > best) best = b;
                 if (c != "-" && c > best) best = c; printf "%s (%.2f×)", (o > best ? "yes" : "no"), o / best }')
    echo "| $method | $ours | $coreutils | $openssl | $rhash | $ahead |"
done
echo
echo "## Two 512 MiB files in one call against one (throughput ratio, best of 5)"
echo
# What the machine itself gives two runs at once: two separate processes, one file each.
two_processes() {
    "$cli" -a "$1" one.bin >/dev/null &
    "$cli" -a "$1" two.bin >/dev/null
    wait
}
echo "| method | one file (s) | two files, one call (s) | ratio | two processes at once: ratio |"
echo "|---|---|---|---|---|"
for method in crc32 md5 sha1 sha256 sha512 blake2b; do
    one=$(best_time "$cli" -a "$method" one.bin)
    two=$(best_time "$cli" -a "$method" one.bin two.bin)
    apart=$(best_time two_processes "$method")
    echo "| $method | $one | $two | $(awk -v a="$one" -v b="$two" 'BEGIN { printf "%.2f", 2 * a / b }') |" \
         "$(awk -v a="$one" -v b="$apart" 'BEGIN { printf "%.2f", 2 * a / b }') |"
done
echo
echo "## 10,000 files of 1 KiB (s, best of 5)"
echo
ours=$(best_time "$cli" small/*)
theirs=$(best_time sha256sum small/*)
echo "| sumwise-cli | sha256sum | ratio |"
echo "|---|---|---|"
echo "| $ours | $theirs | $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }') |"
echo
# One table row for `-c LIST`: ours, the reference build's if any, sha256sum -c, and the ratios.
check_row() {
    local ours theirs earlier
    ours=$(best_time "$cli" -c "$2")
    theirs=$(best_time sha256sum -c "$2")
    if [ -n "$reference" ]; then
        earlier=$(best_time "$reference" -c "$2")
        echo "| $1 | $ours | $earlier | $(awk -v a="$ours" -v b="$earlier" 'BEGIN { printf "%.2f", a / b }') |" \
             "$theirs | $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }') |"
    else
        echo "| $1 | $ours | $theirs | $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }') |"
    fi
}
echo "## -c of a list (s, best of 5)"
echo
if [ -n "$reference" ]; then
    echo "| list | sumwise-cli | reference build | ratio | sha256sum -c | ratio |"
    echo "|---|---|---|---|---|---|"
else
    echo "| list | sumwise-cli | sha256sum -c | ratio |"
    echo "|---|---|---|---|"
fi
check_row "10,000 files of 1 KiB" small.sha256
check_row "300 files of 1 MiB" mid.sha256
