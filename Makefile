# Orlimo: make run · make test · make build · make bench
SHELL := /bin/bash
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps pages native build run test test-engine test-views test-native test-e2e bench clean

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

bench: build
	@bash tools/run-benches.sh

clean:
	rm -rf build web
