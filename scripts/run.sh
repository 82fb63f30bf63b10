#!/usr/bin/env bash
# Installs what the project needs, builds it, starts the stand-in portal on loopback and the client
# against it. Ctrl-C stops both (the client saves its download lists on the way out).
#
# Without a display (no DISPLAY, no WAYLAND_DISPLAY) the client runs on a virtual X display and writes
# pictures of what it shows into YOQUEL_SCREENSHOT_DIR (default: <build>/screenshots): one every few
# seconds and one after each change of screen; latest.png is always the newest. YOQUEL_RUN_SECONDS=N
# stops the client after N seconds.
#
# A stand-in device that was never used starts lived in: a few of the portal's apps installed at older
# versions than the portal offers and one of them with save data (tools/device-seed). YOQUEL_DEVICE=empty
# leaves a new device empty; a device in use is never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build=${YOQUEL_BUILD_DIR:-$root/build}
port=${YOQUEL_PORTAL_PORT:-18080}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYOQUEL_BUILD_TESTS=OFF \
  -DYOQUEL_BUILD_BENCH=OFF >/dev/null
# Only what this script runs: the stand-in portal, the client and the tool that fills a new device (the
# libraries and modules the client loads come with it).
known=$(ninja -C "$build" -t targets all)
targets=(portal-sim)
for target in yoquel device-seed; do
  if grep -q "^$target: " <<<"$known"; then
    targets+=("$target")
  fi
done
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

"$build/tools/portal-sim/portal-sim" --port "$port" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT INT TERM
# The stand-in portal plays every portal host: API, web site, pictures and videos.
export YOQUEL_API_HOST="127.0.0.1:$port" YOQUEL_WEB_HOST="127.0.0.1:$port" \
  YOQUEL_PICTURE_HOST="127.0.0.1:$port" YOQUEL_VIDEO_HOST="127.0.0.1:$port"

if [ ! -x "$build/src/yoquel" ]; then
  echo "portal-sim is serving http://127.0.0.1:$port/ (Ctrl-C stops it)"
  wait $sim
  exit 0
fi

if [ "${YOQUEL_DEVICE:-lived-in}" = lived-in ] && [ -x "$build/tools/device-seed/device-seed" ]; then
  "$build/tools/device-seed/device-seed" || echo "The stand-in device stays as it was"
fi

client=("$build/src/yoquel" "$@")
# The web engine's sandbox refuses to start as root and takes the client down with it.
if [ "$(id -u)" = 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=${QTWEBENGINE_DISABLE_SANDBOX:-1}
fi
if [ -n "${YOQUEL_RUN_SECONDS:-}" ]; then
  client=(timeout -s TERM "$YOQUEL_RUN_SECONDS" "${client[@]}")
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export YOQUEL_SCREENSHOT_DIR=${YOQUEL_SCREENSHOT_DIR:-$build/screenshots}
  mkdir -p "$YOQUEL_SCREENSHOT_DIR"
  echo "No display: the client runs on a virtual display; pictures of its screen go to $YOQUEL_SCREENSHOT_DIR"
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1024x1280x24" "${client[@]}" || true
  elif command -v Xvfb >/dev/null; then
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1024x1280x24 -nolisten tcp &
    xvfb=$!
    trap 'kill $sim $xvfb 2>/dev/null || true' EXIT INT TERM
    sleep 1
    DISPLAY=$display "${client[@]}" || true
  else
    echo "No Xvfb: running offscreen instead"
    QT_QPA_PLATFORM=offscreen "${client[@]}" || true
  fi
  echo "Pictures of the run: $YOQUEL_SCREENSHOT_DIR"
else
  "${client[@]}"
fi
