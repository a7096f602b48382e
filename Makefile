# Everything a newcomer needs on a fresh Debian machine: make run, make test.
PRESET    ?= $(if $(CI),ci,dev)
JOBS      ?= $(shell nproc)
PACKAGES  := build-essential cmake ninja-build pkg-config \
             qt6-base-dev qt6-base-dev-tools libgl-dev \
             libgtest-dev libgmock-dev googletest libbenchmark-dev \
             xvfb openbox xdotool x11-utils x11-xserver-utils libx11-dev libxfixes-dev xclip \
             imagemagick librsvg2-bin fonts-dejavu-core clang-format clang-tidy python3 \
             ntfs-3g attr \
             user-mode-linux kmod iproute2 mtools dosfstools samba samba-common-bin e2fsprogs \
             dpkg-dev debhelper fakeroot file groff-base desktop-file-utils appstream lintian \
             git tzdata \
             weston xwayland qt6-wayland dbus-daemon dbus-x11 libglib2.0-bin at-spi2-core \
             xfwm4 mutter kwin-x11 kwin-wayland kwin-style-breeze libkf5globalaccel-bin \
             python3-pyatspi locales qt6-translations-l10n qt6-gtk-platformtheme \
             gnome-shell plasma-workspace plasma-desktop kactivitymanagerd \
             qml-module-org-kde-kitemmodels xfconf xfce4-settings thunar dolphin nautilus
SUDO      := $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: deps build test test-fast test-asan bench run package debian-package screenshots format \
        lint clean

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi

build:
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS)

# The end-to-end scenarios drive seven real window managers; a scenario that fails is run again,
# alone, up to twice, and fails the target only if it never passes (the first run's list still
# shows it).
TEST_E2E = ctest --preset $(PRESET) -j $(JOBS) -L e2e || \
           ctest --preset $(PRESET) -L e2e --rerun-failed --repeat until-pass:2

test: deps build
	ctest --preset $(PRESET) -j $(JOBS) -LE e2e
	$(TEST_E2E)
	$(MAKE) --no-print-directory test-asan

test-fast: build
	ctest --preset $(PRESET) -j $(JOBS) -LE e2e
	$(TEST_E2E)

test-asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	bench/compare.sh build/release
	bench/startup.sh build/release

# Only the program and its control module, not the tests and benchmarks.
run: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS) --target zarvelin bwcc
	./build/zarvelin

# A release build without tests, with Debian's hardening flags, packed by CPack into
# build/package/zarvelin_<version>_<arch>.deb. The last commit's time stands for the build's own
# in everything packed, and the binaries are linked with their installed run path (nothing is
# rewritten at install), so one commit gives the same package byte for byte wherever it is built.
# Outside a git checkout of its own the changelog's date stands for it.
GIT_TOPLEVEL       = $(shell git rev-parse --show-toplevel 2>/dev/null)
SOURCE_DATE_EPOCH ?= $(if $(filter $(CURDIR),$(GIT_TOPLEVEL)),$(shell git log -1 --format=%ct),$(shell \
                       dpkg-parsechangelog -STimestamp 2>/dev/null))
package: export SOURCE_DATE_EPOCH := $(SOURCE_DATE_EPOCH)
BUILDFLAGS   = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
DEB_CXXFLAGS = $(shell $(BUILDFLAGS) CPPFLAGS 2>/dev/null) $(shell $(BUILDFLAGS) CXXFLAGS 2>/dev/null)
DEB_CFLAGS   = $(shell $(BUILDFLAGS) CPPFLAGS 2>/dev/null) $(shell $(BUILDFLAGS) CFLAGS 2>/dev/null)
DEB_LDFLAGS  = $(shell $(BUILDFLAGS) LDFLAGS 2>/dev/null)
package: deps
	cmake --preset package -DCMAKE_CXX_FLAGS="$(DEB_CXXFLAGS)" -DCMAKE_C_FLAGS="$(DEB_CFLAGS)" \
	      -DCMAKE_EXE_LINKER_FLAGS="$(DEB_LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(DEB_LDFLAGS)" \
	      -DCMAKE_MODULE_LINKER_FLAGS="$(DEB_LDFLAGS)" >/dev/null
	cmake --build --preset package -j $(JOBS)
	rm -f build/package/zarvelin_*.deb
	cpack --preset package

# The Debian source package of the tracked files as they are in the working tree, and the
# packages dpkg-buildpackage builds from it with Debian's own flags and the tests that need no
# display (debian/rules), into build/debian/; lintian fails on any error or warning in them.
DEBIAN_VERSION = $(shell dpkg-parsechangelog -SVersion)
debian-package: deps
	rm -rf build/debian
	mkdir -p build/debian/zarvelin-$(DEBIAN_VERSION)
	tree=$$(git stash create) && git archive "$${tree:-HEAD}" | \
	  tar -x -C build/debian/zarvelin-$(DEBIAN_VERSION)
	cd build/debian/zarvelin-$(DEBIAN_VERSION) && dpkg-buildpackage -us -uc -j$(JOBS)
	lintian --info --fail-on error,warning build/debian/zarvelin_$(DEBIAN_VERSION)_*.changes

screenshots: build
	QT_QPA_PLATFORM=offscreen ./build/render_screenshots build/screenshots
	QT_QPA_PLATFORM=offscreen ./build/render_screenshots --scale 2 build/screenshots/scale2

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

lint: build
	git ls-files '*.cpp' | grep -v '^tests/e2e/' | xargs clang-tidy -p build --quiet

clean:
	rm -rf build
