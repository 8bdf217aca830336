#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping what is present.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config make clang-14 clang libclang-rt-14-dev
  libspdlog-dev libfmt-dev rapidjson-dev nlohmann-json3-dev libyaml-cpp-dev libyaml-dev
  libusb-1.0-0-dev libudev-dev libturbojpeg0-dev libpng-dev libyuv-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  netpbm
  pybind11-dev python3-dev python3-numpy python3-matplotlib python3-pytest
  libimgui-dev libsdl2-dev xvfb xauth
  qemu-system-x86 busybox-static cpio kmod xz-utils v4l-utils
)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "deps: run as root to install ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
