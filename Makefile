# make          build everything (build/)
# make run      build the program and the plug-ins, then run the demo patch
#               (PORT=N: its server on port N instead of 8080)
# make demo     run the demo (PORT=N as well) with the program already built
# make edit     build the program and the plug-ins, then a copy of the demo on its canvas:
#               http://127.0.0.1:8090/ (PORT=N: its server on port N; CANVAS=N: the canvas on port N)
# make edit-demo  the same with the program already built
# make test     build, check the includes, then run every test
# make test-asan / make test-tsan   the same under the sanitizers, in their own folders
# make bench    build and run the benchmarks: one report of figures and ratios, no verdict
# make fuzz     build the fuzzers with clang (build-fuzz/), run each for FUZZ_SECONDS (default 60)
# make picture  draw examples/demo.svg, the picture of the demo in the README
# make screenshot  take examples/canvas.png, the README's picture of the canvas, in headless Chromium
# make install PREFIX=DIR   the program, the plug-ins and the plug-in SDK into DIR (default /usr/local)
#
# The compilers and tests run in JOBS at once: JOBS=N, else make's own -jN,
# else one for each core that 2 GiB of free memory can feed (a compiler of the
# tests takes up to about 1 GiB), so that a small machine does not run short.

# Read where a recipe expands it: make puts -jN in MAKEFLAGS only then.
MAKE_JOBS = $(patsubst -j%,%,$(filter -j%,$(MAKEFLAGS)))
MEMORY_JOBS := $(shell awk '/^MemAvailable:/ { print int($$2 / 2097152) }' /proc/meminfo 2>/dev/null)
FITTING_JOBS := $(shell n=$$(nproc); m=$(or $(MEMORY_JOBS),$$n); [ $$m -lt $$n ] && n=$$m; [ $$n -lt 1 ] && n=1; echo $$n)
JOBS ?= $(or $(MAKE_JOBS),$(FITTING_JOBS))
# Under make -jN the compilers take their turns from make's own job slots
# (the lines run with +, which hands the slots on), so that make and the build
# together run N at once; JOBS=N, or neither, gives the build N of its own.
BUILD_JOBS = $(if $(and $(MAKE_JOBS),$(filter file,$(origin JOBS))),,-j $(JOBS))
# The build settings; EXTRA_CMAKE_FLAGS from the environment adds to them (CI makes warnings errors).
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo $(EXTRA_CMAKE_FLAGS)
PREFIX := /usr/local
FUZZ_SECONDS ?= 60
# The program that make demo runs.
PATCHHOST := build/patchhost
# The demo's server port; empty for the patch's own 8080.
PORT :=
# The canvas's port for make edit.
CANVAS := 8090
# What make edit edits and saves: a copy of the demo, made afresh each time,
# so that the project's own demo stays as it is.
EDITED_DEMO = $(dir $(PATCHHOST))edit-demo.patch
# The fuzzers' build: clang's libFuzzer, with everything else under ASan and UBSan.
FUZZ_CMAKE_FLAGS := -DCMAKE_CXX_COMPILER=clang++ -DFUZZING=ON -DBUILD_TESTING=OFF \
  -DSANITIZE=fuzzer-no-link,address,undefined

.PHONY: all build configure program run demo edit edit-demo test test-asan test-tsan bench fuzz picture screenshot install clean

all: build

configure:
	cmake -S . -B build $(CMAKE_FLAGS)

build: configure
	+cmake --build build $(BUILD_JOBS)

program: configure
	+cmake --build build $(BUILD_JOBS) --target program_and_plugins

run: program
	@$(MAKE) --no-print-directory demo PORT=$(PORT)

# A copy of the patch with the port changed, beside the program; run from
# the project's root, where the page's relative file name is found.
demo:
ifeq ($(PORT),)
	exec $(PATCHHOST) run examples/demo.patch
else
	sed 's/^  port 8080$$/  port $(PORT)/' examples/demo.patch > $(dir $(PATCHHOST))demo-port.patch
	exec $(PATCHHOST) run $(dir $(PATCHHOST))demo-port.patch
endif

edit: program
	@$(MAKE) --no-print-directory edit-demo PORT=$(PORT) CANVAS=$(CANVAS)

# Run from the project's root, where the page's relative file name is found.
edit-demo:
ifeq ($(PORT),)
	cp examples/demo.patch $(EDITED_DEMO)
else
	sed 's/^  port 8080$$/  port $(PORT)/' examples/demo.patch > $(EDITED_DEMO)
endif
	exec $(PATCHHOST) edit $(EDITED_DEMO) --canvas 127.0.0.1:$(CANVAS)

# No include may cross the layering, which the check names file by file.
test: build
	.ci/check-includes
	ctest --test-dir build --no-tests=error --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B build-asan $(CMAKE_FLAGS) -DSANITIZE=address,undefined
	+cmake --build build-asan $(BUILD_JOBS)
	ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --no-tests=error --output-on-failure -j $(JOBS)

test-tsan:
	cmake -S . -B build-tsan $(CMAKE_FLAGS) -DSANITIZE=thread
	+cmake --build build-tsan $(BUILD_JOBS)
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/cmake/tsan-suppressions.txt" ctest --test-dir build-tsan --no-tests=error --output-on-failure -j $(JOBS)

# One report: the machine and the commit, then each benchmark's table.
bench: build
	@echo "Benchmarks of commit $$(git describe --always --dirty 2>/dev/null || echo unknown)," \
	  "$$(date -u '+%F %H:%M UTC'), $$(nproc) CPUs,$$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2), $$(uname -sr)"
	@echo
	@build/bench/http/http-benchmark
	@echo
	@build/bench/texttap-read-benchmark
	@echo
	@build/bench/texttap-patchhost-benchmark
	@echo
	@build/bench/patch-size-benchmark
	@echo
	@build/bench/subpatch-benchmark
	@echo
	@build/bench/stdout-line-benchmark
	@echo
	@python3 bench/canvas/canvas-memory-benchmark.py build/patchhost
	@echo
	@python3 bench/canvas/canvas-benchmark.py build/patchhost

fuzz:
	cmake -S . -B build-fuzz $(CMAKE_FLAGS) $(FUZZ_CMAKE_FLAGS)
	+cmake --build build-fuzz $(BUILD_JOBS) --target fuzzers
	fuzz/run-fuzzers build-fuzz/fuzz $(FUZZ_SECONDS)

picture: program
	build/patchhost draw examples/demo.patch -o examples/demo.svg

screenshot: program
	python3 examples/canvas-screenshot.py build/patchhost examples/canvas.png

install: program
	cmake --install build --prefix $(PREFIX)

clean:
	rm -rf build build-asan build-tsan build-fuzz
