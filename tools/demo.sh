#!/usr/bin/env bash
# Installs what is missing, builds, and loads the plug-in into the host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh build
build/morvix info
