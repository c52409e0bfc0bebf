# make run  - install what is missing, build, start eclipsefit beside the shipped sample
# make test - install what is missing, build, run every test: as built, under the sanitizers, and
#             the fuzzers for about a minute each
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test test-normal test-sanitize test-fuzz sanitize-build fuzz-build clean

all: build

setup:
	@bash scripts/install-deps.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/bin && ./eclipsefit

# The whole suite three ways: as built, under the sanitizers, and the fuzzers for a bounded time.
test: test-normal test-sanitize test-fuzz

test-normal: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer over every test; -O1 keeps the
# build and the runs quick, no benchmarks.
sanitize-build: setup
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
	  -DECLIPSEFIT_SANITIZE=ON -DECLIPSEFIT_BENCHMARKS=OFF > /dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)

test-sanitize: sanitize-build
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

fuzz-build: setup
	@cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ > /dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

test-fuzz: fuzz-build
	bash fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
