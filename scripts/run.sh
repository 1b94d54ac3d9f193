#!/usr/bin/env bash
# Builds the three programs (installing any missing Debian package that
# building and running need) and runs the clock. The tests are not built
# here; test.sh builds them in the same tree, beside what this built.
set -euo pipefail
. "$(dirname "$0")/configure.sh"
bash "$root/scripts/setup.sh" run
if [ -f "$build/CMakeCache.txt" ]; then
    configure # as it was: with the tests once test.sh configured them
else
    configure -DVELMORA_BUILD_TESTS=OFF
fi
build_targets Zantor KivRDel KivRegM
exec "$build/clock/Zantor" "$@"
