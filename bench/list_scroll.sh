#!/usr/bin/env bash
# Builds the list scroll benchmark (Release, no sanitizers) and runs it: a full catalogue list of 1,000 app
# rows at scale 2, icons from the picture cache. Prints p99 and worst frame time and the memory growth
# after the first screenful (targets: p99 <= 8 ms, memory flat).
# Environment: BUILD_DIR (default <repo>/build-bench-release), JOBS (default 4), PASSES (default 4).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/release-build.sh"
release_build list_scroll
QT_QPA_PLATFORM=offscreen "$build/bench/list_scroll" "${PASSES:-4}"
