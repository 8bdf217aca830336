# OrvixSDK: make demo | test | build | install | bench | deps
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
DEMO_DIR ?= $(BUILD_DIR)/demo
# What the demo and an install need; `make build` and `make test` build everything else too.
PROGRAM_TARGETS := orvixsdk orvixsdk_camemu oxcam

.PHONY: all deps configure build programs test demo install bench sanitize clean

all: build

deps:
	./scripts/deps.sh

configure:
	@test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) -G Ninja \
	  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

programs: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PROGRAM_TARGETS)

test: deps build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: deps programs
	./scripts/demo.sh $(BUILD_DIR) $(DEMO_DIR)

# As root into /usr or /usr/local this also runs ldconfig (cmake/install.cmake).
install: programs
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

clean:
	rm -rf $(BUILD_DIR) build-asan
