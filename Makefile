# make        builds build/zorvapp, build/zorvread and build/dos/ZORVAPP.COM
# make dos    builds the DOS program build/dos/ZORVAPP.COM
# make win    builds the Windows door build/win/zorvapp.exe and zorvread.exe
#             (needs mingw-w64)
# make run    builds and starts the program in the current directory
# make test   installs what the tests need, builds, and runs every test
# make bench  builds and runs the benchmarks, printing the figures measured
# make fuzz   runs the fuzz targets for five minutes each (needs clang)
# make install  installs the programs, their manual pages and the sysops'
#             examples under PREFIX (/usr/local), below DESTDIR if given
# make deb    builds the Debian package build/zorvapp_VERSION_ARCH.deb, of
#             the same files as make install PREFIX=/usr (needs dpkg-dev)
# BUILD=dir chooses the build directory, JOBS=n the parallel jobs (all
# cores by default). CMake says what it configures, such as whether the
# compiler can make the DOS program.
BUILD ?= build
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
MAKEFLAGS += --no-print-directory

.PHONY: all build dos win run test deps bench fuzz install deb clean

all: build

build:
	@cmake -S . -B $(BUILD)
	@cmake --build $(BUILD) -j $(JOBS)

dos:
	@cmake -S . -B $(BUILD)
	@cmake --build $(BUILD) --target dos -j $(JOBS)

win:
	@cmake -S . -B $(BUILD)
	@cmake --build $(BUILD) --target win -j $(JOBS)

run: build
	@$(BUILD)/zorvapp

deps:
	@tools/install-test-deps

# The tests are configured only here: a plain build needs no GoogleTest. A
# test that cannot run here shows as skipped; its reason is repeated at the
# end.
test: deps
	@cmake -S . -B $(BUILD) -DBUILD_TESTING=ON
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && { ctest --output-on-failure -j $(JOBS); status=$$?; \
	  grep -h '^skipped: ' Testing/Temporary/LastTest.log | sort -u; exit $$status; }

bench: build
	@cmake --build $(BUILD) --target bench

fuzz:
	@cmake -S . -B $(BUILD)
	@tests/fuzz/run-fuzz $(BUILD) 300

# The manual pages and the examples name the directories they are installed
# in, so the tree is configured for the prefix first.
install:
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	@cmake --build $(BUILD) -j $(JOBS)
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --strip

deb:
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=/usr
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
