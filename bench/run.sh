#!/usr/bin/env bash
# Runs the benchmarks and prints their figures: first the project's own (frames
# per second of the shadow scene on one thread (REF) and on all cores (HAL), the
# fill rate of the stencil-only pass, the time to build the shadow volume of a
# large mesh), then the side-by-side table of the same frame on Umbra and on the
# peer renderers (bench/peers.sh).
#   bench/run.sh                   all of it
#   bench/run.sh own [ARGS...]     the project's benchmarks only; ARGS go to each (Google Benchmark's flags)
#   bench/run.sh peers [ARGS...]   the peer table only; ARGS as bench/peers.sh takes them (--reps, --seconds,
#                                  cells such as 1:500x375 or 1:1920x1080:ref)
# `make bench BENCH="peers 1:500x375"` passes BENCH the same way.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${UMBRA_BUILD_DIR:-$here/build}

own() {
    local status=0
    for b in "$build"/bench/*_bench; do
        [ -x "$b" ] || continue
        echo "== $(basename "$b")"
        "$b" --benchmark_min_time=2 "$@" || status=1
    done
    return $status
}

# The OpenGL peer needs packages of its own: installed here when possible,
# otherwise bench/peers.sh says what is missing.
peers() {
    echo "== peers"
    "$here/scripts/setup.sh" --peers || echo "bench: the OpenGL peer's packages could not be installed (see above)" >&2
    cmake -S "$here" -B "$build" >/dev/null && cmake --build "$build" --target peers >/dev/null || {
        echo "bench: building the peers failed; \`cmake --build $build --target peers\` shows why" >&2
        return 1
    }
    "$here/bench/peers.sh" "$@"
}

case "${1:-}" in
own) shift; own "$@" ;;
peers) shift; peers "$@" ;;
"")
    own; s1=$?
    peers; s2=$?
    [ $s1 -eq 0 ] && [ $s2 -eq 0 ] ;;
*) sed -n '2,/^set -uo/{/^set/d;s/^# \{0,1\}//;p}' "$0" >&2; exit 2 ;;
esac
