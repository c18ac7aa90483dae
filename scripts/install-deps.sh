#!/usr/bin/env bash
# Installs every Debian package and npm module the project needs to build, run and test.
# Safe to run again: apt-get and npm ci skip what is already in place.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libboost-dev libboost-system-dev nlohmann-json3-dev libssl-dev libidn2-dev libbrotli-dev
  zlib1g-dev libsqlite3-dev libsecret-1-dev libgtk-3-dev libepoxy-dev libxss-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  # Tests and benchmark programs only (BUILD_TESTING, NOOKLING_BUILD_BENCHMARKS).
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  chromium
  xvfb xauth x11-utils xdotool imagemagick dbus dbus-x11 gnome-keyring libsecret-tools webkit2gtk-driver
  # The page benchmark's compositing desktop (--compositor) and profiling the program's idle cost.
  openbox xcompmgr linux-perf strace
  optipng librsvg2-bin
  minisign
  # The Debian packages' test: lintian and validators; systemd only for systemd-analyze (without
  # systemd-sysv it does not become the machine's init).
  lintian desktop-file-utils appstream man-db file iproute2 systemd
  fonts-noto-cjk fonts-noto-color-emoji fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Node.js 20 with npm 11 comes with the machine image (its own nodejs package); Debian's
# separate npm package conflicts with it, so only fall back to Debian's when node is absent.
if ! command -v node >/dev/null 2>&1; then
  $SUDO apt-get install -y -q --no-install-recommends nodejs npm
fi

if [ ! -d ui/node_modules ] || [ ui/package-lock.json -nt ui/node_modules/.package-lock.json ]; then
  (cd ui && npm ci --no-audit --no-fund)
fi
