# The two commands of the README; each installs what is missing first.
BUILD ?= build
# The same sources built with AddressSanitizer and UndefinedBehaviorSanitizer.
ASAN_BUILD ?= $(BUILD)-asan
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local

.PHONY: all setup build asan-configure run test test-asan bench install uninstall package format clean

all: build

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./tavrin

asan-configure: setup
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_SANITIZE=ON >/dev/null

# Every test on the Release build, then the unit tests and the message fuzzer under the sanitizers.
test: build asan-configure
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target tavrin_unit tavrin_fuzz
	@ctest --test-dir $(BUILD) --output-on-failure -j 2
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j 2 -R '^(unit|dispatch_fuzz)$$'

# The end-to-end tests (and the unit tests) on the program built with the sanitizers.
test-asan: asan-configure
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j 2 -R '^(unit|dispatch_fuzz|e2e_.*)$$'

bench: build
	@bench/run.sh $(BUILD)/tavrin

# For the current user, no root: see docs/installing.md. PREFIX, AUTOSTART=1, PURGE=1 apply.
install: build
	@PREFIX="$(PREFIX)" AUTOSTART="$(AUTOSTART)" scripts/install.sh install $(BUILD)

uninstall:
	@PREFIX="$(PREFIX)" PURGE="$(PURGE)" scripts/install.sh uninstall

# The portable archive, $(BUILD)/tavrin-VERSION-linux-ARCH.tar.gz.
package: build
	@cmake --build $(BUILD) --target portable

# The formatter's version is pinned with the page's tools, so that Debian 12 and 13 (clang-format 14
# and 19) format alike.
CLANG_FORMAT ?= tests/page/node_modules/.bin/clang-format

format: setup
	@$(CLANG_FORMAT) -i src/*.cpp src/*.h src/web_extension/*.cpp src/web_extension/*.h tests/unit/*.cpp
	@scripts/lint_page.sh --fix

# Windows: cross-built with MinGW-w64 into build-windows/, tested under wine (not part of test).
.PHONY: windows test-windows
windows:
	@scripts/build_windows.sh

test-windows: windows
	@scripts/test_windows.sh

# Debian 13: the same commands in a Debian 13 root made with debootstrap and kept in the user's
# cache folder (needs root; not part of test). See docs/installing.md, "Debian 13".
.PHONY: test-debian13 bench-debian13
test-debian13:
	@scripts/debian13.sh test

bench-debian13:
	@scripts/debian13.sh bench

# A real suspend to RAM in a virtual machine that the alarm wakes (not part of test; needs root).
# CASES picks some of the cases (tests/suspend/README.md).
.PHONY: test-suspend
test-suspend: build
	@tests/suspend/run.sh $(BUILD) $(CASES)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
