#!/usr/bin/env bash
# run-cppcheck.sh SOURCE_DIR: cppcheck over the C++ sources; exit 1 on any
# finding. Warnings, performance and portability: the style checks see each
# header alone and report members as unused that the .cpp files use. Then
# functions that nothing calls (see the second run).
set -euo pipefail
src=$1
. "$(dirname "$0")/sources.sh"
velmora_enter_checkout "$src"
mapfile -t files < <(velmora_sources .)
cppcheck --quiet --std=c++20 --language=c++ --library=qt -I . -j "$(nproc)" \
    --enable=warning,performance,portability \
    --inline-suppr --suppress=missingIncludeSystem \
    --error-exitcode=1 "${files[@]}"

# Functions nothing in the programs calls. This check needs every source in
# one run (cppcheck turns it off under -j), which is quick. The tests are
# left out, so that a function only tests call shows as well: remove it or
# make it private (tests find controls by name). One that must stay public
# says so where it is defined: // cppcheck-suppress unusedFunction ; why.
# LabelLine.cpp is a paint engine: the toolkit's painter calls its every
# override.
mapfile -t programs < <(printf '%s\n' "${files[@]}" | grep -v '^tests/')
cppcheck --quiet --std=c++20 --language=c++ --library=qt -I . \
    --enable=unusedFunction \
    --inline-suppr --suppress=missingIncludeSystem \
    --suppress=unusedFunction:clock/LabelLine.cpp \
    --error-exitcode=1 "${programs[@]}"
