# Orlimo: make run · make test · make build · make bench
SHELL := /bin/bash
BUILD_TYPE ?= RelWithDebInfo
ACCOUNT_PORT ?= 8787
JOBS ?= $(shell nproc)

.PHONY: all deps pages native build run test test-tools test-engine test-views test-native test-e2e bench clean \
	account-service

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

test-tools:
	node --test tools/account-service/

test-engine:
	cd pages && node tools/gen-zones.mjs && TZ=America/New_York node --test test/engine/ test/ui/

test-views:
	cd pages && node --test --test-concurrency=1 test/views/

test-native:
	ctest --test-dir build --output-on-failure

test-e2e:
	node --test --test-concurrency=1 tests/e2e/

# The account service stand-in, by hand: point the app at it with ORLIMO_ACCOUNT_BASE=http://127.0.0.1:8787.
account-service:
	@mkdir -p build
	node tools/account-service/server.mjs --port $(ACCOUNT_PORT) --data build/account-service.json

bench: build
	@bash tools/run-benches.sh

clean:
	rm -rf build web
