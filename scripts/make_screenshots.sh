#!/usr/bin/env bash
# Makes the pictures of the documentation and the AppStream file again from the fixtures in
# docs/screenshots/fixture: the main window with the verdict on a download beside its checksum
# file, and the verify window over a list with a good, a changed and a missing file. Each is
# taken on a display of its own (Xvfb, 1024x600, openbox) with settings of a home folder made for
# the run, so that nothing of the user's own setup shows. Where the script may make a mount
# namespace (as root, or where user namespaces are allowed), that home is /home/yuki on a tmpfs
# of its own, so that the paths shown are those of a user's machine.
#
#   scripts/make_screenshots.sh [BUILD_DIR]     # default build/main; pictures in docs/images
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build/main}"
program="$build/app/sumwise"
images="$top/docs/images"

for tool in Xvfb openbox import xdotool dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh" >&2; exit 1; }
done
if [ ! -x "$program" ]; then
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target sumwise -j2
fi

# Once, into a mount namespace of its own, where a tmpfs over /home holds the home folder.
if [ -z "${SUMWISE_SHOTS_NAMESPACE:-}" ]; then
    export SUMWISE_SHOTS_NAMESPACE=1
    for how in "--mount" "--mount --map-root-user"; do
        # shellcheck disable=SC2086
        if unshare $how --propagation private true 2>/dev/null; then
            # shellcheck disable=SC2086
            exec unshare $how --propagation private "$0" "$build"
        fi
    done
fi
work="$(mktemp -d)"
home="$work/home"
if [ "${SUMWISE_SHOTS_NAMESPACE:-}" = 1 ] && mount -t tmpfs sumwise-shots /home 2>/dev/null; then
    home=/home/yuki
fi
pids=()
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap stop_all EXIT

# The fixtures are copied, so that the file names shown are short and the same on every machine.
mkdir -p "$home/.config" "$work/runtime" "$images"
cp -r "$top/docs/screenshots/fixture" "$home/Downloads"
# The file panel starts folded: it would show the folders of this machine's root.
mkdir -p "$home/.config/sumwise"
cat >"$home/.config/sumwise/Sumwise.config" <<'CONFIG'
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Config version="1.0">
  <InitialShowShell>False</InitialShowShell>
</Config>
CONFIG
chmod 700 "$work/runtime"

display=""
for number in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
        display=":$number"
        break
    fi
done
[ -n "$display" ] || { echo "no free X display between :90 and :120" >&2; exit 1; }

Xvfb "$display" -screen 0 1024x600x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
export DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# Starts the program with `arguments`, waits for the window whose title matches `title` and for
# `settle` seconds of work, saves the window with its frame as `picture` and ends the program.
take() {
    local picture="$1" title="$2" settle="$3"
    shift 3
    (cd "$home/Downloads" && exec dbus-run-session -- "$program" "$@") >/dev/null 2>&1 &
    local session=$!
    local window
    window="$(xdotool search --sync --onlyvisible --name "$title" | head -n 1)"
    xdotool windowmove --sync "$window" 24 16
    sleep "$settle"
    import -silent -frame -window "$window" "$images/$picture"
    kill "$(xdotool getwindowpid "$window")" 2>/dev/null || true
    wait "$session" 2>/dev/null || true
    echo "made $images/$picture"
}

take main-window.png '^Sumwise$' 3 "$home/Downloads/example-2.4.1.tar.gz"
take verify-window.png 'SHA256SUMS' 3 --verify "$home/Downloads/release/SHA256SUMS"
