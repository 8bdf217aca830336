# OrvixSDK: make demo | test | build | install | uninstall | bench | deps
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
DEMO_DIR ?= $(BUILD_DIR)/demo
# What the demo shows: the library, the emulator module and oxcam.
DEMO_TARGETS := orvixsdk orvixsdk_camemu oxcam
# What an install puts in place besides: the Flutter plugin, the Python module and oxview.
# `make build` and `make test` build everything else too.
PROGRAM_TARGETS := $(DEMO_TARGETS) orvixsdk_plugin orvixsdk_python optional_programs

.PHONY: all deps configure build programs demo-programs test demo install uninstall bench sanitize clean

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

demo-programs: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(DEMO_TARGETS)

test: deps build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: deps demo-programs
	./scripts/demo.sh $(BUILD_DIR) $(DEMO_DIR)

# As root into /usr or /usr/local this also runs ldconfig (cmake/install.cmake).
install: programs
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# What `make install` with the same PREFIX put in place.
uninstall: programs
	./scripts/uninstall.sh $(BUILD_DIR) $(PREFIX)

# The SDK against the kernel's real UVC driver, in a virtual machine (tests/kernel/run.sh).
.PHONY: test-kernel
test-kernel: deps configure
	./tests/kernel/run.sh $(BUILD_DIR)

bench: deps build
	./scripts/bench.sh $(BUILD_DIR)

# The whole suite under ASan and UBSan; an undefined-behaviour report fails its test. -O1 halves
# the build and test time of -O0 on two cores and still reports every fault with its line; line
# tables (-g1) are all a report needs. The Python module is left out: a sanitized library cannot
# be loaded into a plain interpreter, so its tests do not run here anyway.
# oxview on a virtual display: a library unloaded before the process ends leaves two 56-byte
# blocks that LeakSanitizer can no longer name, so no suppression can single them out. These runs
# are checked for everything but leaks.
SANITIZE_NO_LEAK_CHECK ?= ^OxviewScript\.
sanitize: deps
	@test -f build-asan/build.ninja || cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DORVIXSDK_SANITIZE=ON -DORVIXSDK_BUILD_BENCH=OFF \
	  -DORVIXSDK_BUILD_PYTHON=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS) \
	  -E '$(SANITIZE_NO_LEAK_CHECK)'
	cd build-asan && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=0 \
	  ctest --output-on-failure -j $(JOBS) -R '$(SANITIZE_NO_LEAK_CHECK)'

# The threaded parts under TSan, at -O1 with line tables only (less to compile than -O2 -g, and
# every report keeps its lines): streaming, frames and device events, controls, the plugin's camera
# handles, its upgrade workers, preview textures and engine thread rules, the logger, calls racing a close, discovery from several threads
# and a shorter soak. Only their test programs are built. TSan's shadow memory needs the fixed
# layout of a process without address randomisation. One file at a time: compiled in batches,
# discovery from several threads draws a report on the emulator's camera instances that the
# file-by-file build does not (see the README).
TSAN_TARGETS ?= camera_tests foundation_tests legacy_tests plugin_tests plugin_preview_tests plugin_upgrade_job_tests orvixsdk_plugin reliability_tests soak_tests
TSAN_TESTS ?= ^(Streaming|Frames|DeviceEvents|UvcControls|LoggingTest|CameraMethods|Dispatch|FrameExports|Upgrades|UpgradeWorker[A-Za-z]*|PluginEngine|EngineThreadRules|Previews|Concurrency|LegacyConcurrency|StreamFailures|LegacyLoggerFork|Soak)\.
TSAN_SOAK_SECONDS ?= 12
# Tests of the frame pacing itself, which TSan's slowdown of the caller breaks.
TSAN_EXCLUDE ?= ^Frames\.SequenceNumbersHaveNoGapsAtThePacedRate$$
.PHONY: sanitize-thread
sanitize-thread: deps
	@test -f build-tsan/build.ninja || cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
	  -DORVIXSDK_TSAN=ON -DORVIXSDK_BUILD_BENCH=OFF -DORVIXSDK_UNITY_BUILD=OFF
	cmake --build build-tsan --target $(TSAN_TARGETS) -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 SOAK_SECONDS=$(TSAN_SOAK_SECONDS) \
	  setarch $$(uname -m) -R ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)' -E '$(TSAN_EXCLUDE)'

# libFuzzer targets (clang, ASan+UBSan) in their own build; each runs FUZZ_SECONDS, or only those
# in FUZZ_TARGETS. Crash inputs go to fuzz/regressions/TARGET, which `make test` replays.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
.PHONY: fuzz
fuzz: deps
	@test -f build-fuzz/build.ninja || CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DORVIXSDK_FUZZ=ON -DORVIXSDK_BUILD_TESTS=OFF -DORVIXSDK_BUILD_BENCH=OFF
	cmake --build build-fuzz --target fuzzers -j $(JOBS)
	./fuzz/run.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz $(WINDOWS_BUILD_DIR)

# Windows x64, cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake); dependencies without a
# Windows build in Debian are built from Debian's source packages first (scripts/windows-deps.sh).
# Programs, DLLs and tests land in $(WINDOWS_BUILD_DIR)/bin.
WINDOWS_BUILD_DIR ?= build-windows
# Unoptimised by default: the build is for the tests under Wine and -O0 compiles fastest.
# WINDOWS_BUILD_TYPE=Release for DLLs to ship.
WINDOWS_BUILD_TYPE ?= Debug
# ccache where installed: a second clone or a clean build compiles little.
CCACHE ?= $(shell command -v ccache)
.PHONY: windows test-windows
windows:
	./scripts/deps.sh windows
	JOBS=$(JOBS) ./scripts/windows-deps.sh $(WINDOWS_BUILD_DIR)
	@test -f $(WINDOWS_BUILD_DIR)/build.ninja || cmake -S . -B $(WINDOWS_BUILD_DIR) -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=$(WINDOWS_BUILD_TYPE) \
	  -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) \
	  -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0 \
	  -DORVIXSDK_WINDOWS_DEPS=$(abspath $(WINDOWS_BUILD_DIR))/deps/prefix \
	  -DORVIXSDK_BUILD_BENCH=OFF
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

# What the Dart package (dart/orvixsdk) takes in from the Windows build: the plugin DLL, its MSVC
# import library and the DLLs it loads. WINDOWS_BUILD_TYPE=Release for DLLs to ship.
FLUTTER_PREBUILT_DIR ?= dart/orvixsdk/windows/prebuilt
.PHONY: flutter-prebuilt
flutter-prebuilt: windows
	mkdir -p $(FLUTTER_PREBUILT_DIR)
	cd $(WINDOWS_BUILD_DIR)/bin && cp orvixsdk_plugin.dll orvixsdk_plugin.lib orvixsdk.dll orvixsdk_camemu.dll camemu.dll \
	  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll $(abspath $(FLUTTER_PREBUILT_DIR))/

# The portable suites and oxcam under Wine (scripts/windows-test.sh).
test-windows: windows
	./scripts/windows-test.sh $(WINDOWS_BUILD_DIR)
