# The two entry points: `make run` and `make test`. Each installs what is missing, configures and builds.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all bootstrap configure build run test fuzz-smoke clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

# Only what running needs (the application bundle and the stand-in host), not the tests.
run: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS) --target runnable
	@scripts/run-tintora $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)

# Each fuzz driver for a short time, in its own clang build folder (build-fuzz); not part of CI.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 20
fuzz-smoke: bootstrap
	@JOBS=$(JOBS) scripts/fuzz-smoke $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR)
