# Sourced by the benchmark scripts: where the project is, and the Windows build they measure.
bench_source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# bench_build [BUILD_DIR] [TARGET...]: the cross build to measure (default build/cross-test, configured
# with its preset when missing), brought up to date for TARGETs (all when none); sets BENCH_BUILD to
# its absolute path.
bench_build() {
  local build=${1:-$bench_source_dir/build/cross-test}
  shift || true
  if [[ ! -f $build/CMakeCache.txt ]]; then
    [[ $build == "$bench_source_dir/build/cross-test" ]] || { echo "no CMake build in $build" >&2; exit 1; }
    (cd "$bench_source_dir" && cmake --preset cross-test >/dev/null)
  fi
  BENCH_BUILD=$(cd "$build" && pwd)
  cmake --build "$BENCH_BUILD" ${1:+--target "$@"} >&2
}
