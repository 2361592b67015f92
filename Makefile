# The two commands of the README; each installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local

.PHONY: all setup build run test bench install uninstall package format clean

all: build

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./tavrin

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j 2

bench: build
	@bench/run.sh $(BUILD)/tavrin

# For the current user, no root: see README "Installing". PREFIX, AUTOSTART=1, PURGE=1 apply.
install: build
	@PREFIX="$(PREFIX)" AUTOSTART="$(AUTOSTART)" scripts/install.sh install $(BUILD)

uninstall:
	@PREFIX="$(PREFIX)" PURGE="$(PURGE)" scripts/install.sh uninstall

# The portable archive, $(BUILD)/tavrin-VERSION-linux-ARCH.tar.gz.
package: build
	@cmake --build $(BUILD) --target portable

format: setup
	@clang-format -i src/*.cpp src/*.h tests/unit/*.cpp
	@scripts/lint_page.sh --fix

clean:
	rm -rf $(BUILD)
