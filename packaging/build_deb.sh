#!/bin/sh
# Builds the Debian packages of this source tree through debian/ with dpkg-buildpackage, into
# OUT: the .deb, its debug symbols, the source package and the .changes. The build runs on a copy,
# so that the tree keeps nothing a build leaves behind: in a git checkout its tracked files as the
# working tree has them, elsewhere (an unpacked source tarball) every file but build/. The options
# after OUT go to dpkg-buildpackage; DEB_BUILD_OPTIONS=nocheck leaves out the tests.
# dpkg-buildpackage takes the changelog's date as SOURCE_DATE_EPOCH unless it is set, and
# debian/rules gives every file in the package that time and Debian's modes, so one commit gives
# the same package wherever, from whatever copy and under whatever umask it is built.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd -P)
if [ $# -lt 1 ]; then
  echo "usage: $0 OUT [dpkg-buildpackage options]" >&2
  exit 2
fi
out=$1
shift
version=$(cd "$src" && dpkg-parsechangelog -SVersion)
mkdir -p "$out"
out=$(cd "$out" && pwd -P)
copy=$out/zarvelin-$version
rm -rf "$copy" "$out"/zarvelin_"$version"* "$out"/zarvelin-dbgsym_"$version"*
mkdir "$copy"
if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$src" ]; then
  tree=$(git -C "$src" stash create)
  git -C "$src" archive "${tree:-HEAD}" | tar -x -C "$copy"
else
  tar -c -C "$src" --exclude=./build --exclude=./.git . | tar -x -C "$copy"
fi
cd "$copy"
dpkg-buildpackage -us -uc "$@"
