#!/bin/bash
# Builds every fuzz/*_fuzz.cpp with clang's libFuzzer (plus address and
# undefined-behaviour sanitizers; fuzz/CMakeLists.txt) and runs them on their
# corpora fuzz/corpus/<name>/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   fuzz each target that long (default 60);
#                                           the fewest inputs that reach new code
#                                           are merged into its corpus (at most
#                                           FUZZ_KEEP_LEN bytes, default 4096)
#   FUZZ_RUNS=N scripts/fuzz.sh [TARGET...] CI: replay every corpus input once, then
#                                           exactly N inputs from a fixed seed, so that
#                                           a run repeats one that was checked
#
# FUZZ_JOBS=K runs K targets at a time (default 1); FUZZ_BUILD_DIR builds elsewhere
# than build-fuzz/. Without clang it says so and
# exits 0. A crash stops that target with the fuzzer's report, its input in
# build-fuzz/fuzz/<name>-crash-*, and a non-zero exit; a fixed input goes into
# the corpus and into a test.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"  # a second folder lets long runs go on while you rebuild
seconds=60
if [ -z "${FUZZ_RUNS:-}" ] && [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
    seconds="$1"
    shift
fi
jobs="${FUZZ_JOBS:-1}"
keep_len="${FUZZ_KEEP_LEN:-4096}"

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
    echo "fuzz: skipped, clang is not installed"
    exit 0
fi
shopt -s nullglob
names=()
if [ $# -gt 0 ]; then
    for name in "$@"; do
        [ -f "$root/fuzz/${name}_fuzz.cpp" ] || { echo "fuzz: no target fuzz/${name}_fuzz.cpp"; exit 2; }
        names+=("$name")
    done
else
    for source in "$root"/fuzz/*_fuzz.cpp; do names+=("$(basename "$source" _fuzz.cpp)"); done
fi
if [ ${#names[@]} -eq 0 ]; then
    echo "fuzz: no targets in fuzz/"
    exit 0
fi

# stb_image copies zero bytes to a null buffer on empty PNG chunks (harmless,
# but a nonnull-attribute report); that one check is left out.
sanitize="-fsanitize=address,undefined -fno-sanitize=nonnull-attribute -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link $sanitize" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
    -DUMBRA_BUILD_TESTS=OFF -DUMBRA_BUILD_BENCH=OFF -DUMBRA_BUILD_FUZZ=ON >/dev/null
targets=()
for name in "${names[@]}"; do targets+=("${name}_fuzz"); done
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-6}" --target "${targets[@]}"
mkdir -p "$build/fuzz"

export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# One target: the corpus replayed (CI) or a timed run merged into it.
fuzz_one() {
    local name="$1" binary="$build/fuzz/$1_fuzz" log="$build/fuzz/$1.log"
    local corpus="$root/fuzz/corpus/$name"
    mkdir -p "$corpus"
    local seeds=("$corpus")
    # The shared .x files by other writers make good extra seeds when present.
    if [[ "$name" == xfile || "$name" == mesh ]] && [ -d "$root/../shared/testdata/xfiles" ]; then
        seeds+=("$root/../shared/testdata/xfiles")
    fi
    local common=(-max_len=65536 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/fuzz/${name}-")
    local scratch
    scratch="$(mktemp -d)"
    local status=0
    if [ -n "${FUZZ_RUNS:-}" ]; then
        local files=("$corpus"/*)
        if [ ${#files[@]} -gt 0 ] && ! "$binary" "${common[@]}" "${files[@]}" >"$log" 2>&1; then
            echo "fuzz: $name FAILED on its corpus, see $log"
            status=1
        else
            echo "fuzz: $name replayed ${#files[@]} corpus inputs; then $FUZZ_RUNS inputs from seed 1"
            "$binary" "${common[@]}" -runs="$FUZZ_RUNS" -seed=1 "$scratch" "${seeds[@]}" >>"$log" 2>&1 || status=1
        fi
    else
        echo "fuzz: $name for ${seconds}s"
        "$binary" "${common[@]}" -max_total_time="$seconds" -print_final_stats=1 "$scratch" "${seeds[@]}" \
            >"$log" 2>&1 || status=1
        if [ $status -eq 0 ]; then
            local before after
            before=$(find "$corpus" -type f | wc -l)
            # The fewest inputs that reach the code the run reached (edges, not
            # hit counts), so that the corpus stays small.
            "$binary" -set_cover_merge=1 -use_counters=0 -max_len="$keep_len" -timeout=10 "$corpus" "$scratch" \
                >>"$log" 2>&1 || true
            after=$(find "$corpus" -type f | wc -l)
            echo "fuzz: $name kept $((after - before)) new inputs in fuzz/corpus/$name"
        fi
    fi
    rm -rf "$scratch"
    if [ $status -ne 0 ]; then
        echo "fuzz: $name FAILED, see $log"
        tail -40 "$log"
        return 1
    fi
    grep -E '^Done|^#[0-9]+.*DONE|stat::number_of_executed_units' "$log" | tail -2 || true
}

status=0
running=0
for name in "${names[@]}"; do
    if [ "$jobs" -le 1 ]; then
        fuzz_one "$name" || status=1
        continue
    fi
    fuzz_one "$name" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ $running -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
