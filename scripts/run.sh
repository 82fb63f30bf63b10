#!/usr/bin/env bash
# Installs what the project needs, builds it, starts the stand-in portal on loopback and the client
# against it. Ctrl-C stops both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build=${YOQUEL_BUILD_DIR:-$root/build}
port=${YOQUEL_PORTAL_PORT:-18080}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYOQUEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

"$build/tools/portal-sim/portal-sim" --port "$port" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT INT TERM
export YOQUEL_API_HOST="127.0.0.1:$port" YOQUEL_WEB_HOST="127.0.0.1:$port"

if [ -x "$build/src/yoquel" ]; then
  "$build/src/yoquel" "$@"
else
  echo "portal-sim is serving http://127.0.0.1:$port/ (Ctrl-C stops it)"
  wait $sim
fi
