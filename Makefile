# OrvixSDK: make demo | test | build | install | bench | deps
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
DEMO_DIR ?= $(BUILD_DIR)/demo

.PHONY: all deps configure build test demo install bench sanitize clean

all: build

deps:
	./scripts/deps.sh

configure:
	@test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) -G Ninja \
	  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: deps build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: deps build
	./scripts/demo.sh $(BUILD_DIR) $(DEMO_DIR)

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The SDK against the kernel's real UVC driver, in a virtual machine (tests/kernel/run.sh).
.PHONY: test-kernel
test-kernel: deps configure
	./tests/kernel/run.sh $(BUILD_DIR)

bench: deps build
	./scripts/bench.sh $(BUILD_DIR)

sanitize: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVIXSDK_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang, ASan+UBSan) in their own build; each runs FUZZ_SECONDS, or only those
# in FUZZ_TARGETS. Crash inputs go to fuzz/regressions/TARGET, which `make test` replays.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
.PHONY: fuzz
fuzz: deps
	@test -f build-fuzz/build.ninja || CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIXSDK_FUZZ=ON -DORVIXSDK_BUILD_TESTS=OFF -DORVIXSDK_BUILD_BENCH=OFF
	cmake --build build-fuzz --target fuzzers -j $(JOBS)
	./fuzz/run.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz
