# The two set-up commands are `make run` and `make test`; the rest are for developers.
BUILD    ?= build
PREFIX   ?= /usr/local
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# WERROR=1: every build this Makefile configures treats a compiler warning
# as an error (CI sets it; a build folder keeps what it was configured with).
WERROR   ?=
WERROR_FLAGS = $(if $(WERROR),-DCORVAMEL_WERROR=ON)
# clang 15 or later: the first with std::source_location over libstdc++.
FUZZ_CXX ?= clang++-16
# The build that is installed and packaged: Release (asserts off, as
# measured by the benchmarks), no tests.
RELEASE  ?= build-release
# The folder `make run` starts the program in, and where it prints unless
# CORVAMEL_PRINTER says otherwise.
DEMO     ?= demo

.PHONY: all configure build run test test-sanitize bench bench-build fuzz install release deb deb-test \
        screenshots clean reliability-report

all: build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) $(WERROR_FLAGS)

configure: $(BUILD)/build.ninja

# Everything: the program, the tests (when GoogleTest is there), the documents.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Starts the program in demo/, which holds a private copy of the shipped
# master file; sheets are printed into demo/printout.txt unless
# CORVAMEL_PRINTER is set (tools/run_demo.sh).
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target corvamel
	@bash tools/run_demo.sh "$(abspath $(BUILD))/corvamel" "$(DEMO)"

# The tests need GoogleTest; a build configured without it looks again once.
tests_configured = grep -qx 'CORVAMEL_TESTS_CONFIGURED:INTERNAL=ON' $(BUILD)/CMakeCache.txt
test: configure
	@$(tests_configured) || cmake -S . -B $(BUILD) > /dev/null
	@$(tests_configured) || { echo "make test needs GoogleTest: apt-get install libgtest-dev libgmock-dev" >&2; exit 1; }
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test against the AddressSanitizer/UBSan build; any sanitizer report fails it.
test-sanitize:
	JOBS=$(JOBS) bash tools/test_sanitize.sh

# In-process benchmarks and whole-process comparisons; writes README's table.
BENCH_TARGETS = corvamel corvamel_bench corvamel_make_fixtures corvamel_run_in
bench: bench-build
	bash bench/compare.sh build-bench

# The Release binary and the benchmark tools only (no tests).
bench-build:
	@[ -f build-bench/build.ninja ] || cmake -S . -B build-bench -G Ninja -DCORVAMEL_BENCH=ON -DCMAKE_BUILD_TYPE=Release $(WERROR_FLAGS)
	cmake --build build-bench -j $(JOBS) --target $(BENCH_TARGETS)

# Builds only the fuzz targets (with clang) and runs each for FUZZ_SECONDS.
fuzz:
	$(MAKE) configure BUILD=build-fuzz CMAKE_FLAGS="-DCORVAMEL_FUZZ=ON -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)"
	cmake --build build-fuzz -j $(JOBS) --target corvamel_fuzz_targets
	bash fuzz/run.sh build-fuzz/fuzz $${FUZZ_SECONDS:-60}

# The program and its documents as installed: Release, no tests.
release:
	@[ -f $(RELEASE)/build.ninja ] || cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVAMEL_TESTS=OFF $(WERROR_FLAGS)
	cmake --build $(RELEASE) -j $(JOBS)

# The same files as the package, under PREFIX (DESTDIR honoured), the binary stripped.
install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)" --strip

# The Debian package, in $(RELEASE)/package/ (needs dpkg-dev for dpkg-shlibdeps).
deb: release
	@command -v dpkg-shlibdeps > /dev/null || { echo "make deb needs dpkg-shlibdeps: apt-get install dpkg-dev" >&2; exit 1; }
	rm -rf $(RELEASE)/package
	cd $(RELEASE) && cpack -G DEB
	@ls $(RELEASE)/package/*.deb

# The package installed into a scratch root and run, its files and modes,
# lintian (needs lintian), and make install compared with it.
deb-test: deb
	bash packaging/package_test.sh $(RELEASE)/package/corvamel_*.deb

screenshots: build
	bash tools/screenshots.sh $(BUILD)/corvamel

clean:
	rm -rf build build-* demo

# The README's reliability table, from one run of the tests that prove it.
reliability-report:
	bash tools/reliability_report.sh
