# The two commands of the README; each installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup build run test bench format clean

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

format:
	@clang-format -i src/*.cpp src/*.h tests/unit/*.cpp

clean:
	rm -rf $(BUILD)
