#!/usr/bin/env bash
# Builds the Debian packages as Debian builds them (dpkg-buildpackage -us -uc -b: configure,
# build, the whole test suite unless DEB_BUILD_OPTIONS holds nocheck, install, split) and
# checks them and the .changes with lintian, which must report no error and no warning.
# The working tree (tracked files and new ones git does not ignore) is copied to
# build/packages/sumwise-<version>/ first, so the build leaves the tree alone; the .deb
# files, the .changes and the .buildinfo land in build/packages/.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"

out="$top/build/packages"
version="$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)"
arch="$(dpkg --print-architecture)"
source_copy="$out/sumwise-$version"
rm -rf "$source_copy"
rm -f "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo
mkdir -p "$source_copy"
if git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$top" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf -) | tar -xf - -C "$source_copy"
else
    tar -C "$top" --exclude=./build -cf - . | tar -xf - -C "$source_copy"
fi

build_options="${DEB_BUILD_OPTIONS:-}"
[[ "$build_options" == *parallel=* ]] || build_options="parallel=2 $build_options"
echo "== dpkg-buildpackage -us -uc -b (DEB_BUILD_OPTIONS='$build_options') =="
(cd "$source_copy" && DEB_BUILD_OPTIONS="$build_options" dpkg-buildpackage -us -uc -b)

changes="$out/sumwise_${version}_${arch}.changes"
echo "== lintian =="
lintian --fail-on error,warning "$changes"
echo "== packages in $out =="
(cd "$out" && ls -1 ./*.deb)
