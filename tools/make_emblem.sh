#!/bin/sh
# Draws the 50 x 37 emblem (a calendar page and a clock) and cuts it into icons 1201-1204.
# Run once from the repository root; the PNGs it writes are committed.
set -eu
out=resources/icons
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -size 50x37 xc:none \
  -fill '#7f7f7f' -draw 'rectangle 3,5 31,36' \
  -fill white -stroke '#202020' -strokewidth 1 -draw 'rectangle 1,3 29,34' \
  -fill '#c00000' -stroke '#202020' -draw 'rectangle 1,3 29,10' \
  -fill '#404040' -stroke none -draw 'rectangle 7,1 8,5' -draw 'rectangle 21,1 22,5' \
  -fill '#000080' -draw 'rectangle 5,14 8,17' -draw 'rectangle 11,14 14,17' \
  -draw 'rectangle 17,14 20,17' -draw 'rectangle 23,14 26,17' \
  -draw 'rectangle 5,20 8,23' -draw 'rectangle 11,20 14,23' -draw 'rectangle 17,20 20,23' \
  -fill '#c00000' -draw 'rectangle 23,20 26,23' \
  -fill '#000080' -draw 'rectangle 5,26 8,29' -draw 'rectangle 11,26 14,29' \
  -fill '#606060' -draw 'circle 38,25 38,13' \
  -fill '#ffffe0' -stroke '#202020' -strokewidth 1 -draw 'circle 37,24 37,13' \
  -stroke '#202020' -draw 'point 37,15' -draw 'point 37,33' -draw 'point 28,24' -draw 'point 46,24' \
  -strokewidth 2 -draw 'line 37,24 37,17' -strokewidth 1 -draw 'line 37,24 43,27' \
  -fill '#c00000' -stroke none -draw 'circle 37,24 37,25' \
  "$tmp/emblem.png"

cut() {  # name geometry
  convert "$tmp/emblem.png" -crop "$2" +repage -background none -gravity NorthWest \
    -extent 32x32 "PNG32:$out/$1.png"
}
cut 1201 32x32+0+0
cut 1202 18x32+32+0
cut 1203 32x5+0+32
cut 1204 18x5+32+32
