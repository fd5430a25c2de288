# Quillstone: every command does its own set-up on a fresh Debian 12 machine.
#   make run    installs what is missing, builds the program alone, starts it
#   make test   installs what is missing, builds with warnings as errors, runs every test (CTest;
#               Xvfb and weston for end-to-end), then the core alone with ASan and UBSan,
#               scalar and with ThreadSanitizer
#   make sanitize  the core, its tests and fuzz targets with ASan and UBSan (build-asan)
#   make scalar    the same without the SSE2 paths (build-scalar)
#   make tsan      the same with ThreadSanitizer (build-tsan), its long series cut to a tenth
#   make bench  installs what is missing, builds in Release (build-bench), runs the benchmarks
#               and prints one table against the peers it installs (bench/run.sh)

BUILD ?= build
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

# What building, running and testing need from Debian.
PACKAGES := cmake make g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland \
	libgl-dev libxcb1-dev fonts-liberation fontconfig libpcre2-dev libuchardet-dev qt6-l10n-tools \
	qt6-tools-dev
BENCH_PACKAGES := libbenchmark-dev libx11-dev xvfb xauth openbox enscript ghostscript
TEST_PACKAGES := weston xvfb xauth xdotool x11-utils wmctrl imagemagick openbox util-linux e2fsprogs attr \
	desktop-file-utils appstream lintian dpkg-dev file libxml2-utils libglib2.0-bin \
	qt6-base-private-dev xclip x11-xserver-utils qt6-translations-l10n \
	dbus-daemon dbus-session-bus-common at-spi2-core gir1.2-atspi-2.0 python3-gi poppler-utils

# WERROR=ON turns compiler warnings into errors (make test sets it); left unset, a build folder
# keeps what it was configured with.
WERROR ?=
CMAKE_WERROR = $(if $(WERROR),-DQUILLSTONE_WERROR=$(WERROR))

.PHONY: all deps test-deps bench-deps configure build run test bench sanitize scalar tsan clean package

all: build

deps:
	@missing=$$(for p in $(PACKAGES) $(EXTRA_PACKAGES); do \
		dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		$(SUDO) apt-get update && \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

test-deps:
	@$(MAKE) --no-print-directory deps EXTRA_PACKAGES="$(TEST_PACKAGES)"

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_WERROR)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Only the program: the tests, fuzz targets and benchmarks wait for make test and make bench.
run: configure
	cmake --build $(BUILD) -j$(JOBS) --target quillstone
	$(abspath $(BUILD))/src/app/quillstone

# The Debian package quillstone_VERSION_ARCH.deb in $(BUILD), built from what it holds alone;
# cpack reads the binary's shared-library needs with dpkg-shlibdeps and file.
package: configure
	@$(MAKE) --no-print-directory deps EXTRA_PACKAGES="dpkg-dev file"
	cmake --build $(BUILD) -j$(JOBS) --target quillstone_package_files
	cd $(BUILD) && cpack -G DEB

test: test-deps
	@$(MAKE) --no-print-directory build WERROR=ON
	cd $(BUILD) && ctest --output-on-failure --timeout 300
	@$(MAKE) --no-print-directory sanitize scalar tsan WERROR=ON

# The core alone in build folders of their own: its tests and the fuzz targets' corpus.
sanitize: deps
	bash tests/sanitize.sh build-asan $(CMAKE_WERROR)

scalar: deps
	bash tests/coreonly.sh build-scalar -DQUILLSTONE_SCALAR=ON $(CMAKE_WERROR)

tsan: deps
	bash tests/tsan.sh build-tsan $(CMAKE_WERROR)

bench-deps:
	@$(MAKE) --no-print-directory deps EXTRA_PACKAGES="$(BENCH_PACKAGES)"

bench: bench-deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j$(JOBS)
	bash bench/run.sh build-bench

clean:
	rm -rf $(BUILD) build-asan build-scalar build-tsan build-bench
