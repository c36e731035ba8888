# The two set-up commands are `make run` and `make test`; the rest are for developers.
BUILD    ?= build
PREFIX   ?= /usr/local
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# clang 15 or later: the first with std::source_location over libstdc++.
FUZZ_CXX ?= clang++-16

.PHONY: all configure build run test test-sanitize bench bench-build fuzz install screenshots clean reliability-report

all: build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Starts the program in demo/, which holds a copy of the shipped master file.
run: build
	@mkdir -p demo
	@[ -e demo/PassMast.arc ] || cp data/PassMast.arc demo/PassMast.arc
	cd demo && ../$(BUILD)/corvamel

test: build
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
	@[ -f build-bench/build.ninja ] || cmake -S . -B build-bench -G Ninja -DCORVAMEL_BENCH=ON -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j $(JOBS) --target $(BENCH_TARGETS)

# Builds only the fuzz targets (with clang) and runs each for FUZZ_SECONDS.
fuzz:
	$(MAKE) configure BUILD=build-fuzz CMAKE_FLAGS="-DCORVAMEL_FUZZ=ON -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)"
	cmake --build build-fuzz -j $(JOBS) --target corvamel_fuzz_targets
	bash fuzz/run.sh build-fuzz/fuzz $${FUZZ_SECONDS:-60}

install: build
	install -D -m 0755 $(BUILD)/corvamel $(DESTDIR)$(PREFIX)/bin/corvamel
	install -D -m 0644 docs/corvamel.1 $(DESTDIR)$(PREFIX)/share/man/man1/corvamel.1

screenshots: build
	bash tools/screenshots.sh $(BUILD)/corvamel

clean:
	rm -rf build build-* demo

# The README's reliability table, from the results of the last test runs.
reliability-report:
	bash tools/reliability_report.sh
