#!/usr/bin/env bash
# Installs what building, playing and testing the game needs on Debian 12.
# Unattended: no prompts, and only the packages that are missing are installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libfontconfig-dev libturbojpeg0-dev
  libx11-dev libxext-dev libwayland-dev fonts-liberation xfonts-base
  # The title bar that libdecor draws on Wayland desktops without the compositor's own (GNOME):
  # libdecor only recommends its plugin, and recommends are not installed here.
  libdecor-0-plugin-1-cairo
  # On Wayland SDL makes a window marked for Vulkan without loading OpenGL, with the Vulkan
  # loader and a driver that gives Wayland surfaces; without them, OpenGL is loaded and unused.
  libvulkan1 mesa-vulkan-drivers
)
if [ "${1:-}" = "--tests" ]; then
  # GoogleTest and Benchmark; clang with its fuzzer runtime, clang-format for tools/format.sh;
  # the X server, its helpers (xdotool, xprop, xwininfo, xdpyinfo, xwd) and xprobe's libraries;
  # ImageMagick for the JPEG fixtures and the screenshots; setpriv (util-linux) for a run as
  # nobody; openbox for full-screen runs under a window manager; weston for the runs on Wayland
  # (nested in the tests' X server); the packaging checks
  # (desktop-file-validate, appstreamcli, dpkg-shlibdeps, file, man, lintian).
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format
             xvfb xdotool x11-utils x11-apps imagemagick libx11-dev libxdamage-dev libxtst-dev
             util-linux openbox weston desktop-file-utils appstream dpkg-dev file groff-base man-db
             lintian python3)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q </dev/null
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi
