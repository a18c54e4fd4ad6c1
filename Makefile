# Front door of the build: every target installs what is missing first.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 60
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

.PHONY: all deps build run test test-asan bench screenshots package fuzz clean

all: build

deps:
	@./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD) -j $(JOBS)

# The window where there is a display, else the terminal calculator.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
	  ./$(BUILD)/ui/marlu32; \
	else \
	  echo "No display (DISPLAY and WAYLAND_DISPLAY are not set): starting the terminal calculator."; \
	  ./$(BUILD)/cli/marlu32-cli; \
	fi

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DMARLU_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

# The fuzz targets, built with clang and libFuzzer, each run for FUZZ_SECONDS;
# fails when any of them finds a crash.
fuzz: deps
	CC=clang CXX=clang++ cmake -S fuzz -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	./fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

# Every benchmark, one table; see bench/run.sh.
bench: build
	./bench/run.sh $(BUILD)

# Pictures of the window for the README, in English and Japanese.
screenshots: build
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/ui/marlu32-screenshots docs

# The Debian package, made by CPack from the installed layout: $(BUILD)/marlu32_*.deb.
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
