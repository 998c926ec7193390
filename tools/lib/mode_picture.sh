# Sourced by the picture scripts (tools/make_*_picture.sh): draws render modes
# of one frame with orbis-render and tiles them, labelled, at half size into
# one PNG. Needs ImageMagick's montage (tools/install_deps.sh installs it).

mode_names=("flat" "Gouraud" "spot light map" "embossed spot light"
            "stripes" "stripes x Gouraud" "stripes x spot light" "stripes x embossed spot")

# mode_picture BUILD_DIR OUT.png COLUMNSxROWS "MODES" [ORBIS_RENDER_OPTIONS...]
# The options (frame, keys, mesh) are passed to every drawing.
mode_picture() {
  local build=$1 out=$2 layout=$3 modes=$4
  shift 4
  local render=$build/orbis-render
  [ -x "$render" ] || { echo "no orbis-render in $build: build it first" >&2; exit 1; }
  command -v montage >/dev/null || { echo "montage (ImageMagick) is missing" >&2; exit 1; }
  mode_work=$(mktemp -d)
  trap 'rm -rf "$mode_work"' EXIT
  local tiles=() mode
  for mode in $modes; do
    "$render" "$@" --mode "$mode" --out "$mode_work/mode_$mode.png"
    tiles+=(-label "$mode: ${mode_names[$mode]}" "$mode_work/mode_$mode.png")
  done
  mkdir -p "$(dirname "$out")"
  # -strip drops the time stamps, so the same frames give the same file.
  montage "${tiles[@]}" -tile "$layout" -geometry 400x225+3+3 -background '#202020' \
          -fill white -font DejaVu-Sans -pointsize 15 -strip "PNG24:$out"
}
