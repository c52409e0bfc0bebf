# make run  - install what is missing, build, start eclipsefit beside the shipped sample (without a
#             display: evaluate the sample in batch mode)
# make test - install what is missing (and the Slurm and munge packages only the tests use), build,
#             run every test: as built, under the sanitizers, and the fuzzers for about a minute each
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all setup test-setup configure build run test test-normal test-sanitize test-fuzz sanitize-build fuzz-build clean

all: build

setup:
	@bash scripts/install-deps.sh

# Only the tests need Slurm and munge; the install leaves no service enabled or running.
test-setup:
	@bash scripts/install-test-deps.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Without a display the batch mode evaluates the shipped sample and says where its files are, in
# the program's language (ECLIPSEFIT_LANG=en: English).
run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  cd $(BUILD)/bin && ./eclipsefit; \
	else \
	  if [ "$$ECLIPSEFIT_LANG" = en ]; then \
	    echo "No display (DISPLAY and WAYLAND_DISPLAY empty): evaluation of the sample without a window."; \
	    result="Result file: "; picture="Picture:     "; figure="Figure:      "; \
	  else \
	    echo "Kein Bildschirm (DISPLAY und WAYLAND_DISPLAY leer): Auswertung der Beispieldaten ohne Fenster."; \
	    result="Ergebnisdatei: "; picture="Bild:          "; figure="Abbildung:     "; \
	  fi; \
	  cd $(BUILD)/bin && ./eclipsefit --batch messdaten_2014-04-21.csv --picture messdaten_2014-04-21.gif \
	    --figure messdaten_2014-04-21.figure.png \
	    && echo "$$result$$PWD/messdaten_2014-04-21res.txt" \
	    && echo "$$picture$$PWD/messdaten_2014-04-21.gif" \
	    && echo "$$figure$$PWD/messdaten_2014-04-21.figure.png"; \
	fi

# The whole suite three ways: as built, under the sanitizers, and the fuzzers for a bounded time.
test: test-normal test-sanitize test-fuzz

test-normal: build test-setup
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
