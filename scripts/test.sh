#!/usr/bin/env bash
# Builds everything (installing any missing Debian package first) and runs
# every test. Display and sound tests start their own Xvfb and sound server.
# What run.sh built is reused as it is.
set -euo pipefail
. "$(dirname "$0")/configure.sh"
bash "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --parallel "$jobs"
