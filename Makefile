# make run  - install what is missing, build, start eclipsefit beside the shipped sample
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

run: build
	cd $(BUILD)/bin && ./eclipsefit

test: build test-setup
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

clean:
	rm -rf $(BUILD)
