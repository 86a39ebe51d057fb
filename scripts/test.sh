#!/usr/bin/env bash
# Installs, builds and runs every test; prints CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
cd "$BUILD_DIR"
# One test more than the cores: on a machine busy with other work the suite then takes its
# share of the cores (on two cores beside stress-ng --cpu 2: 1,917 s at two, 1,498 s at
# three, the tests' timeouts and waits with as much room as before).
ctest --output-on-failure --parallel "$(($(nproc) + 1))" --timeout 600
