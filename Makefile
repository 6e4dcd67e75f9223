# Orlimo: make run · make test · make build · make bench
SHELL := /bin/bash
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps pages native build run test test-engine test-views test-native test-e2e lint-js bench clean

all: build

deps:
	@bash tools/install-deps.sh

pages: deps
	cd pages && node build.mjs

native: pages
	cmake -S native -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -Wno-dev >/dev/null
	cmake --build build -j$(JOBS)

build: native

run: build
	./build/orlimo

# Every suite runs even when an earlier one fails; the exit status is non-zero if any failed.
test: build
	@bash tools/run-suites.sh

# npm test is the one definition of the engine suite (it generates the zone data and fixes TZ).
test-engine:
	cd pages && npm test --silent

test-views:
	cd pages && node --test --test-concurrency=1 test/views/

test-native:
	ctest --test-dir build --output-on-failure

test-e2e:
	node --test --test-concurrency=1 tests/e2e/

# The JavaScript of the pages and of the whole-app tests; rules in eslint.config.js, which also names
# the generated files it skips.
lint-js: deps
	pages/node_modules/.bin/eslint --max-warnings=0 pages/src pages/test pages/tools pages/bench pages/build.mjs tests eslint.config.js

bench: build
	@bash tools/run-benches.sh

clean:
	rm -rf build web
