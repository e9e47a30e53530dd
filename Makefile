# The two entry points: `make run` and `make test`. Both set up what is missing.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# What `make bench` runs: empty for all of it, or as bench/run.sh takes it ("own", "peers 1:500x375").
BENCH ?=

.PHONY: run test setup build build-umbra build-sanitize test-release test-sanitize bench clean

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)

build-sanitize: setup
	@cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DUMBRA_SANITIZE=ON -DUMBRA_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-sanitize -j $(JOBS)

# The program alone, without the test programs.
build-umbra: setup
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS) --target umbra

run: build-umbra
	@scripts/run-umbra.sh

test-release: build
	@cd build && ctest -j $(JOBS) --output-on-failure --timeout 600

test-sanitize: build-sanitize
	@cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest -j $(JOBS) --output-on-failure --timeout 900

test: test-release test-sanitize

bench: build
	@bench/run.sh $(BENCH)

clean:
	rm -rf build build-sanitize
