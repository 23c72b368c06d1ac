#!/usr/bin/env bash
# Installs the Debian packages the build, the generators and the test suites need.
# Runs only apt-get when something is missing, so a prepared machine pays nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config gperf
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev valgrind
  libsimdjson-dev libbrotli-dev zlib1g-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libegl-dev
  libglib2.0-bin
  chromium
  xvfb xauth xdotool openbox imagemagick x11-utils libx11-dev libxtst-dev
  fcitx5 fcitx5-anthy fcitx5-frontend-gtk3 dbus-daemon
  x11-xserver-utils weston dconf-service dconf-gsettings-backend gsettings-desktop-schemas
  sox libsox-fmt-mp3 lame ffmpeg
  python3 python3-fonttools python3-brotli python3-numpy python3-scipy
  fonts-noto-cjk fonts-noto-cjk-extra
  librsvg2-bin
  gdb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Node.js comes with the machine on some images from outside Debian; take Debian's only where none is there.
# Debian's is older than the project needs: it serves to fetch the project's own (scripts/node-env.sh).
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
