#!/usr/bin/env bash
# Makes the media files of the test and demo archives in <folder>, with
# GStreamer (voice note, video) and ImageMagick (photo, sticker); the contact
# card and the PDF are written as text. Nothing is downloaded.
#   make-media.sh <folder>
set -euo pipefail
# Byte counts below (the PDF offsets) need a byte locale.
export LC_ALL=C
out=${1:?usage: make-media.sh <folder>}
mkdir -p "$out"

# A voice note: about four seconds of a soft two-tone chime, Opus in Ogg.
gst-launch-1.0 -q audiotestsrc num-buffers=190 wave=sine freq=523 volume=0.25 \
  ! audio/x-raw,rate=48000,channels=1 ! audioconvert ! opusenc ! oggmux \
  ! filesink location="$out/nota-de-voz.ogg"

# A three-second video: VP8 in WebM.
gst-launch-1.0 -q videotestsrc num-buffers=90 pattern=ball \
  ! video/x-raw,width=480,height=270,framerate=30/1 ! vp8enc deadline=1 ! webmmux \
  ! filesink location="$out/video.webm"

# A landscape photo and a round sticker.
convert -size 800x600 gradient:'#7fb7c9-#f3d9a4' -fill '#ffffffaa' -draw 'circle 560,180 560,110' \
  -fill '#2f5d50' -draw 'polygon 0,600 0,420 180,330 360,440 520,360 800,470 800,600' \
  -quality 88 "$out/foto.jpg"
convert -size 260x260 xc:none -fill '#D9A86C' -stroke '#8a5a2b' -strokewidth 6 -draw 'circle 130,130 130,24' \
  -fill '#8a5a2b' -draw 'circle 95,110 95,96' -draw 'circle 165,110 165,96' \
  -fill none -draw 'arc 80,120 180,190 20,160' "$out/sticker.webp"

cat >"$out/contacto.vcf" <<'VCARD'
BEGIN:VCARD
VERSION:3.0
FN:Marta Rivas
TEL;TYPE=CELL:+56 9 1234 5678
END:VCARD
VCARD

# A one-page PDF: the objects, then the cross-reference table of their offsets.
objects=(
  '<< /Type /Catalog /Pages 2 0 R >>'
  '<< /Type /Pages /Kids [3 0 R] /Count 1 >>'
  '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>'
  ''
  '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'
)
content='BT /F1 24 Tf 72 760 Td (Itinerario del viaje) Tj ET'
objects[3]="<< /Length ${#content} >>
stream
$content
endstream"
pdf='%PDF-1.4
'
offsets=()
for i in "${!objects[@]}"; do
  offsets+=("${#pdf}")
  pdf+="$((i + 1)) 0 obj
${objects[$i]}
endobj
"
done
xref=${#pdf}
pdf+="xref
0 $((${#objects[@]} + 1))
0000000000 65535 f 
"
for offset in "${offsets[@]}"; do pdf+="$(printf '%010d' "$offset") 00000 n 
"; done
pdf+="trailer
<< /Size $((${#objects[@]} + 1)) /Root 1 0 R >>
startxref
$xref
%%EOF
"
printf '%s' "$pdf" >"$out/itinerario.pdf"
