#!/usr/bin/env bash
# Draws the demo kit's pictures into kit/system/Image with ImageMagick and the
# IPA Gothic font (fonts-ipafont-gothic). Run it once after changing it and
# commit the JPEG files; staging and the tests only copy them.
#   kit/make-pictures.sh
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)/system/Image
mkdir -p "$out"
font=${TEISHUTSU_PICTURE_FONT:-/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf}
[ -f "$font" ] || { echo "make-pictures: font $font not found" >&2; exit 1; }
jpeg=(-strip -sampling-factor 4:2:0 -interlace none)

# Header texture: tiled sideways (shifted 10 pixels), so it varies only from
# top to bottom. The band shows its upper 70 rows under white titles; the
# pictures are up to 122 high.
convert -size 600x70 gradient:'#3A9A3A'-'#006400' \
  -size 600x52 gradient:'#006400'-'#003C00' -append \
  -fill '#FFFFFF18' -draw 'rectangle 0,0 599,2' \
  "${jpeg[@]}" -quality 85 "$out/bg_main_top.jpg"

# Footer texture: 870 x 85, of which the band shows rows 25 to 79 behind the
# grey copyright line and the blue buttons.
convert -size 870x26 xc:'#EAF5EA' \
  -size 870x3 xc:'#6FAF6F' \
  -size 870x56 gradient:'#FFFFFF'-'#D6EBD6' -append \
  "${jpeg[@]}" -quality 85 "$out/bg_main_bottom.jpg"

# Whole-screen backdrop behind the completion screens, tiled over the screen.
convert -size 1920x1200 gradient:'#0B5D0B'-'#002A00' \
  "${jpeg[@]}" -quality 80 "$out/bg.jpg"

# Procedure guide, 683 x 59: one arrow-shaped step per screen of the exam,
# the steps done pale, the current one (the last: this program) dark green.
# Arguments: file, then "number:label" per step.
procedure() {
  local file=$1
  shift
  local steps=("$@")
  local count=${#steps[@]}
  local width=683 height=59 tip=8
  local draw=()
  local i
  for ((i = 0; i < count; i++)); do
    local x0=$((i * width / count)) x1=$(((i + 1) * width / count - 2))
    local number=${steps[i]%%:*} label=${steps[i]#*:}
    local fill='#E3F1E3' stroke='#9CC79C' ink='#2F5F2F'
    if ((i == count - 1)); then fill='#006400' stroke='#004B00' ink='#FFFFFF'; fi
    local notch=$tip
    ((i == 0)) && notch=0
    draw+=(-fill "$fill" -stroke "$stroke" -strokewidth 1
      -draw "polygon $x0,4 $((x1 - tip)),4 $x1,29 $((x1 - tip)),54 $x0,54 $((x0 + notch)),29")
    # Centred on the body of the arrow, between its notch and its tip.
    local centre=$(((x0 + notch + x1 - tip / 2) / 2 - width / 2))
    draw+=(-stroke none -fill "$ink" -font "$font"
      -pointsize 13 -gravity north -annotate "+${centre}+9" "$number"
      -pointsize 10 -annotate "+${centre}+31" "$label")
  done
  convert -size ${width}x${height} xc:'#F5ECFA' "${draw[@]}" \
    "${jpeg[@]}" -quality 90 "$out/$file"
}

# Display types 1, 3 and 5: practical steps only, this program is step 07.
procedure procedure07.jpg 01:試験開始 02:受験者情報入力 03:注意事項 04:操作説明 \
  05:実技試験 06:試験終了 07:ファイル作成
# Display types 2, 4 and 6: a knowledge part and a practical part, step 11.
procedure procedure11.jpg 01:試験開始 02:受験者情報 03:注意事項 04:操作説明 05:知識試験 \
  06:情報確認 07:注意事項 08:操作説明 09:実技試験 10:試験終了 11:提出

# Exam title and level, 20 pixels high; the screen draws pure white as
# transparent, so both sit on white.
convert -background white -fill '#004B00' -font "$font" -pointsize 19 \
  label:'表計算ソフト活用能力認定試験' -trim +repage -gravity center -extent x20 \
  -bordercolor white -border 2x0 "${jpeg[@]}" -quality 95 "$out/ShikenImage.jpg"
convert -size 44x20 xc:white -fill '#006400' -draw 'roundrectangle 0,0 43,19 5,5' \
  -fill white -font "$font" -pointsize 15 -gravity center -annotate +0+0 '2級' \
  "${jpeg[@]}" -quality 95 "$out/KyuInfoImage.jpg"

ls -l "$out"
