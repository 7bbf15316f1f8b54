#!/usr/bin/env bash
# Peak resident memory of `morvix render` for frames whose layers are large, each render in a
# child process of its own (getrusage ru_maxrss of the child). The input images are made by
# morvix itself in a temporary folder first.
#   bash bench/memory.sh [build folder]      CASES="4k sprites" limits the cases
# Cases:
#   4k        a 3840 x 2160 frame from two opaque 3840 x 2160 images, 200000 curve-line particles
#             (trails), at 8 and 32 bits
#   8k        the same with an opaque 7680 x 4320 image as "Source Layer (A)", at 8 bits
#   sprites   a 320 x 180 frame of 4-pixel "Layer" sprites from a 240-frame 1280 x 720 image
#             sequence, every sprite on a frame of its own choice, at 8 and 32 bits
#   solid     a 4096 x 30000 opaque solid as "Source Layer (A)" with "Density" 300, at 8 bits
#   jobs      the 4k case over four frames with --jobs 4
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
morvix="$(realpath "$build")/morvix"
[ -x "$morvix" ] || { echo "no $morvix: build first (bash tools/build.sh)" >&2; exit 1; }
cases=${CASES:-"4k 8k sprites solid jobs"}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Peak resident memory of a command in MB ("failed", with its output, when it fails).
peak() {
  python3 - "$@" <<'EOF'
import resource, subprocess, sys
run = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
if run.returncode:
    sys.stderr.write(run.stdout.decode(errors="replace"))
kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print("%.0f" % (kb / 1024.0) if run.returncode == 0 else "failed")
EOF
}

# An opaque width x height picture of soft particles over a colour, as a PNG.
make_picture() {
  local name=$1 width=$2 height=$3
  cat > "$dir/$name.json" <<EOF
{"composition": {"width": $width, "height": $height, "frameRate": 30, "duration": 1},
 "layers": [{"name": "Field", "solid": [1, 0.8, 0.4, 1]}],
 "effect": {"params": {"Source Layer (A)": "Field", "Density": 20000, "Size": 12, "Scatter": 100}}}
EOF
  "$morvix" render "$dir/$name.json" --frame 0 --background 0.2,0.3,0.5 -o "$dir/$name.png" --quiet
}

# A 240-frame 1280 x 720 sequence (frame n has its own colour), as seq_0000.png ...
make_sequence() {
  cat > "$dir/seqgen.json" <<'EOF'
{"composition": {"width": 1280, "height": 720, "frameRate": 30, "duration": 8},
 "layers": [{"name": "Field", "solid": [0.3, 0.9, 1, 1]}],
 "effect": {"params": {"Source Layer (A)": "Field", "Density": 2000, "Size": 20, "Scatter": 100,
                       "Transform": {"keys": [[0, 0], [8, 100]]}}}}
EOF
  "$morvix" render "$dir/seqgen.json" --frames 0-239 --background 0.5,0.4,0.3 -o "$dir/seq_####.png" --quiet
}

trails_project() {  # name, source image, comp width, height
  cat > "$dir/$1.json" <<EOF
{"composition": {"width": $3, "height": $4, "frameRate": 30, "duration": 1},
 "layers": [{"name": "A", "source": "$2"}, {"name": "B", "source": "4k-b.png"}],
 "effect": {"params": {"Source Layer (A)": "A", "Target Layer (B)": "B", "Density": 200000,
                       "Shape": "Curve Line", "Size": 3, "Transform": 40, "Scatter": 30}}}
EOF
}

row() { printf '%-44s %12s\n' "$1" "$2"; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
row case "peak MB"
for c in $cases; do
  case "$c" in
    4k|8k|jobs)
      [ -f "$dir/4k-a.png" ] || { make_picture 4k-a 3840 2160; make_picture 4k-b 3840 2160; }
      trails_project 4k 4k-a.png 3840 2160
      if [ "$c" = 4k ]; then
        row "4k trails, 8-bit" "$(peak "$morvix" render "$dir/4k.json" --frame 0 -o "$dir/out.png" --quiet)"
        row "4k trails, 32-bit" "$(peak "$morvix" render "$dir/4k.json" --frame 0 --depth 32 -o "$dir/out.exr" --quiet)"
      elif [ "$c" = jobs ]; then
        row "4k trails, 8-bit, 4 frames --jobs 4" \
          "$(peak "$morvix" render "$dir/4k.json" --frames 0-3 --jobs 4 -o "$dir/out_####.png" --quiet)"
      else
        make_picture 8k-a 7680 4320
        trails_project 8k 8k-a.png 3840 2160
        row "8k source, 4k trails, 8-bit" "$(peak "$morvix" render "$dir/8k.json" --frame 0 -o "$dir/out.png" --quiet)"
      fi
      ;;
    sprites)
      make_sequence
      cat > "$dir/sprites.json" <<'EOF'
{"composition": {"width": 320, "height": 180, "frameRate": 30, "duration": 1},
 "layers": [{"name": "Field", "solid": [1, 1, 1, 1], "width": 320, "height": 180},
            {"name": "Seq", "source": "seq_%04d.png", "frameRate": 30}],
 "effect": {"params": {"Source Layer (A)": "Field", "Density": 20000, "Size": 2, "Shape": "Layer",
                       "Custom Layer": "Seq", "Time Type": "Random - Still Frame"}}}
EOF
      row "sprites from a 1280 x 720 sequence, 8-bit" "$(peak "$morvix" render "$dir/sprites.json" --frame 0 -o "$dir/out.png" --quiet)"
      row "sprites from a 1280 x 720 sequence, 32-bit" \
        "$(peak "$morvix" render "$dir/sprites.json" --frame 0 --depth 32 -o "$dir/out.exr" --quiet)"
      ;;
    solid)
      cat > "$dir/solid.json" <<'EOF'
{"composition": {"width": 1920, "height": 1080, "frameRate": 30, "duration": 1},
 "layers": [{"name": "Tall", "solid": [0.8, 0.6, 0.2, 1], "width": 4096, "height": 30000}],
 "effect": {"params": {"Source Layer (A)": "Tall", "Density": 300}}}
EOF
      row "4096 x 30000 solid as A, 300 particles, 8-bit" "$(peak "$morvix" render "$dir/solid.json" --frame 0 -o "$dir/out.png" --quiet)"
      ;;
    *) echo "unknown case $c (expected 4k, 8k, sprites, solid or jobs)" >&2; exit 2 ;;
  esac
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
