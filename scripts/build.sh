#!/usr/bin/env bash
# Installs what is missing for building and testing, then configures and
# builds everything, the tests included, into build/.
set -euo pipefail
. "$(dirname "$0")/configure.sh"
bash "$root/scripts/setup.sh" test
configure -DVELMORA_BUILD_TESTS=ON "$@"
build_targets
