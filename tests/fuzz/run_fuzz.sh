#!/usr/bin/env bash
# Runs a libFuzzer target a bounded number of times, with a fixed random seed, from its seed
# corpus and its kept findings, leaving both folders as they are (new inputs go to a temporary
# corpus). A finding fails the run and is copied to the findings folder.
# Usage: run_fuzz.sh TARGET SEEDS REGRESSIONS RUNS FINDINGS [DICTIONARY]
set -euo pipefail
target=$1 seeds=$2 regressions=$3 runs=$4 findings=$5 dictionary=${6:-}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/found"
options=(-seed=1 "-runs=$runs" -timeout=30 -rss_limit_mb=2048 -max_len=8192
         "-artifact_prefix=$work/found/")
[ -n "$dictionary" ] && options+=("-dict=$dictionary")
folders=("$work/corpus" "$seeds")
[ -d "$regressions" ] && folders+=("$regressions")
# A target that writes seeds of its own (the settings file's) puts them in the new corpus.
export SUMWISE_FUZZ_SEEDS="$work/corpus"
if "$target" "${options[@]}" "${folders[@]}" >"$work/log" 2>&1; then
    tail -n 2 "$work/log"
    exit 0
fi
tail -n 80 "$work/log"
mkdir -p "$findings"
for found in "$work/found"/*; do
    [ -e "$found" ] || continue
    cp "$found" "$findings/"
    echo "finding kept as $findings/$(basename "$found"): add it to $regressions with the mend"
done
exit 1
