#!/bin/sh
# Brings Debian's own kernel for the virtual-machine suites into the build tree: the package
# linux-image-amd64 points at, fetched with apt-get download and unpacked with dpkg-deb, with the
# module list depmod makes. Nothing is installed on this machine. Usage: fetch_kernel.sh DIR
# DIR then holds vmlinuz, lib/modules/VERSION and a file package naming what it came from; a DIR
# that already holds that package is left as it is.
set -eu
dest=${1:?usage: fetch_kernel.sh DIR}
PATH=$PATH:/usr/sbin:/sbin
fail() { echo "fetch_kernel.sh: $*" >&2; exit 1; }

kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n 1
}
package=$(kernel_package)
# A machine whose packages were all there when it was set up may never have read apt's lists.
if [ -z "$package" ] && [ "$(id -u)" = 0 ]; then
    apt-get update -q >/dev/null && package=$(kernel_package)
fi
[ -n "$package" ] || fail "apt knows no linux-image-amd64 (run apt-get update)"
version=$(apt-cache policy "$package" | sed -n 's/^ *Candidate: //p')
[ -n "$version" ] && [ "$version" != "(none)" ] || fail "apt offers no $package"
if [ -f "$dest/package" ] && [ "$(cat "$dest/package")" = "$package $version" ] &&
   [ -f "$dest/vmlinuz" ]; then
    touch "$dest/package"
    exit 0
fi

parent=$(dirname "$dest")
mkdir -p "$parent"
unpack=$(mktemp -d "$parent/.guest-kernel-XXXXXX")
trap 'rm -rf "$unpack"' EXIT
# As root, apt hands the download to its own user, who cannot write into the build tree.
sandbox=
[ "$(id -u)" != 0 ] || sandbox="-o APT::Sandbox::User=root"
(cd "$unpack" && apt-get download -q $sandbox "$package=$version" >/dev/null) ||
    fail "cannot download $package $version"
dpkg-deb -x "$unpack"/*.deb "$unpack/tree"
release=$(ls "$unpack/tree/lib/modules")
[ -n "$release" ] && [ -f "$unpack/tree/boot/vmlinuz-$release" ] || fail "$package holds no kernel"
depmod -b "$unpack/tree" "$release"
mkdir "$unpack/kernel"
mv "$unpack/tree/boot/vmlinuz-$release" "$unpack/kernel/vmlinuz"
mv "$unpack/tree/lib" "$unpack/kernel/lib"
echo "$package $version" >"$unpack/kernel/package"
rm -rf "$dest"
mv "$unpack/kernel" "$dest"
