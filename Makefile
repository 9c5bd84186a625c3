# Front door: `make test` and `make demo` do all the set-up on a fresh Debian 12 machine.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
XVFB := xvfb-run -a -s "-screen 0 1280x1024x24"

.PHONY: all bootstrap native win64 win32 build test test-native test-windows test-win64 test-win32 demo fuzz bench \
	dist dist-test dist-check format-check format clean

all: build

bootstrap:
	@scripts/bootstrap.sh

native: bootstrap
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS)

win64: bootstrap
	@cmake --preset win64 >/dev/null
	@cmake --build --preset win64 -j $(JOBS)

win32: bootstrap
	@cmake --preset win32 >/dev/null
	@cmake --build --preset win32 -j $(JOBS)

build: native win64 win32

test: build
	@$(MAKE) --no-print-directory test-native test-windows

test-native:
	ctest --preset native -j $(JOBS)

# Every Windows test runs against both builds: x86_64, and i686 (the shipped one). Each tree's
# programs share one X server; its prefixes' wine servers are stopped afterwards so that none
# outlives the display it was started on. A test without a time limit of its own gets 300 s (its
# preset): a program that hangs costs minutes, not ctest's 1500 s, and 30 s before its end
# prints what each of its Wine processes is doing (scripts/wine-hang-report). A failing test
# is not run again: a failure that comes and goes is a fault to find.
test-windows: test-win64 test-win32

test-win64 test-win32: test-%:
	@$(XVFB) ctest --preset $* -j $(JOBS); rc=$$?; scripts/wine-stop build/$*/wine; exit $$rc

demo: native win32
	@$(XVFB) scripts/demo.sh build/native build/win32

fuzz: bootstrap
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS)

bench: native win64 win32
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@scripts/run-benchmarks.sh build/bench

# The release (release/dist.sh says more): the signed MSI, the driver package with
# DRIVER_FILES=DIR, SHA256SUMS, the SBOM and README.txt in dist/. RELEASE_VERSION, SIGN_CERT,
# SIGN_KEY, SIGN_PASS_FILE and SIGN_TIMESTAMP_URL reach the script as make passes them on.
dist: bootstrap
	@release/dist.sh

# The release's tests under wine, on a release made with the installer tests' stand-ins as the
# maker's driver files; they use the win32 test tree's fixtures.
dist-test: native win32
	@release/dist-test.sh

# Two releases from two clones at different paths and times, compared byte for byte, then the
# release's tests on one of them.
dist-check: native win32
	@release/dist-check.sh

# Layout of the C and C++ sources against .clang-format (clang-format 14); format rewrites them.
format-check: bootstrap
	@scripts/format-check.sh

format: bootstrap
	@scripts/format-check.sh --fix

clean:
	rm -rf build
