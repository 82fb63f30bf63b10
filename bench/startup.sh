#!/usr/bin/env bash
# Builds the client (Release, no sanitizers) and compares its start-up with a bare Qt window of the same
# size in one run: the first painted frame and the resident memory after 10 s idle. Offscreen, or with
# BENCH_PLATFORM=xcb in a window on the display (a virtual X display with its GL when there is none).
# Environment: BUILD_DIR (default <repo>/build-bench-release), JOBS (default 4), RUNS (default 5),
# BENCH_PLATFORM (default offscreen).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release-build.sh"
release_build yoquel startup_bench portal-sim
export QTWEBENGINE_DISABLE_SANDBOX=${QTWEBENGINE_DISABLE_SANDBOX:-1}
run=("$build/bench/startup_bench" "$build/src/yoquel" "$build/tools/portal-sim/portal-sim" "${RUNS:-5}")
if [ "${BENCH_PLATFORM:-offscreen}" = xcb ] && [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1024x1280x24" "${run[@]}"
else
  "${run[@]}"
fi
