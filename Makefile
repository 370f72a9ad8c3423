# The two commands of this project:
#   make test   install what is missing, build both targets, run every test under Wine
#   make run    install, build, start Quillon under Wine (APP=coffer32 for the archive manager,
#               ARCHIVE=path to open an archive with it)
# Build trees: build/x86_64 (built and tested) and build/i686 (built only).

SHELL := /bin/bash
JOBS  ?= $(shell nproc)
APP   ?= Quillon
ARCHIVE ?=
CTEST_ARGS ?=

TARGETS := x86_64 i686

# ccache: several checkouts of this tree (git worktrees) share their cache entries.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps build test run clean check-shared $(TARGETS:%=build-%)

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
	@[ -d "$(SHARED)/corpus" ] || { echo "make test: $(SHARED)/corpus is missing; the tests need the shared folder (specification and sample corpus) beside the checkout" >&2; exit 1; }

test: check-shared build
	tools/test-session build/x86_64 \
	  ctest --test-dir build/x86_64 --output-on-failure -j $(JOBS) --timeout 300 $(CTEST_ARGS)

# make run needs only the tree it runs; make test builds both.
run: deps build-x86_64
	tools/run-app build/x86_64 "$(APP)" "$(ARCHIVE)"

clean:
	rm -rf build
