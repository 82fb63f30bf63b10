#!/usr/bin/env bash
# Builds the row-write benchmark (Release, no sanitizers) and runs it RUNS times: what a pause tap and an
# installation's end cost the main thread now that their rows are written when they happen (target: no write
# longer than a frame, 16.7 ms).
# Environment: BUILD_DIR (default <repo>/build-bench-release), JOBS (default 4), RUNS (default 3),
# WRITES (per figure; default the program's), BENCH_HOME (where the sandbox goes; default under $HOME).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/release-build.sh"
release_build row_write_bench
for run in $(seq 1 "${RUNS:-3}"); do
  echo "== run $run, $(uptime | sed 's/.*load/load/')"
  "$build/bench/row_write_bench" ${WRITES:+"$WRITES"}
done
