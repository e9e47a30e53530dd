#!/bin/sh
# Runs the benchmarks of the build and prints their figures: frames per second
# of the shadow scene at 500x375 and 1920x1080 on one thread (REF) and on all
# cores (HAL), and the fill rate of the stencil-only pass.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${UMBRA_BUILD_DIR:-$here/build}
status=0
for b in "$build"/bench/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=2 "$@" || status=1
done
exit $status
