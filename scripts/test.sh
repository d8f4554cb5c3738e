#!/usr/bin/env bash
# Builds everything (installing what it needs on first use) and runs every test: the whole
# suite; then the tests of the engine, the checksums and signatures libraries and the
# command-line program's core again under AddressSanitizer with UndefinedBehaviorSanitizer and
# under ThreadSanitizer; the fuzz targets for a bounded number of runs; and the digest, engine,
# checksums and command-line core tests cross-built for arm64, under qemu-aarch64. Build folders
# under build/ are reused by later calls. Warnings are errors here (SUMWISE_WERROR), and no
# single test may run longer than its time limit, so that a hang fails instead of stalling CI.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs=2
timeout=600  # seconds, for any one test
"$top/scripts/setup.sh"

echo "== build and test =="
cmake -S "$top" -B "$top/build/main" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUMWISE_WERROR=ON >/dev/null
cmake --build "$top/build/main" -j$jobs
ctest --test-dir "$top/build/main" --output-on-failure -j$jobs --timeout $timeout

for sanitizer in address,undefined thread; do
    dir="$top/build/sanitize-${sanitizer//,/-}"
    echo "== engine tests under -fsanitize=$sanitizer =="
    cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUMWISE_SANITIZE="$sanitizer" \
        -DSUMWISE_BUILD_APP=OFF -DSUMWISE_BUILD_BENCH=OFF -DSUMWISE_WERROR=ON >/dev/null
    cmake --build "$dir" -j$jobs
    ASAN_OPTIONS=detect_leaks=1 TSAN_OPTIONS=halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$top/scripts/lsan_suppressions.txt:print_suppressions=0" \
        ctest --test-dir "$dir" --output-on-failure -j$jobs --timeout $timeout \
            -L 'engine|cli_core|checksums|signatures'
done
# The parsers of outside input (checksum lines and files, signature files, the settings file,
# the command line) under libFuzzer: a bounded number of runs from the seeds in tests/fuzz.
echo "== fuzz targets under -fsanitize=fuzzer,address,undefined =="
dir="$top/build/fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUMWISE_FUZZ=ON \
    -DSUMWISE_SANITIZE=address,undefined -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DSUMWISE_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j$jobs --target fuzz_targets
ctest --test-dir "$dir" --output-on-failure -j$jobs --timeout $timeout -L fuzz
# The engine and sumwise-cli cross-built for arm64, their unit tests run under emulation.
if command -v qemu-aarch64 >/dev/null && command -v aarch64-linux-gnu-g++ >/dev/null; then
    "$top/scripts/test_arm64.sh"
else
    echo "== arm64 tests skipped: no qemu-aarch64 or aarch64-linux-gnu-g++ (amd64 hosts get them) =="
fi
echo "== all tests passed =="
