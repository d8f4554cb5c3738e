#!/usr/bin/env bash
# Cross-builds the engine, sumwise-cli and their tests for arm64 (portable kernels only) with
# Debian's g++-aarch64-linux-gnu, and runs the unit tests of the digests, the engine, the
# checksums library and the command line's core under qemu-aarch64. The build folder build/arm64 is reused by later calls.
#
# The tests link arm64 builds of GoogleTest, OpenSSL and zlib, and the engine libxxhash for its
# XXH3 methods (without it the engine is configured with SUMWORKS_XXHASH off and refuses
# them). Their Debian packages are downloaded once with apt into build/arm64/sysroot and
# unpacked there, through a private apt state: the host's package database and architecture
# list stay untouched.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs=2
work="$top/build/arm64"
sysroot="$work/sysroot"
build="$work/build"
packages=(libgtest-dev libssl-dev libssl3 zlib1g-dev zlib1g libxxhash-dev libxxhash0)

for tool in aarch64-linux-gnu-g++ qemu-aarch64 apt-get dpkg-deb; do
    if ! command -v "$tool" >/dev/null; then
        echo "test_arm64.sh: $tool is missing (scripts/setup.sh installs it on amd64)" >&2
        exit 1
    fi
done

fetch_packages() {
    local apt_dir="$work/apt"
    local apt=(apt-get -q
        -o "Dir::State=$apt_dir/state" -o "Dir::State::status=$apt_dir/state/status"
        -o "Dir::Cache=$apt_dir/cache" -o "APT::Architecture=arm64"
        -o "APT::Architectures::=arm64" -o "APT::Sandbox::User=$(id -un)")
    rm -rf "$apt_dir" "$sysroot"
    mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/debs"
    touch "$apt_dir/state/status"
    "${apt[@]}" update >/dev/null
    (cd "$apt_dir/debs" && "${apt[@]}" download "${packages[@]/%/:arm64}" >/dev/null)
    for deb in "$apt_dir/debs"/*.deb; do
        dpkg-deb -x "$deb" "$sysroot"
    done
    rm -rf "$apt_dir"
    echo "${packages[*]}" >"$sysroot/.packages"
}

if [ "$(cat "$sysroot/.packages" 2>/dev/null)" != "${packages[*]}" ]; then
    echo "== fetching arm64 packages for the tests: ${packages[*]} =="
    fetch_packages
fi

echo "== arm64 cross build =="
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchains/aarch64-linux-gnu.cmake" \
    -DSUMWISE_ARM64_SYSROOT="$sysroot" \
    -DSUMWISE_BUILD_APP=OFF -DSUMWISE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j$jobs

echo "== arm64 tests under qemu-aarch64 =="
# The 4 GiB message test checks 64-bit length carries, which do not depend on the target; under
# emulation it alone takes over five minutes, so it runs natively only.
# A death test cannot start its program again under qemu-user (no binfmt_misc): it forks.
GTEST_DEATH_TEST_STYLE=fast \
    ctest --test-dir "$build" --output-on-failure -j$jobs --timeout 900 \
        -L 'digest|engine|cli_core|checksums' -E 'MessageOverFourGibibytes'
