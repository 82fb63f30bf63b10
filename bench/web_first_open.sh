#!/usr/bin/env bash
# Builds the first-web-page benchmark (Release, no sanitizers) and runs it in a window on the display, or
# on a virtual X display with its GL when there is none: the main thread's longest stall when the first
# web view of a run comes, with the web engine started at that moment and started beforehand.
# Environment: BUILD_DIR (default <repo>/build-bench-release), JOBS (default 4), RUNS (default 5).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release-build.sh"
release_build web_first_open
export QTWEBENGINE_DISABLE_SANDBOX=${QTWEBENGINE_DISABLE_SANDBOX:-1}
if [ -n "${DISPLAY:-}" ]; then
  QT_QPA_PLATFORM=xcb "$build/bench/web_first_open" "${RUNS:-5}"
else
  xvfb-run -a -s "-screen 0 1024x1280x24" env QT_QPA_PLATFORM=xcb "$build/bench/web_first_open" "${RUNS:-5}"
fi
