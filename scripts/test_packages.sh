#!/usr/bin/env bash
# Tries the built Debian packages as they meet a fresh Debian 12 system: in a minimal chroot
# (debootstrap --variant=minbase, made once and kept as a tarball under build/chroot/), it
# installs the four packages with apt without recommended packages, hashes a file with
# sumwise-cli, keeps sumwise running under xvfb-run for a few seconds, then purges the
# packages and checks that nothing they brought is left behind.
#
#   scripts/test_packages.sh [FOLDER]    the .deb files from FOLDER, else build/packages/
#                                        (made by scripts/build_packages.sh)
#
# Needs root (chroot, mounts) and debootstrap, and the Debian mirror on first use
# (SUMWISE_DEBIAN_MIRROR, http://deb.debian.org/debian unless set) and for the packages'
# dependencies on every run.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
debs_dir="$(realpath "${1:-$top/build/packages}")"
mirror="${SUMWISE_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
packages=(libsumworks0 libsumworks-dev sumwise sumwise-cli)

[ "$(id -u)" -eq 0 ] || { echo "test_packages.sh needs root (chroot and mounts)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "test_packages.sh needs debootstrap" >&2; exit 1; }

arch="$(dpkg --print-architecture)"
debs=()
for package in "${packages[@]}"; do
    found=("$debs_dir/${package}_"*"_$arch.deb")
    [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] ||
        { echo "no single ${package}_*_$arch.deb in $debs_dir (scripts/build_packages.sh makes them)" >&2; exit 1; }
    debs+=("${found[0]}")
done

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
step() {
    echo "== $* =="
}

# The chroot, made once from the mirror and then unpacked from the tarball for each run.
cache_dir="$top/build/chroot"
tarball="$cache_dir/bookworm-minbase-$arch.tar.gz"
mkdir -p "$cache_dir"
if [ ! -f "$tarball" ]; then
    step "debootstrap --variant=minbase bookworm (kept as $tarball)"
    fresh="$(mktemp -d "$cache_dir/debootstrap.XXXXXX")"
    if ! debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$cache_dir/debootstrap.log" 2>&1; then
        tail -n 20 "$cache_dir/debootstrap.log" >&2
        rm -rf --one-file-system "$fresh"
        echo "debootstrap failed (log: $cache_dir/debootstrap.log)" >&2
        exit 1
    fi
    tar -C "$fresh" -czf "$tarball.part" .
    mv "$tarball.part" "$tarball"
    rm -rf --one-file-system "$fresh"
fi

root="$(mktemp -d "$cache_dir/run.XXXXXX")"
cleanup() {
    for mount in "$root/dev" "$root/proc"; do
        if mountpoint -q "$mount"; then umount "$mount"; fi
    done
    # --one-file-system: never reach into a mount that failed to come off
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
tar -C "$root" -xzf "$tarball"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://security.debian.org/debian-security bookworm-security main
SOURCES

in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
quietly() {
    local log="$root/tmp/quiet.log"
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        return 1
    fi
}
installed_packages() {
    in_root dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort
}
# Every file, folder and link outside the package system's own records, caches and logs,
# with a checksum for regular files, so that files left behind or changed show.
system_files() {
    local skip=(\( -path /proc -o -path /dev -o -path /sys -o -path /run -o -path /tmp -o -path /root
        -o -path /var/log -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache/apt
        -o -path /var/cache/debconf -o -path /var/cache/ldconfig -o -path /etc/ld.so.cache \) -prune -o)
    in_root find / -xdev "${skip[@]}" -printf '%y %m %p\n' | sort
    in_root find / -xdev "${skip[@]}" -type f -print0 | in_root xargs -0 md5sum | sort
}

# The packages' dependencies first, with xvfb-run, so that the packages alone can be
# watched coming and going.
step "apt-get update; dependencies of the packages, and xvfb-run"
quietly in_root apt-get update || { echo "apt-get update failed in the chroot" >&2; exit 1; }
dependencies=(xvfb xauth)
own="$(IFS='|'; echo "${packages[*]}")"
for deb in "${debs[@]}"; do
    while IFS= read -r dependency; do
        dependency="$(sed 's/^ *//; s/ *$//' <<<"$dependency")"
        [ -n "$dependency" ] && ! grep -Eq "^($own)( |$)" <<<"$dependency" && dependencies+=("$dependency")
    done < <(dpkg-deb -f "$deb" Depends Pre-Depends | sed 's/^[A-Za-z-]*: //' | tr ',' '\n')
done
quietly in_root apt-get satisfy -y --no-install-recommends "${dependencies[@]}" ||
    { echo "the packages' dependencies do not install in the chroot" >&2; exit 1; }
before_packages="$(installed_packages)"
before_files="$(system_files)"

step "apt-get install --no-install-recommends ${packages[*]}"
mkdir -p "$root/tmp/debs"
cp "${debs[@]}" "$root/tmp/debs/"
if ! quietly in_root sh -c 'apt-get install -y --no-install-recommends /tmp/debs/*.deb'; then
    echo "the packages do not install in the chroot" >&2
    exit 1
fi
added="$(comm -13 <(echo "$before_packages") <(installed_packages) | tr '\n' ' ')"
[ "$added" = "$(printf '%s\n' "${packages[@]}" | sort | tr '\n' ' ')" ] ||
    fail "apt installed '$added', not just the four packages"
for file in /usr/bin/sumwise /usr/bin/sumwise-cli /usr/include/sumworks.h \
        /usr/share/man/man1/sumwise.1.gz /usr/share/man/man1/sumwise-cli.1.gz; do
    [ -e "$root$file" ] || fail "$file is not installed"
done

step "sumwise-cli on a file"
seq 1 100000 >"$root/tmp/sample.txt"
expected="$(cd "$root/tmp" && sha256sum sample.txt)"
for method in sha256 crc32; do
    if ! output="$(in_root sh -c "cd /tmp && sumwise-cli -a $method sample.txt" 2>&1)"; then
        fail "sumwise-cli -a $method failed: $output"
    elif [ "$method" = sha256 ] && [ "$output" != "$expected" ]; then
        fail "sumwise-cli printed '$output', not '$expected'"
    else
        echo "$output"
    fi
done
echo "$expected" >"$root/tmp/SHA256SUMS"
output="$(in_root sh -c 'cd /tmp && sumwise-cli -c SHA256SUMS' 2>&1)" ||
    fail "sumwise-cli -c does not confirm the file: $output"

step "sumwise under xvfb-run for 5 seconds"
# Still running when timeout stops it (status 124): it started, found its display plugin
# and the engine, and did not fail on the file it was given.
mkdir -p "$root/tmp/run"
status=0
in_root sh -c 'cd /tmp/run && xvfb-run -a sh -c "timeout 5 sumwise /tmp/sample.txt; echo \$? >/tmp/run/status" >/tmp/run/output 2>&1' ||
    true
status="$(cat "$root/tmp/run/status" 2>/dev/null || echo "none")"
if [ "$status" != 124 ]; then
    fail "sumwise ended with status $status within 5 seconds: $(cat "$root/tmp/run/output" 2>/dev/null)"
else
    echo "sumwise ran until stopped"
fi

step "apt-get purge ${packages[*]}"
quietly in_root apt-get purge -y "${packages[@]}" || fail "apt-get purge failed"
for package in "${packages[@]}"; do
    status="$(in_root dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null || true)"
    if [ -n "$status" ] && [ "$status" != not-installed ]; then
        fail "$package is still known to dpkg after the purge"
    fi
    leftovers="$(cd "$root/var/lib/dpkg/info" && ls -d "$package".* "$package":* 2>/dev/null || true)"
    [ -z "$leftovers" ] || fail "dpkg keeps files of $package: ${leftovers//$'\n'/ }"
done
removed="$(comm -23 <(echo "$before_packages") <(installed_packages) | tr '\n' ' ')"
[ -z "$removed" ] || fail "the purge took other packages with it: $removed"
changes="$(diff <(echo "$before_files") <(system_files) || true)"
[ -z "$changes" ] || fail "the system differs after the purge from before the install:
$(grep '^[<>]' <<<"$changes" | sed 's/^</  gone:/; s/^>/  left:/' | head -n 30)"

if [ "$failed" -ne 0 ]; then
    echo "package checks failed" >&2
    exit 1
fi
echo "package checks passed: installed, ran and purged cleanly in a Debian 12 chroot"
