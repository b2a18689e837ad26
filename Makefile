# SPDX-License-Identifier: GPL-3.0-or-later
# Hearthbook: `make run` starts the program, `make test` runs every test,
# `make package` builds and checks the Debian package.
BUILD ?= build
PACKAGE_BUILD ?= build-package
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-asan test-crash test-multiprocess bench fuzz package clean format

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/hearthbook ]; then exec ./$(BUILD)/hearthbook $(ARGS); \
	else echo "The desktop program arrives with the shell; the ledger core is built in $(BUILD)/."; fi

test: build
	@QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan

# The ledger core's and the command-line tool's tests again under address and
# undefined-behaviour sanitizers (the crash test runs in the plain build only).
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHB_BUILD_GUI=OFF -DHB_SANITIZE=ON > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target tests_ledger tests_cli hearthbook-cli
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -R '^(ledger|cli)_' -E '^cli_test_(crash|multiprocess)$$'

# The long crash test: hundreds of kills per operation (the short one is in `make test`).
CRASH_KILLS ?= 300
test-crash: build
	@HB_CRASH_KILLS=$(CRASH_KILLS) ./$(BUILD)/cli_test_crash

# The long round of the two-programs-on-one-ledger races (the short one is in `make test`).
MP_ROUNDS ?= 25
test-multiprocess: build
	@HB_MP_ROUNDS=$(MP_ROUNDS) ./$(BUILD)/cli_test_multiprocess

# The benchmark suite: each case of the ledger core against its floor on
# generated ledgers of 10k, 100k and 1M transactions (made once, cached in
# $(BUILD)/bench-data), then the results table, also written to
# $(BUILD)/bench-results.md. BENCH_ARGS passes options, for example
# BENCH_ARGS="--hb-sizes=100k --hb-no-memory --benchmark_filter=hb/".
bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target hearthbook-bench
	@./$(BUILD)/hearthbook-bench $(BENCH_ARGS)

# libFuzzer on the money parser, the date readers, the CSV reader and the
# statement row reader: one minute each (FUZZ_SECONDS to change it), from the
# seed corpus in fuzz/corpus. Needs clang; fuzz/build.sh installs it on Debian.
fuzz:
	@FUZZ_SECONDS=$${FUZZ_SECONDS:-60} ./fuzz/run.sh

# The Debian package, built with Debian's hardening flags in its own build
# folder, stripped, then checked: lintian on the .deb, and
# desktop-file-validate and appstreamcli on the files inside it.
package:
	@bash scripts/install-deps.sh --package
	@DEB_BUILD_MAINT_OPTIONS=hardening=+all; export DEB_BUILD_MAINT_OPTIONS; \
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target hearthbook hearthbook-cli hearthbook-cli-pdf manpages package_changelog
	@cd $(PACKAGE_BUILD) && rm -f hearthbook_*.deb && cpack -G DEB > cpack.log
	@bash scripts/check-package.sh $(PACKAGE_BUILD)

format:
	@clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(PACKAGE_BUILD)
