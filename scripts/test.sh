#!/usr/bin/env bash
# Builds everything (installing any missing Debian package first) and runs
# every test. Display and sound tests start their own Xvfb and sound server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# CI builds with warnings as errors.
bash "$root/scripts/build.sh" -DVELMORA_WERROR=ON
cd "$root/build"
ctest --output-on-failure --parallel "$(nproc)"
