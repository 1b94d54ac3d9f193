#!/usr/bin/env bash
# run-cppcheck.sh SOURCE_DIR: cppcheck over the C++ sources; exit 1 on any
# finding. Warnings, performance and portability: the style checks see each
# header alone and report members as unused that the .cpp files use.
set -euo pipefail
src=$1
. "$(dirname "$0")/sources.sh"
velmora_enter_checkout "$src"
mapfile -t files < <(velmora_sources .)
cppcheck --quiet --std=c++20 --language=c++ --library=qt -I . -j "$(nproc)" \
    --enable=warning,performance,portability \
    --inline-suppr --suppress=missingIncludeSystem \
    --error-exitcode=1 "${files[@]}"
