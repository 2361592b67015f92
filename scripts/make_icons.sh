#!/usr/bin/env bash
# Renders resources/tavrin.svg into the committed PNGs and resources/tavrin.ico.
# A developer tool only (needs rsvg-convert from librsvg2-bin, and python3); the build
# uses the committed files.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
svg="$here/resources/tavrin.svg"
out="$here/resources/icons"
ico="$here/resources/tavrin.ico"
sizes=(16 20 24 32 40 48 64 96 128 256)

command -v rsvg-convert >/dev/null || { echo "rsvg-convert not found (apt-get install librsvg2-bin)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 not found" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Small renderings take a simplified dial with thicker strokes; the SVG shows the large one by default.
printf '#dial-large { display: none !important; }\n#dial-small { display: inline !important; }\n' >"$tmp/small.css"
printf '#dial-large { display: none !important; }\n#dial-medium { display: inline !important; }\n' >"$tmp/medium.css"

mkdir -p "$out"
pngs=()
for n in "${sizes[@]}"; do
    style=()
    if [ "$n" -le 24 ]; then
        style=(--stylesheet "$tmp/small.css")
    elif [ "$n" -le 48 ]; then
        style=(--stylesheet "$tmp/medium.css")
    fi
    png="$out/tavrin-$n.png"
    rsvg-convert "${style[@]}" --width "$n" --height "$n" --format png --output "$png" "$svg"
    pngs+=("$png")
done

# One icon group, every image stored as PNG (32-bit RGBA), smallest first.
python3 - "$ico" "${pngs[@]}" <<'PY'
import struct
import sys

target, files = sys.argv[1], sys.argv[2:]
images = []
for name in files:
    data = open(name, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"{name}: not a PNG")
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    if width != height or depth != 8 or colour != 6:
        sys.exit(f"{name}: want a square 8-bit RGBA image, got {width}x{height} depth {depth} type {colour}")
    images.append((width, data))

header = struct.pack("<HHH", 0, 1, len(images))
offset = len(header) + 16 * len(images)
entries, blobs = b"", b""
for width, data in images:
    side = 0 if width >= 256 else width  # 0 means 256 in an icon directory
    entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
    blobs += data
    offset += len(data)
with open(target, "wb") as f:
    f.write(header + entries + blobs)
PY

echo "Wrote ${#pngs[@]} PNGs to resources/icons and resources/tavrin.ico"
