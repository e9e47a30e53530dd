#!/bin/bash
# Builds every fuzz/*_fuzz.cpp with clang's libFuzzer (plus address and
# undefined-behaviour sanitizers) against the utility library, and runs each
# for a bounded time on its seed corpus fuzz/corpus/<name>/ (read only; new
# inputs go to a scratch folder). Usage: scripts/fuzz.sh [SECONDS]  (default 60)
# With FUZZ_RUNS=N each target instead runs exactly N inputs from a fixed seed,
# so that a run (CI's) repeats one that was checked, whatever the machine's speed.
# Without clang it says so and exits 0. A crash stops the run with the
# fuzzer's report and a non-zero exit.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
    echo "fuzz: skipped, clang is not installed"
    exit 0
fi
shopt -s nullglob
targets=("$root"/fuzz/*_fuzz.cpp)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no targets in fuzz/"
    exit 0
fi

# stb_image copies zero bytes to a null buffer on empty PNG chunks (harmless,
# but a nonnull-attribute report); that one check is left out.
sanitize="-fsanitize=address,undefined -fno-sanitize=nonnull-attribute -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link $sanitize" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitize" \
    -DUMBRA_BUILD_TESTS=OFF -DUMBRA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j6 --target umbra_d3dx

libs=("$build"/utility/libumbra_d3dx.a "$build"/platform/d3d9/libumbra_d3d9.a "$build"/platform/win32/libumbra_win32.a
      "$build"/platform/host/libumbra_host.a)
existing=()
for lib in "${libs[@]}"; do [ -f "$lib" ] && existing+=("$lib"); done
system_libs="-lz -ljpeg -lmeshoptimizer $(pkg-config --libs sdl2 freetype2 fontconfig 2>/dev/null || true) -lpthread"
includes="-I$root/utility/include -I$root/utility/src -I$root/platform/d3d9/include -I$root/platform/win32/include"
mkdir -p "$build/fuzz"

status=0
for source in "${targets[@]}"; do
    name="$(basename "$source" _fuzz.cpp)"
    binary="$build/fuzz/${name}_fuzz"
    clang++ -std=c++20 -g -O1 -fsanitize=fuzzer $sanitize $includes "$source" \
        -Wl,--start-group "${existing[@]}" -Wl,--end-group $system_libs -o "$binary"
    corpus=("$root/fuzz/corpus/$name")
    # The shared .x files by other writers make good extra seeds when present.
    if [ "$name" = xfile ] && [ -d "$root/../shared/testdata/xfiles" ]; then
        corpus+=("$root/../shared/testdata/xfiles")
    fi
    scratch="$(mktemp -d)"
    if [ -n "${FUZZ_RUNS:-}" ]; then
        bound=(-runs="$FUZZ_RUNS" -seed=1)
        echo "fuzz: $name for $FUZZ_RUNS inputs"
    else
        bound=(-max_total_time="$seconds")
        echo "fuzz: $name for ${seconds}s"
    fi
    if ! "$binary" "${bound[@]}" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/fuzz/${name}-" "$scratch" "${corpus[@]}" 2>"$build/fuzz/$name.log"; then
        echo "fuzz: $name FAILED, see $build/fuzz/$name.log"
        tail -40 "$build/fuzz/$name.log"
        status=1
    else
        grep -E '^Done|^#[0-9]+.*DONE' "$build/fuzz/$name.log" | tail -1 || true
    fi
    rm -rf "$scratch"
done
exit $status
