#!/usr/bin/env bash
# Builds the download benchmarks (Release, no sanitizers) and runs them against portal-sim on loopback:
#   1. throughput of one 512 MiB package, the engine against `curl -o` (targets: wall time <= 1.10 x curl's,
#      peak RSS <= idle + 64 MiB);
#   2. crash soak: 20 SIGKILLs during two concurrent downloads, each followed by a restart;
#   3. resume after a kill at full speed: bytes fetched twice and the rest against `curl -r`;
#   4. the longest main-thread stall during a 2 GiB download that restarts from byte 0, in each of 5 runs
#      (`download_bench stall --trace` also names the call the main thread was in during each gap);
#   5. durable progress: the same download with syncs and with syncing switched off.
# Environment: BUILD_DIR (default <repo>/build-bench-release), JOBS (default 4), SIZE (bytes), RUNS, KILLS,
# STALL_SIZE (bytes, default 2 GiB), STALL_RUNS (default 5).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/release-build.sh"

command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }
release_build download_bench portal-sim

echo
echo "== throughput"
"$build/bench/download_bench" throughput --size "${SIZE:-536870912}" --runs "${RUNS:-3}"
echo
echo "== crash soak"
"$build/bench/download_bench" soak --kills "${KILLS:-20}"
echo
echo "== resume after a kill"
"$build/bench/download_bench" resume --size "${SIZE:-536870912}" --runs "${RUNS:-7}"
echo
echo "== main-thread stall"
"$build/bench/download_bench" stall --size "${STALL_SIZE:-2147483648}" --runs "${STALL_RUNS:-5}"
echo
echo "== durable progress"
"$build/bench/download_bench" durable --size "${SIZE:-536870912}" --runs "${RUNS:-5}"
