#!/usr/bin/env bash
# check-format.sh SOURCE_DIR [--fix]: checks that every C++ source follows
# .clang-format (exit 1 and the differences when not); --fix rewrites them.
set -euo pipefail
src=$1
. "$(dirname "$0")/sources.sh"
velmora_enter_checkout "$src"
mapfile -t files < <(velmora_sources .)
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no C++ sources found under $src" >&2; exit 1; }
if [ "${2:-}" = --fix ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "FAIL: run 'cmake --build build --target format' (clang-format -i) and commit the result" >&2
    exit 1
fi
