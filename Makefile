# The front door: make run, make test, make bench.
BUILD   := build
RELEASE := $(BUILD)/release
ASAN    := $(BUILD)/asan
WEB     := $(BUILD)/web
FUZZ    := $(BUILD)/fuzz
FUZZ_SECONDS ?= 600
JOBS    ?= $(shell nproc)
MODE    ?=
PORT    ?= 8017
# Emscripten's optimiser finds its node modules (acorn) in Debian's folder.
EMENV   := NODE_PATH=$${NODE_PATH:-/usr/share/nodejs}

.PHONY: all deps install-deps build build-asan build-fuzz fuzz test run bench clean install deb

all: build

deps install-deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

# The README's animation: the loop recorded in docs/walk-loop.txt as docs/walk.webp, 480x360
# (1.2 MB), written by the replay runner on the virtual clock.
.PHONY: docs-video
docs-video: build
	@scripts/make-docs --video $(RELEASE)

# Remakes the pictures of docs/ from this build and the browser build (scripts/make-docs); look
# at every changed picture before committing it. make test checks that they are what it makes.
.PHONY: docs
docs: build web
	@scripts/make-docs $(RELEASE) $(WEB)

# Remakes the reviewed replay pictures of tests/goldens from this build (look at them before committing).
.PHONY: goldens
goldens: build
	@scripts/update-goldens $(RELEASE)

build-asan: deps
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
		-DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

# The libFuzzer targets of tests/fuzz, with their seeds, in a build of their own (clang).
build-fuzz: deps
	@cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target fuzz_targets

# Each fuzz target in turn for FUZZ_SECONDS, on JOBS processes; findings in build/fuzz/findings.
fuzz: build-fuzz
	@tests/fuzz/run-fuzz $(FUZZ) $(FUZZ_SECONDS) $(JOBS) long

# The browser build (emscripten): the page in build/web, ready for any static server, and the
# replay runner for node. The data files are the native generator's; the native replay runner
# plays the page's recordings in the browser tests.
.PHONY: web serve
web: deps
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS) --target velmora_data velmora-replay
	@$(EMENV) emcmake cmake -S . -B $(WEB) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DVELMORA_DATA_SOURCE=$(abspath $(RELEASE))/data \
		-DVELMORA_NATIVE_REPLAY=$(abspath $(RELEASE))/host/velmora-replay >/dev/null
	@$(EMENV) cmake --build $(WEB) -j $(JOBS)

# The page on the loopback address only (PORT=0 lets the system pick a port).
serve: web
	@node host/web/serve.mjs $(WEB) $(PORT)

# Every test, then every test again under AddressSanitizer and UndefinedBehaviorSanitizer, then
# the browser build's in node and headless Chromium, then every fuzz target over its seeds and
# 20 seconds of new inputs.
test: build build-asan web build-fuzz
	@cd $(RELEASE) && ctest --output-on-failure -j $(JOBS)
	@cd $(ASAN) && ctest --output-on-failure -j $(JOBS)
	@cd $(WEB) && ctest --output-on-failure -j $(JOBS)
	@tests/fuzz/run-fuzz $(FUZZ) 20 $(JOBS) check

# From here, as from anywhere: velmora finds the build's data folder beside its own.
run: build
	@$(RELEASE)/host/velmora $(MODE)

# The programs, data, page (when make web has built it), desktop entry, icons and manual pages
# under PREFIX, inside DESTDIR when that is set (DESTDIR=/tmp/stage make install).
PREFIX  ?= /usr/local
install: build
	@DESTDIR=$(DESTDIR) cmake --install $(RELEASE) --prefix $(PREFIX)

# The same tree as a Debian package under /usr, in build/release/package.
deb: build
	@cd $(RELEASE) && cpack
	@ls $(RELEASE)/package/*.deb

bench: build
	@for b in $(RELEASE)/bench/bench_*; do $$b --benchmark_min_time=0.2; done

clean:
	rm -rf $(BUILD)
