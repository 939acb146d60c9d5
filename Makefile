# The two commands: `make run` (set up, build, start the app; options through ARGS="...")
# and `make test` (set up, build, run every test). `make reference-shots` draws the reference
# pictures of the screens again (tests/e2e/reference/) after a screen changed on purpose.
# `make install` installs the app under PREFIX (default /usr/local), staged under DESTDIR if set.
# `make fuzz-long` runs each fuzz target for FUZZ_LONG_SECONDS (600) and tells what it found
# (scripts/fuzz-long). `make soak` plays SOAK_EVENTS (1000000) monkey actions under the address
# and undefined-behaviour sanitizers in build-soak/, failing traps and memory that grows
# (scripts/soak).
# CMAKE_ARGS adds options to the build's configuration (CI builds `make test` with the sanitizers:
# see .ci/run), SETUP_ARGS to scripts/setup (--ci: only what building and testing need), and JOBS
# (default: the cores this may use) sets the parallel jobs of the build and the tests.
BUILD ?= build
PREFIX ?= /usr/local
ARGS ?=
CMAKE_ARGS ?=
SETUP_ARGS ?=
JOBS ?= $(shell nproc)

.PHONY: all setup build run test install reference-shots fuzz-long soak clean

all: build

setup:
	@scripts/setup $(SETUP_ARGS)

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMAP_WERROR=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/vexmap/vexmap $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

reference-shots: build
	VEXMAP_WRITE_REFERENCE_SHOTS=1 $(BUILD)/tests/e2e/reference_shots_test

fuzz-long: setup
	@scripts/fuzz-long

soak: setup
	@scripts/soak

clean:
	rm -rf $(BUILD)

# The browser build: `make web` builds build-web/site (index.html, .js, .wasm and the packed
# assets) with Emscripten, the libraries once into a cache folder (scripts/web-build);
# `make web-serve` serves the site on 127.0.0.1 and prints the address (PORT, default 8022).
.PHONY: web web-serve

web:
	@JOBS=$(JOBS) scripts/web-build

web-serve: web
	@scripts/web-serve

# The browser build's tests and costs (after scripts/setup --web, which they run): `make
# web-test` builds the site and the comparing tool and runs the tests labelled web in headless
# Chromium; `make web-bench` prints the site's download (gzip) split into code and assets, and
# the time from navigation to the first frame, the median of WEB_BENCH_RUNS (5) fresh visits.
WEB_BENCH_RUNS ?= 5
.PHONY: web-test web-bench

web-test: SETUP_ARGS += --web
web-test: setup web
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMAP_WERROR=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target web_shot_compare
	ctest --test-dir $(BUILD) -L web --output-on-failure -j $(JOBS)

web-bench: SETUP_ARGS += --web
web-bench: setup web
	@NODE_PATH="$$(scripts/web-node)" node bench/web/web_bench.js $${BUILD_WEB:-build-web}/site $(WEB_BENCH_RUNS)
