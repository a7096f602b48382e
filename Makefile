# Everything a newcomer needs on a fresh Debian machine: make run, make test.
PRESET    ?= $(if $(CI),ci,dev)
JOBS      ?= $(shell nproc)
PACKAGES  := build-essential cmake ninja-build pkg-config \
             qt6-base-dev qt6-base-dev-tools libgl-dev \
             libgtest-dev libgmock-dev googletest libbenchmark-dev \
             xvfb openbox xdotool x11-utils x11-xserver-utils libx11-dev libxfixes-dev libxtst-dev xclip \
             imagemagick librsvg2-bin fonts-dejavu-core clang-format clang-tidy python3 \
             ntfs-3g attr qemu-system-x86 exfatprogs busybox-static cpio \
             user-mode-linux kmod iproute2 mtools dosfstools samba samba-common-bin e2fsprogs \
             dpkg-dev debhelper fakeroot file groff-base desktop-file-utils appstream lintian \
             git tzdata \
             weston xwayland qt6-wayland dbus-daemon dbus-x11 libglib2.0-bin at-spi2-core \
             xfwm4 mutter kwin-x11 kwin-wayland kwin-style-breeze libkf5globalaccel-bin \
             python3-pyatspi python3-pil python3-xlib locales qt6-translations-l10n qt6-gtk-platformtheme \
             gnome-shell plasma-workspace plasma-desktop kactivitymanagerd \
             qml-module-org-kde-kitemmodels xfconf xfce4-settings thunar dolphin nautilus
# apt-get waits this long for another package manager's lock before it gives up.
APT_LOCK_TIMEOUT ?= 300

.PHONY: deps build test test-fast test-asan bench run package screenshots format lint clean

# A package counts as installed also while its triggers are still to run. Without root and
# without sudo, the line to run as root is printed instead.
deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | \
	      grep -Eqx '[a-z]+ ok (installed|triggers-pending|triggers-awaited)' || echo $$p; \
	  done); \
	[ -z "$$missing" ] && exit 0; \
	missing=$$(echo $$missing); \
	if [ "$$(id -u)" = 0 ]; then sudo=; \
	elif command -v sudo >/dev/null 2>&1; then sudo=sudo; \
	else \
	  echo "make deps: Debian packages are missing; as root, run:" >&2; \
	  echo "  apt-get update && apt-get install --no-install-recommends $$missing" >&2; \
	  exit 1; \
	fi; \
	echo "Installing: $$missing"; \
	apt="$$sudo env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=$(APT_LOCK_TIMEOUT)"; \
	$$apt update && $$apt install -y --no-install-recommends $$missing

build:
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS)

# The end-to-end scenarios drive seven real window managers and two desktop sessions, each
# scenario once: one that fails has failed.
TEST_E2E = ctest --preset $(PRESET) -j $(JOBS) -L e2e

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
	/usr/bin/python3 bench/live_run.py build/release
	sh bench/smb_requests.sh build/release

# Only the program and its control module, not the tests and benchmarks.
run: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS) --target zarvelin bwcc
	./build/zarvelin

# The Debian packages, built by dpkg-buildpackage through debian/ (Debian's flags, the tests that
# need no display; DEB_BUILD_OPTIONS=nocheck leaves them out) into build/package/: from the tracked
# files as the working tree has them, or from an unpacked source tarball. See packaging/build_deb.sh.
package: deps
	packaging/build_deb.sh build/package -j$(JOBS)

screenshots: build
	QT_QPA_PLATFORM=offscreen ./build/render_screenshots build/screenshots
	QT_QPA_PLATFORM=offscreen ./build/render_screenshots --scale 2 build/screenshots/scale2

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

lint: build
	git ls-files '*.cpp' | grep -v '^tests/e2e/' | xargs clang-tidy -p build --quiet

clean:
	rm -rf build
