# The two entry points: `make run` and `make test`. Each installs what is missing, configures and builds.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Tests mostly wait (on hosts, servers, X and web pages), so twice as many run at once as there are cores.
TEST_JOBS ?= $(shell echo $$(( 2 * $$(nproc 2>/dev/null || echo 1) )))
# Extra CMake settings, e.g. CMAKE_ARGS=-DTINTORA_WERROR=ON as CI does.
CMAKE_ARGS ?=
# The order of the whole-binary runs; empty takes one from the clock (printed, to replay).
SEED ?=
# Test binaries left out of the whole-binary runs, e.g. SHUFFLE_SKIP="bundle_test;loader_test".
SHUFFLE_SKIP ?=

.PHONY: all bootstrap configure build run test test-sanitize fuzz-smoke clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

# Only what running needs (the application bundle and the stand-in host), not the tests.
run: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS) --target runnable
	@scripts/run-tintora $(BUILD_DIR)

# Every test case in its own process, then every test binary once whole and shuffled.
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(TEST_JOBS)
	@cmake -DBUILD_DIR=$(BUILD_DIR) -DJOBS=$(TEST_JOBS) -DSEED=$(SEED) "-DSKIP=$(SHUFFLE_SKIP)" -P scripts/run-shuffled.cmake

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer in its own folder, each
# test binary run shuffled in shards of about a dozen cases: a process start costs about a second
# under the sanitizers, so one per case would add much of CI's time for no more coverage, and whole
# binaries would leave the longest one running alone at the end. A sanitizer report fails the shard.
# Leaks inside system libraries are suppressed (scripts/lsan.supp). Mesa's driver is unloaded before
# the leak check, which would leave its frames unnamed; the preloaded libtintora_keepmodules.so keeps
# it mapped so the suppressions can name it. Hosts and helpers the end-to-end tests
# start load the preloaded loader ahead of the sanitizer runtime, which the runtime's link-order check
# would refuse.
# Left out under the sanitizers for now: there the quit-during-Colorize test's first template page
# took 14-24 s to load on a busy machine, which failed the run until a page's load got a bound of its
# own; it has passed there since, but in too few runs yet. The plain run covers it.
SANITIZE_SKIP ?= colorizequit_endtoend_test
test-sanitize: bootstrap
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTINTORA_SANITIZE=ON $(CMAKE_ARGS)
	@cmake --build $(SANITIZE_DIR) --parallel $(JOBS)
	@UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ASAN_OPTIONS=verify_asan_link_order=0 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
		LD_PRELOAD=$(abspath $(SANITIZE_DIR))/testsupport/libtintora_keepmodules.so \
		cmake -DBUILD_DIR=$(SANITIZE_DIR) -DJOBS=$(JOBS) -DSEED=$(SEED) "-DSKIP=$(SHUFFLE_SKIP);$(SANITIZE_SKIP)" -DWRAPPED=ON -DSHARD_SIZE=12 \
		-P scripts/run-shuffled.cmake

# Each fuzz driver for a short time, in its own clang build folder (build-fuzz); CI runs it for 2 s each.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 20
fuzz-smoke: bootstrap
	@JOBS=$(JOBS) scripts/fuzz-smoke $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
