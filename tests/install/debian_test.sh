#!/usr/bin/env bash
# Checks the Debian packaging files (debian/) against the build: the packages carry the
# project's version, and the library's symbols file names exactly what the built library
# exports, so that a version bump or a new export cannot be forgotten there.
# Settings come from the environment (see CMakeLists.txt beside this script).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

debian="$SUMWISE_SOURCE_DIR/debian"

version="$(dpkg-parsechangelog -l "$debian/changelog" -S Version)" || die "debian/changelog cannot be read"
# The upstream part: without an epoch and a Debian revision.
upstream="${version#*:}"
upstream="${upstream%-*}"
[ "$upstream" = "$SUMWISE_VERSION" ] ||
    fail "debian/changelog is at version $version, the project at $SUMWISE_VERSION"

library="$SUMWISE_BUILD_DIR/engine/libsumworks.so.0"
[ -f "$library" ] || die "the built library $library is missing"
# As the symbols file writes them: NAME@NODE, the version node itself as NODE@NODE.
exported="$(nm -D --defined-only "$library" |
    awk '$2 == "A" { print $3 "@" $3; next } { sub("@@", "@", $3); print $3 }' | sort)"
listed="$(sed -n 's/^ \([^ @]*@[^ ]*\) .*/\1/p' "$debian/libsumworks0.symbols" | sort)"
# Every export sits under a version node: a name without one would bind to any library's.
unversioned="$(echo "$exported" | grep -v '@SUMWORKS_' || true)"
[ -z "$unversioned" ] || fail "exports without a version node: $unversioned"
[ "$exported" = "$listed" ] ||
    fail "debian/libsumworks0.symbols does not list what the library exports:
$(diff <(echo "$listed") <(echo "$exported") | sed -n 's/^</  only in the symbols file:/p; s/^>/  only exported:/p')"
while read -r name min_version; do
    dpkg --compare-versions "$min_version" le "$upstream" ||
        fail "debian/libsumworks0.symbols gives $name version $min_version, later than $upstream"
done < <(sed -n 's/^ \([^ @]*\)@[^ ]* \([^ ]*\).*/\1 \2/p' "$debian/libsumworks0.symbols")

finish
