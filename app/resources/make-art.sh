#!/bin/sh
# Draws the program's banner and icons from scratch with ImageMagick 6 and the
# DejaVu fonts, and writes them next to this script. The build uses the
# committed outputs; run this only after changing the art.
#
#   sh app/resources/make-art.sh
#
# The mark is a key cut out of a speech bubble: logins for a messenger.
set -eu

out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

font_dir=/usr/share/fonts/truetype/dejavu
bold_font=$font_dir/DejaVuSans-Bold.ttf
plain_font=$font_dir/DejaVuSans.ttf

deep_blue='#0a2472'
teal='#0e8f8a'

# Keeps PNGs byte-identical from run to run: no time stamps, no comments.
png_clean='-strip -define png:exclude-chunks=date,time'

# ---------------------------------------------------------------- the mark
# mark_mask OUT CANVAS SCALE BUBBLE KEY HOLE: a white mask of the speech bubble
# with the key cut out of it (the key's ring hole stays white). The shapes are
# given on the target pixel grid and drawn SCALE times larger; scaling the mask
# back down averages whole blocks, so straight edges on the grid stay sharp.
mark_mask() {
  convert -size "$2x$2" xc:black \
    -fill white -draw "scale $3,$3 $4" \
    -fill black -draw "scale $3,$3 $5" \
    -fill white -draw "scale $3,$3 $6" \
    "$1"
}

# Large: 256 px layout, used by the 256 px icon and the banner.
mark_mask "$work/mask-256.png" 1024 4 \
  'roundrectangle 34,46 222,180 36,36  polygon 66,170 122,170 50,222' \
  'circle 92,113 92,81  roundrectangle 112,104 196,122 4,4
   rectangle 164,118 176,144  rectangle 184,118 196,138' \
  'circle 92,113 92,100'

# Small sizes get a bolder key.
mark_mask "$work/mask-48.png" 384 8 \
  'roundrectangle 4,7 44,35 8,8  polygon 11,33 20,33 8,42' \
  'circle 17,22 17,14.5  rectangle 22,20 38,24
   rectangle 30,24 33,28  rectangle 35,24 38,27' \
  'circle 17,22 17,19'
mark_mask "$work/mask-24.png" 192 8 \
  'roundrectangle 2,3.5 22,17.5 4,4  polygon 5.5,16.5 10,16.5 4,21' \
  'circle 8.5,11 8.5,7  rectangle 11,10 19,12
   rectangle 15,12 16.5,14  rectangle 17.5,12 19,13.5' \
  'circle 8.5,11 8.5,9.5'
mark_mask "$work/mask-32.png" 256 8 \
  'roundrectangle 3,5 29,23 5,5  polygon 7,22 13,22 5,28' \
  'circle 11.5,14.5 11.5,9.5  rectangle 15,13 25,16
   rectangle 20,16 22,19  rectangle 23,16 25,18' \
  'circle 11.5,14.5 11.5,12.5'

# 16 px is drawn pixel by pixel: W is the bubble, k the key cut out of it, a
# and b soften the bubble's corners and tail.
cat >"$work/mask-16.xpm" <<'XPM'
/* XPM */
static char *mask_16[] = {
"16 16 5 1",
". c #000000",
"k c #000000",
"a c #707070",
"b c #B0B0B0",
"W c #FFFFFF",
"................",
"................",
".aWWWWWWWWWWWWa.",
".WWWWWWWWWWWWWW.",
".WWWkkkkWWWWWWW.",
".WWkkkkkkWWWWWW.",
".WWkkWWkkkkkkWW.",
".WWkkWWkkkkkkWW.",
".WWkkkkkkWkWkWW.",
".WWWkkkkWWkWWWW.",
".WWWWWWWWWWWWWW.",
".aWWWWWWWWWWWWa.",
"..WWWb..........",
"..WWa...........",
"..b.............",
"................"
};
XPM
convert "$work/mask-16.xpm" "$work/mask-16.png"

# white MASK OUT: plain white, shaped by the mask.
white() {
  convert -size "$(identify -format %wx%h "$1")" xc:white "$1" -alpha off \
    -compose copy_opacity -composite "$2"
}

# The rounded square under the icon's mark, with a soft light from the top.
convert -size 1024x1024 -define gradient:angle=135 gradient:"$deep_blue-$teal" \
  \( -size 1024x1024 gradient:'rgba(255,255,255,0.16)-rgba(255,255,255,0)' \) \
  -compose over -composite \
  \( -size 1024x1024 xc:black -fill white -draw "roundrectangle 0,0 1023,1023 200,200" \) \
  -alpha off -compose copy_opacity -composite \
  "$work/square.png"

# The large mark casts a faint shadow; at small sizes a shadow only blurs.
white "$work/mask-256.png" "$work/mark-256.png"
convert "$work/mark-256.png" \
  \( +clone -background '#001030' -shadow 35x16+0+14 \) \
  +swap -background none -compose over -layers merge +repage \
  -gravity center -crop 1024x1024+0+0 +repage "$work/mark-256-shadowed.png"

# ---------------------------------------------------------------- icons
# From 64 pixels up the large mark is fine enough.
convert "$work/square.png" "$work/mark-256-shadowed.png" -compose over -composite \
  "$work/icon-1024.png"
for size in 256 128 64; do
  convert "$work/icon-1024.png" -scale "${size}x$size" $png_clean PNG32:"$out/orvane-$size.png"
done

for size in 48 32 24 16; do
  white "$work/mask-$size.png" "$work/mark-$size.png"
  convert "$work/square.png" "$work/mark-$size.png" -scale "${size}x$size" \
    -compose over -composite $png_clean PNG32:"$out/orvane-$size.png"
done

convert "$out/orvane-16.png" "$out/orvane-24.png" "$out/orvane-32.png" \
  "$out/orvane-48.png" "$out/orvane-64.png" "$out/orvane-128.png" \
  "$out/orvane-256.png" -strip "$out/orvane.ico"

# ---------------------------------------------------------------- banner
# banner SCALE OUT: 260 x 96 at 100%, drawn afresh at 150% and 200% rather than
# enlarged, so it stays sharp; 24 bits per pixel. At 100% the window shows only
# the top-left 257 x 89, so everything that matters stays inside that.
banner() {
  s=$1
  px() { awk -v s="$s" -v v="$1" 'BEGIN { printf "%g", v * s }'; }
  mark=$(px 62)
  convert -size "$(px 260)x$(px 96)" -define gradient:angle=100 gradient:"$deep_blue-$teal" \
    -fill 'rgba(255,255,255,0.06)' -draw "circle $(px 236),$(px 8) $(px 236),$(px 86)" \
    -fill 'rgba(255,255,255,0.05)' -draw "circle $(px 250),$(px 96) $(px 250),$(px 146)" \
    \( "$work/mark-256-shadowed.png" -crop 800x800+112+112 +repage \
       -filter Lanczos -resize "${mark}x$mark" -unsharp 0x0.5+0.6+0.02 \) \
    -geometry "+$(px 14)+$(px 14)" -compose over -composite \
    -fill white -font "$bold_font" -pointsize "$(px 32)" -gravity NorthWest \
    -annotate "+$(px 86)+$(px 16)" 'Orvane' \
    -fill '#c6f0eb' -font "$plain_font" -pointsize "$(px 14)" -kerning "$(px 0.6)" \
    -annotate "+$(px 88)+$(px 54)" 'Autologins' \
    -alpha off -type TrueColor -depth 8 BMP3:"$2"
}
banner 1 "$out/banner.bmp"
banner 1.5 "$out/banner-150.bmp"
banner 2 "$out/banner-200.bmp"
