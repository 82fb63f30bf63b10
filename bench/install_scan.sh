#!/usr/bin/env bash
# Builds the installed-app scan benchmark (Release, no sanitizers) and runs it RUNS times: the first scan
# and the rescans of devices holding 100, 1,000 and 5,000 apps, with the growth exponent from 100 to 5,000
# (target: at most 1.05, linear) and the icons each scan asked for (a rescan of an unchanged device: none).
# Environment: BUILD_DIR (default <repo>/build-bench-release), JOBS (default 4), RUNS (default 3),
# REPEATS (rescans at least, per size; default the program's).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/release-build.sh"
release_build install_scan
for run in $(seq 1 "${RUNS:-3}"); do
  echo "== run $run, $(uptime | sed 's/.*load/load/')"
  "$build/bench/install_scan" ${REPEATS:+"$REPEATS"}
done
