#!/usr/bin/env bash
# Builds the clock (installing any missing Debian package first) and runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
exec "$root/build/clock/Zantor"
