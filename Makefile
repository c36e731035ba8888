# The two set-up commands are `make run` and `make test`; the rest are for developers.
BUILD    ?= build
PREFIX   ?= /usr/local
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all configure build run test test-sanitize bench fuzz install screenshots clean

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

test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DCORVAMEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# In-process benchmarks and whole-process comparisons; writes README's table.
bench:
	$(MAKE) build BUILD=build-bench CMAKE_FLAGS="-DCORVAMEL_BENCH=ON -DCMAKE_BUILD_TYPE=Release"
	bash bench/compare.sh build-bench/corvamel

fuzz:
	$(MAKE) build BUILD=build-fuzz CMAKE_FLAGS="-DCORVAMEL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++"
	bash fuzz/run.sh build-fuzz/fuzz $${FUZZ_SECONDS:-60}

install: build
	install -D -m 0755 $(BUILD)/corvamel $(DESTDIR)$(PREFIX)/bin/corvamel
	install -D -m 0644 docs/corvamel.1 $(DESTDIR)$(PREFIX)/share/man/man1/corvamel.1

screenshots: build
	bash tools/screenshots.sh $(BUILD)/corvamel

clean:
	rm -rf build build-* demo
