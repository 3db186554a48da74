# make          build everything (build/)
# make run      build, then run the demo patch
# make test     build, then run every test
# make test-asan / make test-tsan   the same under the sanitizers, in their own folders
# make bench    build and run the benchmarks

JOBS := $(shell nproc)
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all build run test test-asan test-tsan bench clean

all: build

build:
	cmake -S . -B build $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

run: build
	./build/host/patchhost/patchhost run examples/demo.patch

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B build-asan $(CMAKE_FLAGS) -DSANITIZE=address,undefined
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j $(JOBS)

test-tsan:
	cmake -S . -B build-tsan $(CMAKE_FLAGS) -DSANITIZE=thread
	cmake --build build-tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j $(JOBS)

bench: build
	./build/bench/run-benchmarks
	./build/bench/http/http-benchmark

clean:
	rm -rf build build-asan build-tsan
