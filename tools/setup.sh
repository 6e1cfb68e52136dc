#!/usr/bin/env bash
# Installs what building, playing and testing the game needs on Debian 12.
# Unattended: no prompts, and only the packages that are missing are installed.
set -euo pipefail

packages=(
  # gettext's msgfmt compiles the catalogues of the game's two languages.
  build-essential cmake pkg-config gettext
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
  # (desktop-file-validate, appstreamcli, dpkg-shlibdeps, file, man, lintian); strace for the
  # kept files' tests, which make the system's calls fail under the built game; the locales that
  # the tests of both languages run under (generated below).
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format
             xvfb xdotool x11-utils x11-apps imagemagick libx11-dev libxdamage-dev libxtst-dev
             util-linux openbox weston desktop-file-utils appstream dpkg-dev file groff-base man-db
             lintian python3 strace locales)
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

# The tests run the game in English and in Finnish: both locales generated, once.
if [ "${1:-}" = "--tests" ]; then
  wanted=()
  for locale in en_US.UTF-8 fi_FI.UTF-8; do
    # locale -a spells them en_US.utf8.
    locale -a 2>/dev/null | grep -qix "${locale%.UTF-8}.utf8" || wanted+=("$locale")
  done
  if [ "${#wanted[@]}" -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    for locale in "${wanted[@]}"; do
      # Listed in /etc/locale.gen, so that locale-gen keeps them when it next runs.
      $sudo sed -i "s/^# *\(${locale//./\\.} UTF-8\)\$/\1/" /etc/locale.gen
      grep -qx "${locale} UTF-8" /etc/locale.gen ||
        echo "${locale} UTF-8" | $sudo tee -a /etc/locale.gen > /dev/null
    done
    $sudo locale-gen </dev/null
  fi
fi
