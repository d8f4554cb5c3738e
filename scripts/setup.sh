#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Sumwise need, when any is
# missing. Safe to call again: it does nothing once everything is there.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev                     # Qt 6 Widgets, Xml and Test
    qt6-translations-l10n            # Qt's own texts (dialogs, context menus) in Japanese
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev         # libFuzzer, for the fuzz targets of the test command
    libssl-dev zlib1g-dev            # reference implementations for tests and benchmarks
    libxxhash-dev xxhash             # the engine's XXH3 methods; xxhsum for checking them
    libgpgme-dev                     # OpenPGP signatures of checksum files, checked by gpg
    gpg gpg-agent                    # the signature tests make keys and sign with them
    libsodium-dev                    # Ed25519 and BLAKE2b for signify and minisign signatures
    signify-openbsd signify-openbsd-keys minisign   # their tests make keys and sign with them
    # the file-manager extensions, each built when its development package is there
    libgtk-3-dev libnautilus-extension-dev libnemo-extension-dev libcaja-extension-dev
    libthunarx-3-dev
    rhash hashdeep b3sum             # the peers the benchmark scripts time against
    fonts-ipafont-gothic             # a Japanese font for the interface texts
    xvfb xauth                       # a real X display for the program's tests and screenshots
    openbox imagemagick xdotool      # the pictures of the documentation (scripts/make_screenshots.sh)
    dbus-daemon                      # a private session bus for the desktop notification tests
    # the install tests: the desktop entry and AppStream file are validated, the manual
    # pages rendered, the Debian changelog read (dpkg-dev), the MIME package checked and built
    dpkg-dev desktop-file-utils appstream man-db libxml2-utils shared-mime-info
    # the Debian packages: built with debhelper, checked with lintian, tried in a chroot
    debhelper lintian debootstrap
)
# The arm64 cross build and its tests under emulation (scripts/test_arm64.sh), on amd64 hosts
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    packages+=(g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root to install: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
