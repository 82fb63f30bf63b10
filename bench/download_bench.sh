#!/usr/bin/env bash
# Builds the download benchmarks (Release, no sanitizers) and runs them against portal-sim on loopback:
#   1. throughput of one 512 MiB package, the engine against `curl -o` (targets: wall time <= 1.10 x curl's,
#      peak RSS <= idle + 64 MiB);
#   2. crash soak: 20 SIGKILLs during two concurrent downloads, each followed by a restart.
# Environment: BUILD_DIR (default <repo>/build-dl-release), JOBS (default 4), SIZE (bytes), RUNS, KILLS.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build-dl-release}
jobs=${JOBS:-4}

command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYOQUEL_SANITIZE=OFF \
      -DYOQUEL_BUILD_TESTS=OFF -DYOQUEL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target download_bench portal-sim -j"$jobs"

echo
echo "== throughput"
"$build/bench/download_bench" throughput --size "${SIZE:-536870912}" --runs "${RUNS:-3}"
echo
echo "== crash soak"
"$build/bench/download_bench" soak --kills "${KILLS:-20}"
