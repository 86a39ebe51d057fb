#!/usr/bin/env bash
# Installs the packages (when missing), configures and builds into ./build (or $BUILD_DIR).
# Usage: scripts/build.sh [target...]   (no target: everything but the benchmarks, which are
# built when named)
# JOBS sets the number of parallel jobs (default: two more than the cores, so that a job
# waiting on the disk or a link leaves no core idle, and a build on a machine busy with
# other work gets its share of it); CMAKE_ARGS adds configure options.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(($(nproc) + 2))}
cmake -S . -B "$BUILD_DIR" -G Ninja ${CMAKE_ARGS:-}
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$BUILD_DIR" --parallel "$JOBS" "${targets[@]}"
