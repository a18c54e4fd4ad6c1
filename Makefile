# Front door of the build: every target installs what is missing first.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_VG   ?= build-vg
FUZZ_SECONDS ?= 60
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
# Our own builds treat every warning as an error; a packager's build of the
# plain CMake project does not (MARLU_WERROR is off by default).
WERROR     ?= -DMARLU_WERROR=ON
# Our own builds need the tests and fail without GoogleTest; a packager's
# plain CMake build leaves them out where it is missing.
TESTS      ?= -DMARLU_REQUIRE_TESTS=ON

BUILD_WINDOWS ?= build-windows

.PHONY: all deps deps-windows windows test-windows package-windows build run test test-desktop test-asan test-valgrind bench screenshots package fuzz check-builds check-format clean

all: build

deps:
	@./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(WERROR) $(TESTS)
	cmake --build $(BUILD) -j $(JOBS)

# The window where there is a display, else the terminal calculator.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
	  ./$(BUILD)/ui/marlu32; \
	else \
	  echo "No display (DISPLAY and WAYLAND_DISPLAY are not set): starting the terminal calculator."; \
	  ./$(BUILD)/cli/marlu32-cli; \
	fi

# Every Linux suite; the comparison with the Windows program (label windows)
# is make test-windows's.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE '^windows$$'

# The window on a real desktop: Xvfb, openbox, XTest input and the
# accessibility bus (tests/desktop); also part of make test.
test-desktop: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L desktop

test-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DMARLU_SANITIZE=ON $(WERROR) $(TESTS)
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

# The engine and store unit tests under valgrind's memcheck, in VG_SHARDS
# shards side by side; any memcheck error, a leak included, fails
# (tests/CMakeLists.txt); there are no suppressions.  A Debug build: without the
# optimiser every read the source makes is one memcheck sees, and each report
# names its line.  Left out, since under valgrind each takes many minutes and
# the sanitizer run (make test-asan) covers them: the hostile-input tests
# (HostileTest, FlatChainTest: million-deep nesting, million-term chains,
# 10 MB lines), the chains of a hundred thousand expressions (DefineTest,
# PersistTest) and the random expression graphs (StoreGraphTest, seconds even
# without valgrind).
VG_FILTER ?= -HostileTest.*:*FlatChainTest.*:*.AChainOfAHundredThousand*:StoreGraphTest.*
VG_SHARDS ?= $(JOBS)
test-valgrind: deps
	cmake -S . -B $(BUILD_VG) -DCMAKE_BUILD_TYPE=Debug -DMARLU_BUILD_GUI=OFF -DMARLU_BUILD_BENCH=OFF $(WERROR) $(TESTS) \
	  -DMARLU_MEMCHECK=ON "-DMARLU_MEMCHECK_FILTER=$(VG_FILTER)" -DMARLU_MEMCHECK_SHARDS=$(VG_SHARDS)
	cmake --build $(BUILD_VG) -j $(JOBS) --target marlu_unit_tests
	ctest --test-dir $(BUILD_VG) -L memcheck --output-on-failure -j $(JOBS)

# The fuzz targets, built with clang and libFuzzer, each run for FUZZ_SECONDS
# (all at once); fails when any of them finds a crash, a leak, a time-out or a
# broken invariant.  CI runs each for 60 seconds.
fuzz: deps
	CC=clang CXX=clang++ cmake -S fuzz -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	./fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

# Every benchmark, one table, also written to docs/performance.md; see bench/run.sh.
# The benchmarks are off in a plain build; this turns them on in $(BUILD).
bench: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DMARLU_BUILD_BENCH=ON $(WERROR) $(TESTS)
	cmake --build $(BUILD) -j $(JOBS)
	./bench/run.sh $(BUILD) docs/performance.md

# Pictures of the window for the README and the manual, in English and Japanese.
screenshots: build
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/ui/marlu32-screenshots docs

# The Debian package, made by CPack from the installed layout: $(BUILD)/marlu32_*.deb.
package: build
	cmake --build $(BUILD) --target package

# The builds a packager makes, compiled but not run, with warnings as errors:
# GCC Release (-O3) and clang, each with the tests and the benchmarks, the
# terminal calculator alone (no window, Release), and the two programs where
# neither GoogleTest nor Google Benchmark can be found (a plain configure,
# which must leave the tests out and build both programs).
BUILD_CHECK ?= build-check
check-builds: deps
	cmake -S . -B $(BUILD_CHECK)/gcc-release -DCMAKE_BUILD_TYPE=Release -DMARLU_BUILD_BENCH=ON $(WERROR) $(TESTS)
	cmake --build $(BUILD_CHECK)/gcc-release -j $(JOBS)
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_CHECK)/clang -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMARLU_BUILD_BENCH=ON $(WERROR) $(TESTS)
	cmake --build $(BUILD_CHECK)/clang -j $(JOBS)
	cmake -S . -B $(BUILD_CHECK)/no-window -DCMAKE_BUILD_TYPE=Release -DMARLU_BUILD_GUI=OFF $(WERROR) $(TESTS)
	cmake --build $(BUILD_CHECK)/no-window -j $(JOBS)
	rm -rf $(BUILD_CHECK)/no-test-libraries
	cmake -S . -B $(BUILD_CHECK)/no-test-libraries -DCMAKE_BUILD_TYPE=Release $(WERROR) \
	  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
	cmake --build $(BUILD_CHECK)/no-test-libraries -j $(JOBS)
	test -x $(BUILD_CHECK)/no-test-libraries/cli/marlu32-cli && test -x $(BUILD_CHECK)/no-test-libraries/ui/marlu32

# The C and C++ lines changed since formatting began to be enforced follow
# .clang-format; scripts/check-format --fix formats them.
check-format: deps
	./scripts/check-format

# 64-bit Windows, cross-compiled with mingw-w64: the window, the terminal
# calculator and the tests, in $(BUILD_WINDOWS).  Qt for Windows is built
# once per machine from Debian's source package and cached outside the clone
# (scripts/build-qt-windows).
deps-windows:
	@./scripts/install-deps --windows

# WINDOWS_GUI=OFF leaves the window out, and with it Qt: the libraries, the
# terminal calculator and their tests only.
WINDOWS_GUI ?= ON
windows: deps-windows
	qt=$$(if [ "$(WINDOWS_GUI)" = OFF ]; then echo ""; else JOBS=$(JOBS) ./scripts/build-qt-windows; fi) && \
	cmake -S . -B $(BUILD_WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DMARLU_QT_WINDOWS=$$qt -DMARLU_BUILD_GUI=$(WINDOWS_GUI) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMARLU_BUILD_BENCH=OFF -DMARLU_HOST_CLI=$(abspath $(BUILD))/cli/marlu32-cli $(WERROR) $(TESTS)
	cmake --build $(BUILD_WINDOWS) -j $(JOBS)

# The Windows build's suites under Wine, in the build's own Wine prefix
# (tests/wine), with the window and the packages (label windows); then, in
# the Linux build, the table of terminal calculator runs that must print the
# same on both systems.  WINDOWS_CTEST_ARGS leaves out the window's offscreen
# tests, which depend on the fonts of the machine (see docs/development.md).
# A test that fails or hangs under Wine is run once more (--repeat): Wine's
# pipes and process start-up, on a loaded machine, now and then stall a
# run that passes alone (see docs/development.md); a real fault fails both times.
WINDOWS_CTEST_ARGS ?= -LE '^(gui|desktop|package)$$'
test-windows: build windows
	ctest --test-dir $(BUILD_WINDOWS) --output-on-failure -j $(JOBS) --timeout 300 \
	  --repeat until-pass:2 $(WINDOWS_CTEST_ARGS)
	cmake -S . -B $(BUILD) -DMARLU_WINDOWS_BUILD=$(abspath $(BUILD_WINDOWS)) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L '^windows$$'

# The zip a user unpacks and the installer (NSIS), made by CPack from the
# Windows installation layout: $(BUILD_WINDOWS)/marlu32-VERSION-win64.zip
# and .exe.
package-windows: windows
	cmake --build $(BUILD_WINDOWS) --target package

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_VG) $(BUILD_FUZZ) $(BUILD_CHECK) $(BUILD_WINDOWS)
