#!/usr/bin/env bash
# Builds the list scroll benchmark (Release, no sanitizers) and runs it: a full catalogue list of 1,000 app
# rows at scale 2, icons from the picture cache. Prints p99 and worst frame time and the memory growth
# after the first screenful (targets: p99 <= 8 ms, memory flat).
# Environment: BUILD_DIR (default <repo>/build-bench-release), JOBS (default 3), PASSES (default 4).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench-release}
jobs=${JOBS:-3}

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYOQUEL_SANITIZE=OFF \
      -DYOQUEL_BUILD_TESTS=OFF -DYOQUEL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target list_scroll -j"$jobs"
QT_QPA_PLATFORM=offscreen "$build/bench/list_scroll" "${PASSES:-4}"
