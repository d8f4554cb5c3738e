#!/usr/bin/env bash
# sumwise-cli at the edges, against the coreutils tool doing the same in the same run (peak
# memory and wall time of the whole process, /usr/bin/time; one run each, as the point is the
# order of the figures, not a few per cent):
#   - -c of a list whose one line names a missing file of 40 MB;
#   - -c of a line of 1 GiB without a line feed on standard input, once as "HASH  NAME" and once
#     as nothing a checksum line could be (needs some 2.5 GB of free memory);
#   - -r of a tree of 100 folders of 1,000 small files against
#     find | LC_ALL=C sort | xargs sha256sum.
# Usage: bench/cli_limits.sh [SUMWISE-CLI]   (default: build/main/cli/sumwise-cli)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="$(realpath "${1:-$top/build/main/cli/sumwise-cli}")"
[ -x "$cli" ] || { echo "no program $cli (build the project first)" >&2; exit 1; }
work="${SUMWISE_BENCH_DIR:-${TMPDIR:-/tmp}/sumwise-cli-bench}/limits"
mkdir -p "$work"
cd "$work"

if [ ! -s long-name.sha256 ]; then
    { printf '%064d  ' 0; head -c 40M /dev/zero | tr '\0' n; echo; } >long-name.sha256
fi
if [ ! -e tree/099/999 ]; then
    for folder in $(seq -w 0 99); do
        mkdir -p "tree/$folder"
        (cd "tree/$folder" && for i in $(seq -w 0 999); do echo "$folder $i" >"$i"; done)
    done
fi
cat tree/*/* >/dev/null  # into the page cache

# "KB s" of the program in the shell command $1, a pipeline whose last part is the program:
# /usr/bin/time stands before that part, so the writer of its input is not counted.
measure() {
    local pipeline="$1" head="" last="$1"
    if [[ "$pipeline" == *"| "* ]]; then
        head="${pipeline% | *} | "
        last="${pipeline##* | }"
    fi
    sh -c "$head/usr/bin/time -o '$work/time.out' -f '%M %e' $last" >/dev/null 2>&1 || true
    tail -n 1 "$work/time.out"
}

row() {  # label, our command, the tool's command
    local ours theirs
    ours=$(measure "$2")
    theirs=$(measure "$3")
    awk -v l="$1" -v o="$ours" -v t="$theirs" 'BEGIN {
        split(o, a, " "); split(t, b, " ");
        printf "| %s | %d KB, %.2f s | %d KB, %.2f s | %.2f | %.2f |\n",
               l, a[1], a[2], b[1], b[2], a[1] / b[1], (b[2] > 0 ? a[2] / b[2] : 0) }'
}

name_line="{ printf '%064d  ' 0; head -c 1G /dev/zero | tr '\\0' n; }"
no_line="head -c 1G /dev/zero | tr '\\0' n"

echo "| case | sumwise-cli | coreutils | memory ratio | time ratio |"
echo "|---|---|---|---|---|"
row "-c, a missing name of 40 MB" "'$cli' -c long-name.sha256" "sha256sum -c long-name.sha256"
row "-c, a name of 1 GiB on standard input" "$name_line | '$cli' -c" "$name_line | sha256sum -c"
row "-c, 1 GiB of no checksum line on standard input" "$no_line | '$cli' -c" \
    "$no_line | sha256sum -c"
row "-r, 100,000 files in 100 folders" "'$cli' -r tree" \
    "find tree -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum"
