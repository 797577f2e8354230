#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, and the zh_CN.UTF-8 locale that the Wine
# tests run in. Safe to run again: it does nothing (and takes a moment) when everything is there.
set -euo pipefail

packages=(
  cmake ninja-build g++ googletest libgtest-dev   # native build and unit tests
  clang libclang-rt-14-dev                        # fuzz targets (libFuzzer, sanitizers)
  g++-mingw-w64-x86-64-posix                      # clock.exe and the Windows test programs
  wine wine64                                     # running them
  xvfb openbox x11-utils xdotool imagemagick      # private screen, window manager, input, screenshots
  xcompmgr                                        # a compositing manager: per-pixel alpha is blended
  fonts-wqy-microhei                              # Chinese glyphs for Wine's font replacements
  python3                                         # the fee service stand-in
  locales                                         # zh_CN.UTF-8 for Wine's Chinese user
)

as_root() {
  if [[ $(id -u) == 0 ]]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else echo "deps: need root to run: $*" >&2; exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  apt_opts=(-y -q -o DPkg::Lock::Timeout=600)
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get "${apt_opts[@]}" update
  as_root apt-get "${apt_opts[@]}" install "${missing[@]}"
fi

# Wine takes the Windows locale from LC_ALL; with the glibc locale present Unix text (arguments, file
# names) also crosses into Wine as UTF-8.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  echo "deps: generating the zh_CN.UTF-8 locale"
  if ! grep -qx 'zh_CN.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'zh_CN.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  fi
  as_root locale-gen >/dev/null
fi
