#!/usr/bin/env bash
# Builds the Debian package of the build tree with cpack into a scratch folder and checks
# it without installing it: its control fields, that its dependencies come from the
# libraries it links (and not from its own engine library), that it holds every installed
# file under /usr, and that the programs unpacked from it find the engine by themselves.
# Settings come from the environment (see CMakeLists.txt beside this script).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

quietly "$CPACK_COMMAND" -G DEB --config "$SUMWISE_BUILD_DIR/CPackConfig.cmake" -B "$scratch/out" ||
    die "cpack -G DEB failed"
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || die "cpack made no single .deb file: ${debs[*]}"
deb="${debs[0]}"
field() {
    dpkg-deb -f "$deb" "$1"
}

# Control fields.
[ "$(field Package)" = "sumwise" ] || fail "the package is named '$(field Package)', not sumwise"
[ "$(field Version)" = "$SUMWISE_VERSION" ] || fail "the package version is '$(field Version)', not $SUMWISE_VERSION"
[ "$(field Section)" = "utils" ] || fail "the package section is '$(field Section)', not utils"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "the package architecture is '$(field Architecture)', not this machine's"
for name in Maintainer Homepage Description; do
    [ -n "$(field "$name")" ] || fail "the package has no $name field"
done

# Dependencies: one entry per package name, for the libraries the programs and the engine
# link (found by dpkg-shlibdeps), plus Qt's display plugins, which are loaded at run time.
depends="$(field Depends)"
names="$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | sed '/^$/d')"
missing=()
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
    grep -qx "$needed" <<<"$names" || missing+=("$needed")
done
[ ${#missing[@]} -eq 0 ] || fail "Depends does not name ${missing[*]}: '$depends'"
if grep -q 'sumworks\|^sumwise$' <<<"$names"; then
    fail "the package depends on its own engine library: $depends"
fi

# Contents: every file under /usr, and all the installed parts.
contents="$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's:^\./:/:')"
outside="$(grep -v '^/usr/' <<<"$contents" | grep -v '/$' | head -n 5 || true)"
[ -z "$outside" ] || fail "the package installs outside /usr: ${outside//$'\n'/ }"
libdir="/usr/$SUMWISE_LIBDIR"
missing=()
for file in \
        /usr/bin/sumwise /usr/bin/sumwise-cli \
        "$libdir/libsumworks.so.0" "$libdir/libsumworks.so" \
        "/usr/$SUMWISE_INCLUDEDIR/sumworks.h" \
        "$libdir/pkgconfig/sumworks.pc" "$libdir/cmake/Sumworks/SumworksConfig.cmake" \
        "/usr/share/applications/$SUMWISE_APP_ID.desktop" \
        "/usr/share/icons/hicolor/scalable/apps/$SUMWISE_APP_ID.svg" \
        "/usr/share/metainfo/$SUMWISE_APP_ID.metainfo.xml"; do
    grep -qxF "$file" <<<"$contents" || missing+=("$file")
done
for page in sumwise.1 sumwise-cli.1; do
    grep -qx "/usr/share/man/man1/$page\(\.gz\)\?" <<<"$contents" || missing+=("/usr/share/man/man1/$page")
done
[ ${#missing[@]} -eq 0 ] || fail "the package does not hold ${missing[*]}"

# The unpacked programs start and find the unpacked engine.
root="$scratch/root"
dpkg-deb -x "$deb" "$root" || die "dpkg-deb -x cannot unpack the package"
for program in sumwise sumwise-cli; do
    [ -x "$root/usr/bin/$program" ] && check_finds_engine "$root/usr/bin/$program" "$root$libdir"
done
[ -x "$root/usr/bin/sumwise-cli" ] && check_cli_version "$root/usr/bin/sumwise-cli"

finish
