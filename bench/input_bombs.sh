#!/usr/bin/env bash
# Builds the hostile-input probe (Release, no sanitizers) and runs each case in a process of its own: the
# picture bombs of the hostile corpus served as an app icon, and a 200 MB list reply with and without
# Content-Length. Prints per case what the client ended with, wall time and peak resident memory.
# Environment: BUILD_DIR (default <repo>/build-bench-release), JOBS (default 4), REPLY_BYTES (default 200 MiB).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/release-build.sh"
release_build input_bombs
corpus="$repo/tests/fixtures/hostile"
for f in picture-png-20000x20000.png picture-jpeg-60000x60000.jpg picture-jpeg-progressive-8000x8000.jpg \
         picture-gif-65535x65535.gif; do
  QT_QPA_PLATFORM=offscreen "$build/bench/input_bombs" picture "$corpus/$f"
done
bytes=${REPLY_BYTES:-209715200}
QT_QPA_PLATFORM=offscreen "$build/bench/input_bombs" reply "$bytes"
QT_QPA_PLATFORM=offscreen "$build/bench/input_bombs" reply "$bytes" --no-length
