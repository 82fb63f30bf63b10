#!/usr/bin/env bash
# Builds the hostile-input probe (Release, no sanitizers) and runs each case in a process of its own: the
# picture bombs of the hostile corpus and genuine large pictures served as an app icon (the genuine ones
# also to a full-screen page), progressive JPEGs of many scans, a quit while two such decodes run, and a
# 200 MB list reply with and without Content-Length. Prints per case what the client ended with, wall time,
# the main thread's longest stall and peak resident memory.
# Environment: BUILD_DIR (default <repo>/build-bench-release), JOBS (default 4), REPLY_BYTES (default 200 MiB),
# PICTURES (default: every case below; a list of file names to run only those), LIMIT (seconds a case may
# take, default 300).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/release-build.sh"
release_build input_bombs
corpus="$repo/tests/fixtures/hostile"
generated=$(mktemp -d)
trap 'rm -rf "$generated"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bench/input_bombs" genuine "$generated"
QT_QPA_PLATFORM=offscreen "$build/bench/input_bombs" scans "$generated"
probe() { QT_QPA_PLATFORM=offscreen timeout "${LIMIT:-300}" "$build/bench/input_bombs" "$@" || echo "$* ended with $?"; }
hostile=(picture-png-20000x20000.png picture-jpeg-60000x60000.jpg picture-jpeg-progressive-8000x8000.jpg
         picture-gif-65535x65535.gif picture-gif-16x16-frame-65535x65535.gif
         picture-jpeg-multiscan-32000x32000.jpg picture-jpeg-multiscan-444-32000x32000.jpg
         picture-jpeg-multiscan-sof1-32000x32000.jpg picture-jpeg-multiscan-arithmetic-32000x32000.jpg
         picture-jpeg-one-scan-32000x32000.jpg)
scans=(picture-jpeg-progressive-20001-scans-4096x4096.jpg picture-jpeg-progressive-256-scans-4096x4096.jpg)
pictures=(${PICTURES:-${hostile[*]} ${scans[*]} genuine-jpeg-4000x3000.jpg genuine-jpeg-progressive-4000x3000.jpg
          genuine-png-4000x3000.png})
for f in "${pictures[@]}"; do
  if [[ $f == genuine-* ]]; then
    probe picture "$generated/$f"
    probe picture "$generated/$f" 320x480
  elif [[ -f $generated/$f ]]; then
    probe picture "$generated/$f"
  else
    probe picture "$corpus/$f"
  fi
done
[[ -z ${PICTURES:-} || ${PICTURES} == *20001-scans* ]] && probe quit "$generated/${scans[0]}"
[[ -n ${PICTURES:-} ]] && exit 0
bytes=${REPLY_BYTES:-209715200}
QT_QPA_PLATFORM=offscreen "$build/bench/input_bombs" reply "$bytes"
QT_QPA_PLATFORM=offscreen "$build/bench/input_bombs" reply "$bytes" --no-length
