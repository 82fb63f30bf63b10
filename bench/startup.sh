#!/usr/bin/env bash
# Builds the client (Release, no sanitizers) and compares its start-up with a bare Qt window of the same
# size, offscreen, in one run: the first painted frame and the resident memory after 10 s idle.
# Environment: BUILD_DIR (default <repo>/build-bench-release), JOBS (default 4), RUNS (default 5).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release-build.sh"
release_build yoquel startup_bench portal-sim
"$build/bench/startup_bench" "$build/src/yoquel" "$build/tools/portal-sim/portal-sim" "${RUNS:-5}"
