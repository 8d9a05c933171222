#!/bin/sh
# Installs what the two 32-bit builds and their tests need on a Debian machine.
# Safe to run again: packages already present are left alone.
set -eu

packages="cmake ninja-build make g++ g++-multilib binutils
  libgtest-dev:i386 libncurses-dev:i386
  googletest g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386
  tmux valgrind libc6-dbg:i386
  clang clang-tidy cppcheck libclang-rt-14-dev
  osslsigncode openssl wixl msitools faketime
  tar gzip zip unzip libimage-exiftool-perl
  python3 python3-cram unicode-data"

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages:$missing; run this script as root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $missing
