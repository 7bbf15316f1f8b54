#!/usr/bin/env bash
# Installs what is missing, builds, and renders the bundled demo with its contact sheet into out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh build
build/morvix render examples/demo/demo.json -o out/demo/demo_####.png --contact-sheet out/demo/contact-sheet.png
echo "Frames in out/demo/, the whole animation at a glance in out/demo/contact-sheet.png" >&2
