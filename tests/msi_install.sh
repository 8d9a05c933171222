#!/bin/bash
# The Windows Installer package under Wine's msiexec, in a Wine prefix of its
# own, against a fake host installation that holds host files (screen files,
# hostlib.dll, another plug-in) whose checksums must never change:
#   install without HOSTDIR, and into a directory without DLLS\XFER: refused,
#   nothing written; install 1.0; the same package again repairs; upgrade to
#   a build of 1.1 (HOSTDIR remembered); 1.0 again refused as a downgrade;
#   removal takes exactly the two plug-ins.
#   msi_install.sh BUILD_DIR WINE
set -euo pipefail
build=$(cd "$1" && pwd)
wine=$2
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
source=$(setting CMAKE_HOME_DIRECTORY)
base=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
work=$build/msi-install
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# This prefix's own wineserver, ended with the test.
wineserver=$(dirname "$wine")/wineserver
trap '"$wineserver" -k 2>/dev/null || true' EXIT

# The package of this tree, and one of version 1.1 built from a copy of the
# sources with only the version changed.
cpack --config "$build/CPackConfig.cmake" -B "$work/packages" -D CPACK_COMPONENTS_ALL=plugins \
  >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
version=$(setting CMAKE_PROJECT_VERSION)
msi_old=$work/packages/$base.msi
sums_old=$build/ship/$base.txt
mkdir "$work/source-1.1"
(cd "$source" && tar --exclude=./build --exclude=./.git -cf - .) | (cd "$work/source-1.1" && tar xf -)
sed -i 's/^project(xfer_plugins VERSION [0-9.]*/project(xfer_plugins VERSION 1.1/' "$work/source-1.1/CMakeLists.txt"
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(setting XFER_SOURCE_DATE_EPOCH)
new=$work/source-1.1/out
cmake -S "$work/source-1.1" -B "$new" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(setting CMAKE_TOOLCHAIN_FILE)" \
  -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" -DXFER_TESTS=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$new" --target ship >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cpack --config "$new/CPackConfig.cmake" -B "$new/packages" -D CPACK_COMPONENTS_ALL=plugins \
  >"$work/cpack-1.1.log" 2>&1 || { cat "$work/cpack-1.1.log"; exit 1; }
unset SOURCE_DATE_EPOCH
base_new=${base/-$version-/-1.1-}
msi_new=$new/packages/$base_new.msi
sums_new=$new/ship/$base_new.txt
[ "$version" != 1.1 ] && [ -f "$msi_old" ] && [ -f "$msi_new" ] ||
  { echo "msi_install: no packages of $version and 1.1 ($msi_old, $msi_new)"; exit 1; }

"$wine" wineboot --init >"$work/wineboot.log" 2>&1

# A host installation, a space in its name as under Program Files.
host="$work/host tree"
mkdir -p "$host/DLLS/XFER" "$host/DLLS/OTHER"
printf 'host library' >"$host/hostlib.dll"
printf 'host toolkit' >"$host/screenkit.dll"
printf 'the host screen file of set 01' >"$host/DLLS/XFER/Framing_.L01"
printf 'the host screen file of set 00' >"$host/DLLS/XFER/Rawline_.L00"
printf 'another plug-in' >"$host/DLLS/XFER/Other_.dll"
printf 'another plug-in elsewhere' >"$host/DLLS/OTHER/Other.dll"
host_files() { (cd "$host" && find . -path ./DLLS/XFER/Framing_.dll -prune -o -path ./DLLS/XFER/Rawline_.dll -prune \
  -o -type f -print0 | sort -z | xargs -0 sha256sum; find . -type d | sort); }
host_files >"$work/host-before"
host_windows=$("$wine" winepath -w "$host" 2>/dev/null | tr -d '\r')
not_a_host="$work/not a host"
mkdir -p "$not_a_host"
printf 'host library' >"$not_a_host/hostlib.dll"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
step=0
# msiexec EXPECTED-EXIT WHAT ARGUMENTS...: Unix sees the exit code modulo 256
# (1603, a refusal or failure, arrives as 67).
msiexec() {
  local expected=$1 what=$2
  shift 2
  step=$((step + 1))
  local log=$work/step$step.trace status=0
  WINEDEBUG=+msi "$wine" msiexec "$@" /qn /l*v "$(winepath_of "$work/step$step.log")" >"$log" 2>&1 || status=$?
  echo "-- $what: msiexec $* -> exit $status"
  if [ "$status" != "$expected" ]; then
    fail "$what: msiexec $* exits $status, not $expected (log $work/step$step.log)"
    return 1
  fi
}
winepath_of() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
# refused_by CONDITION: the last launch condition looked at in the last
# step is CONDITION (Wine stops at the first one that fails; it does not
# print the condition's message when run with /qn).
refused_by() {
  local last
  last=$(grep -a 'MSI_EvaluateConditionW L"' "$work/step$step.trace" | tail -1 | sed 's/.*MSI_EvaluateConditionW L"\(.*\)"$/\1/')
  [ "$last" = "$1" ] || fail "refused by the launch condition '$last', not '$1'"
}
msi_product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
products() {  # the products registered that carry our name, "name version" a line
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /reg:32 2>/dev/null | tr -d '\r' |
    awk '/DisplayName/ && /xfer plug-ins/ { name = $0; sub(/.*REG_SZ +/, "", name) }
         /DisplayVersion/ && name != "" { v = $0; sub(/.*REG_SZ +/, "", v); print name " " v; name = "" }'
}
expect_products() {
  local found
  found=$(products | sort)
  [ "$found" = "$1" ] || fail "registered products: '${found}', not '$1'"
}
plugins_are() {  # plugins_are RELEASE_FILE: the installed plug-ins are that release's
  (cd "$host" && sha256sum --quiet -c "$1") || fail "the installed plug-ins are not those of $(basename "$1")"
}
host_untouched() {
  host_files >"$work/host-now"
  diff "$work/host-before" "$work/host-now" >/dev/null || {
    fail "$1: the host's own files changed:"; diff "$work/host-before" "$work/host-now" || true; }
}
no_plugins() {
  for plugin in Framing_.dll Rawline_.dll; do
    [ ! -e "$host/DLLS/XFER/$plugin" ] || fail "$1: DLLS/XFER/$plugin is there"
  done
}

msiexec 67 "without HOSTDIR" /i "$msi_old" &&
  refused_by "Installed OR HOSTDIR OR REMEMBERED_HOSTDIR"
no_plugins "without HOSTDIR"
expect_products ""
msiexec 67 "HOSTDIR without DLLS\\XFER" /i "$msi_old" HOSTDIR="$(winepath_of "$not_a_host")" &&
  refused_by "Installed OR HOST_XFER_DIR OR (NOT HOSTDIR AND REMEMBERED_XFERDIR)"
[ "$(cd "$not_a_host" && find . | sort | tr '\n' ' ')" = ". ./hostlib.dll " ] ||
  fail "the directory without DLLS\\XFER now holds: $(cd "$not_a_host" && find . | tr '\n' ' ')"
expect_products ""

# HOSTDIR as users often write it, with a separator at its end.
msiexec 0 "install $version" /i "$msi_old" HOSTDIR="$host_windows\\"
plugins_are "$sums_old"
host_untouched "install $version"
expect_products "xfer plug-ins FRAMING_ and RAWLINE_ $version"

# Gone or damaged, the same package puts the released bytes back.
rm "$host/DLLS/XFER/Rawline_.dll"
printf 'damaged' | dd of="$host/DLLS/XFER/Framing_.dll" bs=1 seek=1024 conv=notrunc status=none
msiexec 0 "the same package again" /i "$msi_old"
plugins_are "$sums_old"
host_untouched "repair"
expect_products "xfer plug-ins FRAMING_ and RAWLINE_ $version"

# An upgrade pushed without HOSTDIR goes where the installed one is.
msiexec 0 "upgrade to 1.1" /i "$msi_new"
plugins_are "$sums_new"
host_untouched "upgrade"
expect_products "xfer plug-ins FRAMING_ and RAWLINE_ 1.1"

msiexec 67 "downgrade to $version" /i "$msi_old" HOSTDIR="$host_windows" &&
  refused_by "NOT WIX_DOWNGRADE_DETECTED"
plugins_are "$sums_new"
expect_products "xfer plug-ins FRAMING_ and RAWLINE_ 1.1"

msiexec 0 "removal" /x "$msi_new"
no_plugins "removal"
host_untouched "removal"
expect_products ""
[ -d "$host/DLLS/XFER" ] || fail "removal took DLLS/XFER away"
if "$wine" reg query 'HKLM\Software\xfer-plugins' /s /reg:32 2>/dev/null | grep -q HOSTDIR; then
  fail "removal left the remembered HOSTDIR in the registry"
fi

# After a removal nothing is remembered; HOSTDIR without a separator at
# its end does as well.
msiexec 67 "without HOSTDIR after the removal" /i "$msi_new" &&
  refused_by "Installed OR HOSTDIR OR REMEMBERED_HOSTDIR"
no_plugins "without HOSTDIR after the removal"
msiexec 0 "install 1.1 anew" /i "$msi_new" HOSTDIR="$host_windows"
plugins_are "$sums_new"
msiexec 0 "removal by product code" /x "$(msi_product_code "$msi_new")"
no_plugins "removal by product code"
host_untouched "removal by product code"
expect_products ""

if [ $failures -ne 0 ]; then
  echo "msi_install: $failures failures; the logs are in $work"
  exit 1
fi
rm -rf "$work"
echo "msi_install: refused without HOSTDIR or DLLS\\XFER, installed, repaired, upgraded, refused the downgrade, removed"
