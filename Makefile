# Orlimo: make run · make test · make build · make bench · make install · make deb
SHELL := /bin/bash
BUILD_TYPE ?= RelWithDebInfo
ACCOUNT_PORT ?= 8787
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
APP_ID := com.fenwyck.Orlimo
ICON_SIZES := 16 24 32 48 64 128 256
ICON_PNGS := $(foreach s,$(ICON_SIZES),build/icons/$(s)x$(s)/$(APP_ID).png)

.PHONY: all deps pages native icons man gnome-extension build run test test-tools test-engine test-views test-native test-e2e \
	test-package test-cli bench fuzz soak install uninstall deb clean account-service lint lint-native lint-js lint-includes tsan

all: build

deps:
	@bash tools/install-deps.sh

pages: deps
	cd pages && node build.mjs

native: pages
	cmake -S native -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -Wno-dev >/dev/null
	cmake --build build -j$(JOBS)

# The desktop icon at each size the icon theme asks for, rendered from the one SVG source.
icons: $(ICON_PNGS)

build/icons/%/$(APP_ID).png: icons/orlimo.svg | deps
	@mkdir -p $(@D)
	rsvg-convert --width $(firstword $(subst x, ,$*)) --height $(lastword $(subst x, ,$*)) -o $@ $<

# Compressed without a time stamp, so two builds give the same file.
man: build/man/orlimo.1.gz

build/man/orlimo.1.gz: data/orlimo.1
	@mkdir -p $(@D)
	gzip -9nc $< >$@

# The GNOME Shell companion, one body in two wrappers: build/gnome-shell/<uuid>/ for each.
gnome-extension: build/gnome-shell/.built

build/gnome-shell/.built: gnome-shell/build.sh gnome-shell/companion.js $(wildcard gnome-shell/*/extension.js gnome-shell/*/metadata.json) native/src/lib/config.h
	bash gnome-shell/build.sh build/gnome-shell
	@touch $@

build: native icons man gnome-extension

run: build
	./build/orlimo

# Every suite runs even when an earlier one fails; the exit status is non-zero if any failed.
test: build
	@bash tools/run-suites.sh

# The code's format and the JavaScript linter; `make test` runs this first.
lint: lint-native lint-js lint-includes

# No folder of native/src includes one above it (the layers are listed in the script).
lint-includes:
	python3 tools/check-includes.py

lint-native: deps
	git ls-files -z 'native/*.cpp' 'native/*.h' | xargs -0 clang-format --dry-run --Werror

test-tools:
	node --test tools/account-service/

# npm test is the one definition of the engine suite (it generates the zone data and fixes TZ).
test-engine:
	cd pages && npm test --silent

test-views:
	cd pages && node --test --test-concurrency=1 test/views/

# The command line and `orlimo convert` as processes, with no display and no bus; the computer's zone is fixed
# for the binary and for the node engine it is compared with.
test-cli:
	TZ=Europe/Berlin node --test --test-concurrency=1 tests/cli/

test-native:
	ctest --test-dir build --output-on-failure

test-e2e:
	node --test --test-concurrency=1 tests/e2e/

# ThreadSanitizer: the native unit tests and one whole-app smoke (start, a selection, a settings change, a
# sync against the stand-in, quit) from a build of their own in build-tsan/; any report fails it.
TSAN_BUILD := build-tsan
TSAN_TARGETS := orlimo orlimo_app rules_tests store_tests platform_tests shell_tests
tsan: pages
	cmake -S native -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLIMO_SANITIZE=thread -Wno-dev >/dev/null
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target $(TSAN_TARGETS)
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tools/tsan.supp" ctest --test-dir $(TSAN_BUILD) --output-on-failure
	ORLIMO_TEST_BINARY=$(CURDIR)/$(TSAN_BUILD)/orlimo node --test tests/tsan/

# The account service stand-in, by hand: point the app at it with ORLIMO_ACCOUNT_BASE=http://127.0.0.1:8787.
account-service:
	@mkdir -p build
	node tools/account-service/server.mjs --port $(ACCOUNT_PORT) --data build/account-service.json

# Builds the package, then checks it from a temporary root (it is never installed on this machine).
test-package: deb
	node --test --test-concurrency=1 tests/package/

# The JavaScript of the pages and of the whole-app tests; rules in eslint.config.js, which also names
# the generated files it skips.
lint-js: deps
	pages/node_modules/.bin/eslint --max-warnings=0 pages/src pages/test pages/tools pages/bench pages/build.mjs tests tools gnome-shell eslint.config.js

bench: build
	@bash tools/run-benches.sh

# A million seeded parse calls (the engine tests run the first 20,000 of them); FUZZ_CALLS, FUZZ_SEED.
FUZZ_CALLS ?= 1000000
FUZZ_SEED ?= 20241105
fuzz: pages
	cd pages && node tools/fuzz-parse.mjs --calls $(FUZZ_CALLS) --seed $(FUZZ_SEED)

# Selections and settings changes by the thousand, with the memory at checkpoints (not in make test).
soak: build
	node tests/e2e/bench/soak.mjs

# No build step here: `sudo make install` after `make build` leaves no root-owned files in the checkout.
install:
	PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)" bash tools/install.sh install

uninstall:
	PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)" bash tools/install.sh uninstall

# build/orlimo_<version>_<arch>.deb through debhelper; debian/rules runs `make build` itself. Run directly
# rather than through dpkg-buildpackage, which puts the package and its .changes beside the checkout.
deb: deps
	debian/rules clean
	DEB_DESTDIR=build debian/rules binary

clean:
	rm -rf build web
