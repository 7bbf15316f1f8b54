#!/usr/bin/env bash
# Installs the packages the build and the tests need (Debian), skipping those already present.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libgomp1 googletest libgtest-dev libbenchmark-dev
          libcli11-dev nlohmann-json3-dev libelf-dev libopenimageio-dev
          libvulkan-dev mesa-vulkan-drivers libshaderc-dev glslang-dev spirv-tools
          duktape-dev ffmpeg libcpp-httplib-dev chromium chromium-driver python3-selenium
          libcairo2-dev fonts-dejavu-core
          clang libomp-dev libclang-rt-14-dev
          slurmctld slurmd slurm-client munge parallel)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
