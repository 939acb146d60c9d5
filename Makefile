# The two commands: `make run` (set up, build, start the app; options through ARGS="...")
# and `make test` (set up, build, run every test).
BUILD ?= build
ARGS ?=
JOBS ?= $(shell nproc)

.PHONY: all setup build run test clean

all: build

setup:
	@scripts/setup

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMAP_WERROR=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/vexmap/vexmap $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
