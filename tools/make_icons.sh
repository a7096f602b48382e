#!/bin/sh
# Draws every icon from the one emblem picture, resources/icons/emblem.svg:
#   - the application icon for menus and docks, in hicolor/: the emblem centred on a square, as
#     SVG and as PNGs of 16 to 256 pixels;
#   - the emblem tiles 1201-1204 at twice their size (NNNN@2x.png), for dense screens.
# The 32 x 32 tiles stay the bitmaps that tools/make_emblem.sh drew.
#
#   tools/make_icons.sh          rewrite those icons under resources/icons (they are committed)
#   tools/make_icons.sh --check  fail, naming the file, if a committed icon differs from what the
#                                emblem gives now, so the picture and its icons cannot drift
# Needs rsvg-convert (librsvg2-bin) and ImageMagick.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
icons=$root/resources/icons
source=$icons/emblem.svg
app=org.example.quillmere.Zarvelin
sizes="16 24 32 48 64 128 256"

case "${1:-}" in
  "") mode=write ;;
  --check) mode=check ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
out=$tmp/out

# The square icon: the emblem's own drawing under a square view, with half a unit to spare left
# and right for the clock's shadow.
square_svg() {
  head=$(head -n 1 "$source")
  expected='<svg xmlns="http://www.w3.org/2000/svg" width="50" height="37" viewBox="0 0 50 37">'
  if [ "$head" != "$expected" ]; then
    echo "make_icons: $source must start with: $expected" >&2
    exit 1
  fi
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="51" height="51" viewBox="-0.5 -6.5 51 51">'
  tail -n +2 "$source"
}

mkdir -p "$out/hicolor/scalable/apps"
square_svg >"$out/hicolor/scalable/apps/$app.svg"
for n in $sizes; do
  mkdir -p "$out/hicolor/${n}x$n/apps"
  rsvg-convert -w "$n" -h "$n" -o "$tmp/square.png" "$out/hicolor/scalable/apps/$app.svg"
  convert "$tmp/square.png" -define png:exclude-chunk=date,time \
    "PNG32:$out/hicolor/${n}x$n/apps/$app.png"
done

# Twice the size: the 50 x 37 emblem becomes 100 x 74 and is cut at 64 as the small one is at 32.
rsvg-convert -z 2 -o "$tmp/emblem@2x.png" "$source"
cut() {  # number geometry
  convert "$tmp/emblem@2x.png" -crop "$2" +repage -background none -gravity NorthWest \
    -extent 64x64 -define png:exclude-chunk=date,time "PNG32:$out/$1@2x.png"
}
cut 1201 64x64+0+0
cut 1202 36x64+64+0
cut 1203 64x10+0+64
cut 1204 36x10+64+64

files=$(cd "$out" && find . -type f | sed 's|^\./||' | sort)

if [ "$mode" = write ]; then
  for f in $files; do
    mkdir -p "$(dirname "$icons/$f")"
    cp "$out/$f" "$icons/$f"
  done
  exit 0
fi

status=0
for f in $files; do
  if [ ! -f "$icons/$f" ]; then
    echo "make_icons: resources/icons/$f is missing; run tools/make_icons.sh" >&2
    status=1
  elif [ "${f##*.}" = svg ]; then
    cmp -s "$out/$f" "$icons/$f" || {
      echo "make_icons: resources/icons/$f differs from emblem.svg; run tools/make_icons.sh" >&2
      status=1
    }
  elif ! compare -metric AE -fuzz 1% "$out/$f" "$icons/$f" null: 2>"$tmp/differing"; then
    echo "make_icons: resources/icons/$f differs from emblem.svg in $(cat "$tmp/differing")" \
      "pixels; run tools/make_icons.sh" >&2
    status=1
  fi
done
exit $status
