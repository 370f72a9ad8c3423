# The two commands of this project:
#   make test   install what is missing, build both targets, run every test under Wine
#   make run    install, build, start Quillon under Wine (APP=coffer32 for the archive manager,
#               ARCHIVE=path to open an archive with it)
#   make fuzz   build the native fuzz targets and explore with each for FUZZ_SECONDS
# Build trees: build/x86_64 (built and tested), build/i686 (built only) and build/fuzz (native
# clang build of the fuzz targets; make test runs each over its seed corpus once).

SHELL := /bin/bash
JOBS  ?= $(shell nproc)
APP   ?= Quillon
ARCHIVE ?=
CTEST_ARGS ?=
FUZZ_SECONDS ?= 180

TARGETS := x86_64 i686

# ccache: several checkouts of this tree (git worktrees) share their cache entries.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps build test run fuzz build-fuzz clean check-shared $(TARGETS:%=build-%)

all: build

deps:
	@tools/install-deps

build: deps $(TARGETS:%=build-%)

build/%/build.ninja:
	cmake -S . -B build/$* -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$*-w64-mingw32.cmake

$(TARGETS:%=build-%): build-%: build/%/build.ninja
	cmake --build build/$* -j $(JOBS)

# The tests read the sample corpus of ../shared beside the checkout.
SHARED := $(abspath $(CURDIR)/../shared)

check-shared:
	@[ -d "$(SHARED)/corpus" ] || { echo "make test: $(SHARED)/corpus is missing; the tests need the shared folder with the sample corpus beside the checkout" >&2; exit 1; }

build/fuzz/build.ninja:
	cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

build-fuzz: build/fuzz/build.ninja
	cmake --build build/fuzz -j $(JOBS)

# The fuzz corpus run comes first; the Wine tests run whatever its result, and make test fails
# when either failed. A red run ends with each failed test's reasons (tools/failure-digest).
test: check-shared build build-fuzz
	@fuzz=0; tools/fuzz-regress build/fuzz || fuzz=1; \
	tools/test-session build/x86_64 \
	  ctest --test-dir build/x86_64 --output-on-failure -j $(JOBS) --timeout 300 $(CTEST_ARGS); \
	wine=$$?; \
	if [ $$wine -ne 0 ]; then tools/failure-digest build/x86_64; fi; \
	if [ $$fuzz -ne 0 ]; then echo "make test: the fuzz corpus run failed (FAIL lines above)"; fi; \
	[ $$fuzz -eq 0 ] && [ $$wine -eq 0 ]

fuzz: deps build-fuzz
	tools/fuzz-run build/fuzz $(FUZZ_SECONDS) $(JOBS)

# make run needs only the tree it runs; make test builds both.
run: deps build-x86_64
	tools/run-app build/x86_64 "$(APP)" "$(ARCHIVE)"

clean:
	rm -rf build
