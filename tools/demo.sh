#!/usr/bin/env bash
# Installs what is missing, builds the command and the plug-in, and renders the bundled demo with
# its contact sheet into out/demo/. It configures build/ as tools/test.sh does, so either command
# reuses what the other compiled.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
MORVIX_BUILD_TARGETS=morvix bash tools/build.sh build -DMORVIX_WERROR=ON
build/morvix render examples/demo/demo.json -o out/demo/demo_####.png --contact-sheet out/demo/contact-sheet.png
echo "Frames in out/demo/, the whole animation at a glance in out/demo/contact-sheet.png" >&2
