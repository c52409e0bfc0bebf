# make run  - install what is missing, build, start eclipsefit beside the shipped sample (without a
#             display: evaluate the sample in batch mode)
# make test - install what is missing (and the Slurm and munge packages only the tests use), build,
#             run every test
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup test-setup configure build run test clean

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

# Without a display the batch mode evaluates the shipped sample and says where its files are.
run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  cd $(BUILD)/bin && ./eclipsefit; \
	else \
	  echo "Kein Bildschirm (DISPLAY und WAYLAND_DISPLAY leer): Auswertung der Beispieldaten ohne Fenster."; \
	  cd $(BUILD)/bin && ./eclipsefit --batch messdaten_2014-04-21.csv --picture messdaten_2014-04-21.gif \
	    && echo "Ergebnisdatei: $$PWD/messdaten_2014-04-21res.txt" \
	    && echo "Bild:          $$PWD/messdaten_2014-04-21.gif"; \
	fi

test: build test-setup
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

clean:
	rm -rf $(BUILD)
