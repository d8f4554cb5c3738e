# Shared by the install tests. Each failed check prints one line naming what is wrong; the
# script goes on with the checks that do not depend on it and exits 1 at the end.
set -euo pipefail

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
# A failure that leaves nothing else to check.
die() {
    echo "FAIL: $*" >&2
    exit 1
}
finish() {
    if [ "$failed" -ne 0 ]; then
        echo "install checks failed" >&2
        exit 1
    fi
    echo "install checks passed"
}

# A scratch folder removed on exit.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/sumwise-install-test.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Runs a command quietly; on failure shows its output.
quietly() {
    local log="$scratch/quiet.log"
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        return 1
    fi
}

# The RUNPATH entries of an ELF file, one a line.
runpath_of() {
    readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' | tr ':' '\n' | sed '/^$/d'
}

# How the installed programs are started: by themselves when they carry a RUNPATH to the
# engine; when the engine goes to a system lib dir they carry none, and the staged copy of
# the lib dir ($1) is given through LD_LIBRARY_PATH.
set_installed_libdir() {
    if [ -n "$SUMWISE_INSTALL_RPATH" ]; then
        run_installed=(env -u LD_LIBRARY_PATH)
    else
        run_installed=(env LD_LIBRARY_PATH="$1")
    fi
}

# Checks that the installed program $1 finds the engine in lib dir $2: every RUNPATH entry
# is relative to the program ($ORIGIN) and leads to libsumworks.so.0 in $2, and when the
# program needs the engine, the loader takes it from there. A build for a system lib dir
# must give the program no RUNPATH at all.
check_finds_engine() {
    local program="$1" libdir="$2" name
    name="$(basename "$program")"
    local entries
    entries="$(runpath_of "$program")"
    if [ -z "$SUMWISE_INSTALL_RPATH" ]; then
        [ -z "$entries" ] ||
            fail "$name has RUNPATH '${entries//$'\n'/:}' though the engine goes to a system lib dir"
    elif [ -z "$entries" ]; then
        fail "$name has no RUNPATH"
        return
    fi
    local entry
    while IFS= read -r entry; do
        [ -n "$entry" ] || continue
        case "$entry" in
            '$ORIGIN'/*) ;;
            *) fail "$name: RUNPATH entry '$entry' is not relative to the program"; continue ;;
        esac
        local dir
        dir="$(dirname "$program")/${entry#\$ORIGIN/}"
        if [ "$(realpath -e "$dir" 2>/dev/null)" != "$(realpath "$libdir")" ]; then
            fail "$name: RUNPATH entry '$entry' does not lead to $libdir"
        fi
    done <<<"$entries"
    if readelf -d "$program" | grep -q 'NEEDED.*\[libsumworks\.so\.0\]'; then
        local resolved
        resolved="$("${run_installed[@]}" ldd "$program" | awk '$1 == "libsumworks.so.0" { print $3 }')"
        if [ "$(realpath -e "$resolved" 2>/dev/null)" != "$(realpath "$libdir/libsumworks.so.0")" ]; then
            fail "$name: the loader takes libsumworks.so.0 from '${resolved:-nowhere}', not from $libdir"
        fi
    fi
}

# Checks that sumwise-cli $1 starts and prints its version.
check_cli_version() {
    local output
    if ! output="$("${run_installed[@]}" "$1" --version 2>&1)"; then
        fail "$1 --version failed: $output"
    elif [ "$output" != "sumwise-cli $SUMWISE_VERSION" ]; then
        fail "$1 --version printed '$output', not 'sumwise-cli $SUMWISE_VERSION'"
    fi
}

# The value of KEY in the group [GROUP] of a desktop entry FILE.
desktop_key() {  # group, key, file
    awk -v group="[$1]" -v key="$2" '
        /^\[/ { in_group = ($0 == group); next }
        in_group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
    ' "$3"
}
