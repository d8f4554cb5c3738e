#!/usr/bin/env bash
# Builds Sumwise (installing what it needs on first use) and starts it. Arguments go to the
# program: the first one is a file to hash at once.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/main" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build/main" --target sumwise -j2
exec "$top/build/main/app/sumwise" "$@"
