#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping what is present.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config make ccache clang-14 clang libclang-rt-14-dev lld llvm
  libspdlog-dev libfmt-dev rapidjson-dev nlohmann-json3-dev libyaml-cpp-dev libyaml-dev
  libusb-1.0-0-dev libudev-dev libturbojpeg0-dev libpng-dev libyuv-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libglib2.0-dev
  netpbm
  pybind11-dev python3-dev python3-numpy python3-matplotlib python3-pytest
  python3-build python3-setuptools python3-venv python3-wheel
  libimgui-dev libsdl2-dev xvfb xauth
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-base-apps
  qemu-system-x86 busybox-static cpio kmod xz-utils v4l-utils uvcdynctrl dpkg-dev
  nodejs
)
# npm comes with some builds of nodejs (NodeSource's) and as a package of its own with Debian's.
command -v npm >/dev/null || packages+=(npm)
# The Dart package's checks (tests/dart) run a Dart grammar on node: the npm packages that
# package-lock.json pins, checked against its hashes, into tests/dart/node_modules, without
# running any install script of theirs.
dart_checks=$(cd "$(dirname "$0")/../tests/dart" && pwd)
install_dart_checks() {
  [[ $dart_checks/node_modules/.package-lock.json -nt $dart_checks/package-lock.json ]] && return 0
  npm ci --prefix "$dart_checks" --ignore-scripts --no-audit --no-fund --loglevel=error
}
# Debian's source packages: libusb's for the kernel test's fxload (build-fxload.sh) and, with
# `deps.sh windows` (make windows), the cross-compiler, Wine and the dependencies the Windows build
# compiles itself (windows-deps.sh).
src_list=/etc/apt/sources.list.d/orvixsdk-deb-src.sources
need_sources=0
if [[ ${1:-} == windows ]]; then
  packages+=(mingw-w64 wine64 wine)
fi
if [[ ! -f $src_list ]] && ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  need_sources=1
fi
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]} == 0 && need_sources == 0)); then
  install_dart_checks
  exit 0
fi
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "deps: run as root to install ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if ((need_sources)); then
  # The binary sources' mirrors and suites, for source packages.
  sed -n '/^Types:/,/^$/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | sed 's/^Types:.*/Types: deb-src/' \
    | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
  [[ -s $src_list ]] || printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
fi
"${sudo_cmd[@]}" apt-get update -q
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
install_dart_checks
