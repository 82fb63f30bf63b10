#!/usr/bin/env bash
# Builds the client (Release, no sanitizers) and compares its start-up with a bare Qt window of the same
# size, offscreen, in one run: the first painted frame and the resident memory after 10 s idle.
# Environment: BUILD_DIR (default <repo>/build-startup-release), JOBS (default 4), RUNS (default 5).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build-startup-release}
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYOQUEL_SANITIZE=OFF \
      -DYOQUEL_BUILD_TESTS=OFF -DYOQUEL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target yoquel startup_bench portal-sim -j"${JOBS:-4}"
"$build/bench/startup_bench" "$build/src/yoquel" "$build/tools/portal-sim/portal-sim" "${RUNS:-5}"
