# make        builds build/zorvapp, build/zorvread and build/dos/ZORVAPP.COM
# make dos    builds the DOS program build/dos/ZORVAPP.COM
# make run    builds and starts the program in the current directory
# make test   installs what the tests need, builds, and runs every test
# make bench  builds and runs the benchmarks
# make fuzz   runs the fuzz targets for five minutes each (needs clang)
BUILD ?= build
MAKEFLAGS += --no-print-directory

.PHONY: all build dos run test deps bench fuzz clean

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j4

dos:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) --target dos -j4

run: build
	@$(BUILD)/zorvapp

deps:
	@tools/install-test-deps

# The tests are configured only here: a plain build needs no GoogleTest.
test: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(BUILD) -j4
	@cd $(BUILD) && ctest --output-on-failure -j4

bench: build
	@cmake --build $(BUILD) --target bench

fuzz:
	@tests/fuzz/run-fuzz $(BUILD) 300

clean:
	rm -rf $(BUILD)
