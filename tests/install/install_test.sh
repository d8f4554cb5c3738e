#!/usr/bin/env bash
# Installs the build tree into a staging prefix and checks the result as a user of the
# installed tree would meet it: the programs start and find the engine by themselves, the
# development files build a program outside the project (through the CMake package and
# through pkg-config), and the desktop files and manual pages are valid.
# Settings come from the environment (see CMakeLists.txt beside this script).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

stage="$scratch/stage"
quietly "$CMAKE_COMMAND" --install "$SUMWISE_BUILD_DIR" --prefix "$stage" ||
    die "cmake --install into a staging prefix failed"

bindir="$stage/$SUMWISE_BINDIR"
libdir="$stage/$SUMWISE_LIBDIR"
includedir="$stage/$SUMWISE_INCLUDEDIR"
datadir="$stage/$SUMWISE_DATADIR"
mandir="$stage/$SUMWISE_MANDIR"
set_installed_libdir "$libdir"

# Programs.
for program in sumwise sumwise-cli; do
    if [ ! -x "$bindir/$program" ]; then
        fail "$program is not installed in $SUMWISE_BINDIR"
        continue
    fi
    check_finds_engine "$bindir/$program" "$libdir"
done
if [ -x "$bindir/sumwise" ] && ! readelf -d "$bindir/sumwise" | grep -q 'NEEDED.*\[libsumworks\.so\.0\]'; then
    fail "sumwise does not name libsumworks.so.0 as a needed library"
fi
[ -x "$bindir/sumwise-cli" ] && check_cli_version "$bindir/sumwise-cli"

# The library under its SONAME, and the development link to it.
if [ ! -f "$libdir/libsumworks.so.0" ]; then
    fail "libsumworks.so.0 is not installed in $SUMWISE_LIBDIR"
else
    soname="$(readelf -d "$libdir/libsumworks.so.0" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
    [ "$soname" = "libsumworks.so.0" ] || fail "the library's SONAME is '$soname', not libsumworks.so.0"
    [ "$(realpath -e "$libdir/libsumworks.so" 2>/dev/null)" = "$(realpath "$libdir/libsumworks.so.0")" ] ||
        fail "libsumworks.so (the link for linking) does not lead to libsumworks.so.0"
fi
for header in sumworks.h sumworks.hpp; do
    cmp -s "$includedir/$header" "$SUMWISE_SOURCE_DIR/engine/include/$header" ||
        fail "the installed $header is missing or differs from engine/include/$header"
done

# Nothing installed as text may point back into the source or build tree: the installed
# tree must work after the build folder is gone, and under any prefix.
leaks="$(grep -rIl -e "$SUMWISE_BUILD_DIR" -e "$SUMWISE_SOURCE_DIR" "$stage" || true)"
[ -z "$leaks" ] || fail "installed files name the source or build tree: ${leaks//$'\n'/ }"

# Programs outside the project, built against the staging prefix.
sample="$scratch/sample.bin"
seq 1 50000 >"$sample"
expected="$(sha256sum "$sample" | cut -d' ' -f1)"
if [ -x "$bindir/sumwise-cli" ]; then
    line="$(cd "$scratch" && "${run_installed[@]}" "$bindir/sumwise-cli" sample.bin 2>&1)"
    [ "$line" = "$expected  sample.bin" ] ||
        fail "the installed sumwise-cli printed '$line', not '$expected  sample.bin'"
fi
consumer_source="$SUMWISE_SOURCE_DIR/tests/install/consumer"

check_consumer_output() {  # how it was built, its output
    if [ "${2,,}" != "$expected" ]; then
        fail "the program built through $1 printed '$2', not the file's SHA-256 $expected"
    fi
}

if ! quietly "$CMAKE_COMMAND" -S "$consumer_source" -B "$scratch/consumer-cmake" \
        -DCMAKE_PREFIX_PATH="$stage" -DSUMWORKS_EXPECTED_PREFIX="$stage" \
        -DSUMWORKS_EXPECTED_VERSION="$SUMWISE_VERSION"; then
    fail "a project using find_package(Sumworks $SUMWISE_VERSION) does not configure"
elif ! quietly "$CMAKE_COMMAND" --build "$scratch/consumer-cmake"; then
    fail "a project linking Sumworks::sumworks does not build"
elif ! output="$(env -u LD_LIBRARY_PATH "$scratch/consumer-cmake/consumer" "$sample" 2>&1)"; then
    fail "the program built through find_package(Sumworks) failed: $output"
else
    check_consumer_output "find_package(Sumworks)" "$output"
fi

export PKG_CONFIG_LIBDIR="$libdir/pkgconfig"
unset PKG_CONFIG_PATH
if ! version="$(pkg-config --modversion sumworks 2>&1)"; then
    fail "pkg-config does not find sumworks.pc in $SUMWISE_LIBDIR/pkgconfig: $version"
else
    [ "$version" = "$SUMWISE_VERSION" ] || fail "sumworks.pc says version '$version', not $SUMWISE_VERSION"
    # shellcheck disable=SC2046  # the flags are meant to be split into words
    if ! quietly cc -o "$scratch/consumer-pc" "$consumer_source/consumer.c" \
            $(pkg-config --cflags --libs sumworks); then
        fail "a program does not build with 'pkg-config --cflags --libs sumworks'"
    elif ! output="$(LD_LIBRARY_PATH="$libdir" "$scratch/consumer-pc" "$sample" 2>&1)"; then
        fail "the program built through pkg-config failed: $output"
    else
        check_consumer_output "pkg-config" "$output"
    fi
fi

# Desktop entry, icon and AppStream metadata, tied together by the application id.
desktop="$datadir/applications/$SUMWISE_APP_ID.desktop"
metainfo="$datadir/metainfo/$SUMWISE_APP_ID.metainfo.xml"
if [ ! -f "$desktop" ]; then
    fail "the desktop entry $SUMWISE_APP_ID.desktop is not installed"
else
    report="$(desktop-file-validate "$desktop" 2>&1)" && [ -z "$report" ] ||
        fail "desktop-file-validate rejects the desktop entry: $report"
    exec_line="$(desktop_key "Desktop Entry" Exec "$desktop")"
    [ "$exec_line" = "sumwise %f" ] || fail "the desktop entry runs '$exec_line', not 'sumwise %f'"
    # The actions a file manager offers beside opening: hash the file, verify a checksum file.
    actions="$(desktop_key "Desktop Entry" Actions "$desktop")"
    [ "$actions" = "hash-file;verify-checksums;" ] ||
        fail "the desktop entry's actions are '$actions', not 'hash-file;verify-checksums;'"
    for action in "hash-file|sumwise %f" "verify-checksums|sumwise --verify %f"; do
        exec_line="$(desktop_key "Desktop Action ${action%%|*}" Exec "$desktop")"
        [ "$exec_line" = "${action#*|}" ] ||
            fail "the desktop action ${action%%|*} runs '$exec_line', not '${action#*|}'"
    done
    icon="$(desktop_key "Desktop Entry" Icon "$desktop")"
    [ -f "$datadir/icons/hicolor/scalable/apps/$icon.svg" ] ||
        fail "the desktop entry's icon '$icon' is not installed in the hicolor theme"
fi
if [ ! -f "$metainfo" ]; then
    fail "the AppStream file $SUMWISE_APP_ID.metainfo.xml is not installed"
else
    report="$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1)" ||
        fail "appstreamcli rejects the AppStream file: $report"
    launchable="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")"
    [ -f "$datadir/applications/$launchable" ] ||
        fail "the AppStream file launches '$launchable', which is not installed"
    for binary in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo"); do
        [ -x "$bindir/$binary" ] || fail "the AppStream file provides '$binary', which is not installed"
    done
fi

# The checksum files' MIME type: a valid shared MIME package whose names land in a database
# built from it, and which the desktop entry opens.
mime_package="$datadir/mime/packages/$SUMWISE_APP_ID.xml"
if [ ! -f "$mime_package" ]; then
    fail "the MIME package $SUMWISE_APP_ID.xml is not installed in mime/packages"
else
    report="$(xmllint --noout "$mime_package" 2>&1)" || fail "xmllint rejects the MIME package: $report"
    mime_db="$scratch/mime"
    mkdir -p "$mime_db/packages"
    cp "$mime_package" "$mime_db/packages/"
    # The scratch folder as the data folder, or it warns that no program would find the database.
    if ! report="$(XDG_DATA_HOME="$scratch" update-mime-database "$mime_db" 2>&1)" ||
            [ -n "$report" ]; then
        fail "update-mime-database does not take the MIME package cleanly: $report"
    else
        # Names in lower case match in any case; ":cs" marks those matched as written.
        for glob in sha256sums crc16sums crc32sums checksums.txt sha256sum.txt "*.DIGEST:cs" \
            "*.sha256" "*.sfv" "*.DIGESTS:cs" "*-CHECKSUM:cs" "*.sha256sums" "*-sha256sums" \
            "*_sha256sums.txt"; do
            grep -qxF "50:text/x-checksum:$glob" "$mime_db/globs2" ||
                fail "the built MIME database lacks the glob $glob"
        done
        grep -qxF "text/x-checksum text/plain" "$mime_db/subclasses" ||
            fail "the built MIME database does not make text/x-checksum a kind of text/plain"
    fi
    for type in text/x-checksum text/plain; do
        [[ ";$(desktop_key "Desktop Entry" MimeType "$desktop" 2>/dev/null);" == *";$type;"* ]] ||
            fail "the desktop entry does not list $type"
    done
fi

# Manual pages: present and rendered without warnings.
for page in sumwise.1 sumwise-cli.1; do
    if [ ! -f "$mandir/man1/$page" ]; then
        fail "the manual page $page is not installed"
        continue
    fi
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$mandir/man1/$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "the manual page $page renders with warnings: $warnings"
done

finish
