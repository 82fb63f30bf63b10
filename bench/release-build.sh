# Sourced by the benchmark scripts. Sets `repo` and `build`, the one Release folder (no sanitizers,
# benchmarks on) they all share, and gives release_build TARGET..., which configures it and builds those.
# Environment: BUILD_DIR (default <repo>/build-bench-release), JOBS (default 4).
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench-release}

release_build() {
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYOQUEL_SANITIZE=OFF \
        -DYOQUEL_BUILD_TESTS=OFF -DYOQUEL_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j"${JOBS:-4}" --target "$@"
}
