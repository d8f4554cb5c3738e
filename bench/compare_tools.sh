#!/usr/bin/env bash
# Times common command-line checksum tools over the same cached file as engine_bench, best of
# three runs each, in GB/s. Usage: bench/compare_tools.sh [FILE]
set -euo pipefail
file="${1:-${SUMWISE_BENCH_FILE:-${TMPDIR:-/tmp}/sumwise-bench-1GiB.bin}}"
[ -r "$file" ] || { echo "no file $file (run engine_bench once to make it)" >&2; exit 1; }
size=$(stat -c %s "$file")
cat "$file" >/dev/null  # into the page cache

best_rate() {
    local best=0
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        "$@" "$file" >/dev/null
        end=$(date +%s.%N)
        best=$(awk -v s="$size" -v a="$start" -v b="$end" -v m="$best" \
            'BEGIN { r = s / (b - a) / 1e9; print (r > m ? r : m) }')
    done
    printf '%-28s %6.2f GB/s\n' "$*" "$best"
}

for tool in "openssl dgst -md5" "openssl dgst -sha1" "openssl dgst -sha256" "openssl dgst -sha512" \
            "openssl dgst -blake2b512" md5sum sha1sum sha256sum sha512sum b2sum \
            "rhash --crc32" "rhash --md5" "rhash --sha1" "rhash --sha256" "rhash --sha512" \
            "rhash --blake2b"; do
    command -v ${tool%% *} >/dev/null || continue
    # shellcheck disable=SC2086
    best_rate $tool
done
