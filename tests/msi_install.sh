#!/bin/bash
# The Windows Installer package under Wine's msiexec, in a Wine prefix of its
# own, against fake host installations that hold host files (screen files,
# hostlib.dll, another plug-in) whose checksums must never change:
#   refused, with nothing written anywhere: without HOSTDIR, per user,
#   into a directory without DLLS\XFER, with a HOSTDIR that is not absolute (found at the
#   drive's root or under the current directory) or a device path, and,
#   once installed, with another HOSTDIR (a removal too) or, without one,
#   with the installed host gone; install 1.0, with the release file beside
#   DLLS; the same package again repairs, with the same HOSTDIR or none
#   (msiexec /fa does not work under Wine: it must still say so); upgrade to
#   a build of 1.1 (HOSTDIR remembered); 1.0 again refused as a downgrade;
#   removal takes exactly our files, also from a host whose DLLS\XFER was
#   empty or deleted by hand, and the guide's own command lines do what it
#   says. At the end no file of ours is left anywhere.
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
"$source/tests/copy_sources.sh" "$source" "$work/source-1.1"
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
drive_c=$WINEPREFIX/drive_c

# A host installation, a space in its name as under Program Files.
host="$work/host tree"
mkdir -p "$host/DLLS/XFER" "$host/DLLS/OTHER"
printf 'host library' >"$host/hostlib.dll"
printf 'host toolkit' >"$host/screenkit.dll"
printf 'the host screen file of set 01' >"$host/DLLS/XFER/Framing_.L01"
printf 'the host screen file of set 00' >"$host/DLLS/XFER/Rawline_.L00"
printf 'another plug-in' >"$host/DLLS/XFER/Other_.dll"
printf 'another plug-in elsewhere' >"$host/DLLS/OTHER/Other.dll"
# Everything a host tree holds but our files, with the directories.
tree_files() { (cd "$1" && find . -path ./DLLS/XFER/Framing_.dll -prune -o -path ./DLLS/XFER/Rawline_.dll -prune \
  -o -name 'xfer-plugins-*.txt' -prune -o -type f -print0 | sort -z | xargs -0 -r sha256sum; find . -type d | sort); }
host_files() { tree_files "$host"; }
host_files >"$work/host-before"
host_windows=$("$wine" winepath -w "$host" 2>/dev/null | tr -d '\r')
not_a_host="$work/not a host"
mkdir -p "$not_a_host"
printf 'host library' >"$not_a_host/hostlib.dll"
# A second host on the same machine, which a second HOSTDIR would name.
other_host="$work/other host"
mkdir -p "$other_host/DLLS/XFER"
printf 'the other host screen file' >"$other_host/DLLS/XFER/Framing_.L01"
tree_files "$other_host" >"$work/other-before"
other_windows=$("$wine" winepath -w "$other_host" 2>/dev/null | tr -d '\r')
# Hosts on drive C: that a HOSTDIR without its drive, or a relative one,
# would be checked against (Windows Installer looks at the drive's root)
# while the files went below the current directory.
mkdir -p "$drive_c/Lab/Host/DLLS/XFER" "$drive_c/Program Files/Host/DLLS/XFER" "$drive_c/deploy"
printf 'a host screen file' >"$drive_c/Lab/Host/DLLS/XFER/Framing_.L01"
printf 'a host screen file' >"$drive_c/Program Files/Host/DLLS/XFER/Framing_.L01"
# The host the guide's command lines name, its DLLS\XFER empty.
guide_host="$drive_c/Program Files (x86)/Host"
mkdir -p "$guide_host/DLLS/XFER"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
step=0
# msiexec EXPECTED-EXIT WHAT ARGUMENTS...: Unix sees the exit code modulo 256
# (1603, a refusal or failure, arrives as 67; 1605, unknown product, as 69).
# With IN=DIR set, msiexec runs with DIR as its current directory.
msiexec() {
  local expected=$1 what=$2
  shift 2
  step=$((step + 1))
  local log=$work/step$step.trace status=0
  (cd "${IN:-$work}" && WINEDEBUG=+msi "$wine" msiexec "$@" /qn /l*v "$(winepath_of "$work/step$step.log")") \
    </dev/null >"$log" 2>&1 || status=$?
  echo "-- $what: msiexec $* -> exit $status"
  if [ "$status" != "$expected" ]; then
    fail "$what: msiexec $* exits $status, not $expected (log $work/step$step.log)"
    return 1
  fi
}
winepath_of() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
# refused_by CONDITION: in the last step a launch condition that begins
# with CONDITION was false and ended the run there (Wine stops at the first
# one that fails; it does not print the condition's message with /qn). The
# trace escapes quotes and backslashes, so CONDITION holds neither.
refused_by() {
  local trace=$work/step$step.trace last
  last=$(grep -a 'MSI_EvaluateConditionW [01] <- L"' "$trace" | tail -1 | sed 's/.*MSI_EvaluateConditionW \([01]\) <- L"/\1 /')
  case $last in
    "0 $1"*) grep -aq 'action L"LaunchConditions" returned 1603' "$trace" ||
      fail "the launch condition '$1' was false, but LaunchConditions did not end the run" ;;
    *) fail "not refused by the launch condition '$1...': the last one looked at was '$last' (1 true, 0 false)" ;;
  esac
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
  [ -z "$(cd "$host" && ls xfer-plugins-*.txt 2>/dev/null)" ] || fail "$1: a release file is there: $(cd "$host" && ls xfer-plugins-*.txt)"
}
# ours_anywhere: every file of ours in the prefix's drive C: and the hosts.
ours_anywhere() {
  find "$drive_c" "$host" "$not_a_host" "$other_host" \
    \( -iname Framing_.dll -o -iname Rawline_.dll -o -iname 'xfer-plugins-*.txt' \) -print | sort
}
nothing_of_ours() {
  local left; left=$(ours_anywhere)
  [ -z "$left" ] || fail "$1: files of ours are left: $left"
}
remembered() {  # the two registry values, "NAME VALUE" a line
  "$wine" reg query "HKLM\\Software\\xfer-plugins\\$registry_name" /reg:32 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *\(HOSTDIR\|XFERDIR\) *REG_SZ *\(.*\)$/\1 \2/p'
}
registry_name=$(msiinfo export "$msi_old" Registry | tr -d '\r' | awk -F'\t' '$4 == "HOSTDIR" { sub(/.*\\/, "", $3); print $3; exit }')
# The refusals' messages name what was given (Wine does not show them: the
# table must hold them so).
launch_message() { msiinfo export "$1" LaunchCondition | tr -d '\r' | awk -F'\t' -v c="$2" 'index($1, c) == 1 { print $2 }'; }
case $(launch_message "$msi_old" 'NOT HOSTDIR OR (HOSTDIR << ') in
  *'HOSTDIR="[HOSTDIR]" is not an absolute path'*) ;;
  *) fail "the refusal of a HOSTDIR that is not absolute does not show the HOSTDIR given" ;;
esac
case $(launch_message "$msi_old" 'NOT HOSTDIR OR NOT REMEMBERED_HOSTDIR') in
  *'installed in [REMEMBERED_HOSTDIR], not in HOSTDIR="[HOSTDIR]"'*'msiexec /x'*) ;;
  *) fail "the refusal of another HOSTDIR does not name the installed directory, the one given and what to do" ;;
esac
case $(launch_message "$msi_old" 'REMOVE OR HOSTDIR OR NOT REMEMBERED_HOSTDIR') in
  *'installed in [REMEMBERED_HOSTDIR], which has no DLLS\XFER'*'msiexec /x'*) ;;
  *) fail "the refusal of a repair or upgrade whose host is gone does not name the installed directory and what to do" ;;
esac

msiexec 67 "without HOSTDIR" /i "$msi_old" &&
  refused_by "Installed OR HOSTDIR OR REMEMBERED_HOSTDIR"
no_plugins "without HOSTDIR"
expect_products ""
msiexec 67 "HOSTDIR without DLLS\\XFER" /i "$msi_old" HOSTDIR="$(winepath_of "$not_a_host")" &&
  refused_by "REMOVE OR HOST_XFER_DIR OR "
[ "$(cd "$not_a_host" && find . | sort | tr '\n' ' ')" = ". ./hostlib.dll " ] ||
  fail "the directory without DLLS\\XFER now holds: $(cd "$not_a_host" && find . | tr '\n' ' ')"
expect_products ""
# Per user, in the host: refused (its removal would take the host's
# DLLS\XFER), nothing written.
msiexec 67 "a per-user installation" /i "$msi_old" HOSTDIR="$host_windows" ALLUSERS= &&
  refused_by "REMOVE OR ALLUSERS = 1"
no_plugins "a per-user installation"
host_untouched "a per-user installation"
expect_products ""

# A HOSTDIR that is not absolute, from a current directory below which it
# would land, while a host of that name is at the drive's root: refused,
# nothing written anywhere. A device path (\\.\, \\?\) finds the host,
# but its directories resolve below the drive's root. "current
# directory|HOSTDIR" a line.
while IFS='|' read -r cwd given; do
  IN=$drive_c/$cwd msiexec 67 "HOSTDIR=$given from C:\\$cwd" /i "$(winepath_of "$msi_old")" "HOSTDIR=$given" &&
    refused_by "NOT HOSTDIR OR (HOSTDIR << "
  nothing_of_ours "HOSTDIR=$given"
  [ -z "$(remembered)" ] || fail "HOSTDIR=$given: remembered $(remembered)"
done <<'EOF_CASES'
deploy|Lab\Host
windows/system32|Program Files\Host
deploy|C:Lab\Host
deploy|\Lab\Host
deploy|.\Lab\Host
deploy|..\Lab\Host
deploy|\\.\C:\Lab\Host
deploy|\\?\C:\Lab\Host
EOF_CASES
expect_products ""

# HOSTDIR as users often write it, with a separator at its end.
msiexec 0 "install $version" /i "$msi_old" HOSTDIR="$host_windows\\"
plugins_are "$sums_old"
host_untouched "install $version"
expect_products "xfer plug-ins FRAMING_ and RAWLINE_ $version"
# The release file where the zip puts it, and the two remembered values.
cmp -s "$host/$base.txt" "$sums_old" || fail "the installation holds no release file $base.txt as shipped"
(cd "$host" && sha256sum --quiet -c "$base.txt") || fail "sha256sum -c $base.txt fails in the installation"
[ "$(remembered)" = "HOSTDIR $host_windows\\
XFERDIR $host_windows\\DLLS\\XFER\\" ] || fail "the remembered values are '$(remembered)'"

# Installed, another HOSTDIR is refused, with DLLS\XFER there or not: no
# second copy, and the first stays as it is.
msiexec 67 "another HOSTDIR once installed" /i "$msi_old" HOSTDIR="$other_windows" &&
  refused_by "NOT HOSTDIR OR NOT REMEMBERED_HOSTDIR"
msiexec 67 "another HOSTDIR without DLLS\\XFER once installed" /i "$msi_old" HOSTDIR="$(winepath_of "$not_a_host")"
tree_files "$other_host" | diff "$work/other-before" - >/dev/null && [ -z "$(cd "$other_host" && ls DLLS/XFER/*.dll ./*.txt 2>/dev/null)" ] ||
  fail "another HOSTDIR received files: $(cd "$other_host" && find . -type f | tr '\n' ' ')"
[ "$(cd "$not_a_host" && find . | sort | tr '\n' ' ')" = ". ./hostlib.dll " ] ||
  fail "another HOSTDIR without DLLS\\XFER now holds: $(cd "$not_a_host" && find . | tr '\n' ' ')"
plugins_are "$sums_old"
[ "$(remembered | head -1)" = "HOSTDIR $host_windows\\" ] || fail "another HOSTDIR became the remembered one: $(remembered)"
# A removal told another HOSTDIR would take that directory's files and
# leave ours, owned by no product.
msiexec 67 "removal naming another HOSTDIR" /x "$msi_old" HOSTDIR="$other_windows" &&
  refused_by "NOT HOSTDIR OR NOT REMEMBERED_HOSTDIR"
plugins_are "$sums_old"
expect_products "xfer plug-ins FRAMING_ and RAWLINE_ $version"
# The host taken away (uninstalled, or its disk not there): the same
# package again without HOSTDIR is refused, and puts no tree in its place.
mv "$host" "$work/host away"
msiexec 67 "the same package again, the host gone" /i "$msi_old" &&
  refused_by "REMOVE OR HOSTDIR OR NOT REMEMBERED_HOSTDIR"
[ ! -e "$host" ] || fail "the same package again, the host gone, made: $(cd "$host" && find . | tr '\n' ' ')"
rm -rf "$host"
mv "$work/host away" "$host"

# Gone or damaged, the same package puts the released bytes back: without
# HOSTDIR, and with the installed one spelt in other letters' case and
# without its separator at the end.
rm "$host/DLLS/XFER/Rawline_.dll" "$host/$base.txt"
printf 'damaged' | dd of="$host/DLLS/XFER/Framing_.dll" bs=1 seek=1024 conv=notrunc status=none
msiexec 0 "the same package again" /i "$msi_old"
plugins_are "$sums_old"
cmp -s "$host/$base.txt" "$sums_old" || fail "the repair did not put the release file back"
host_untouched "repair"
rm "$host/DLLS/XFER/Framing_.dll"
msiexec 0 "the same package again, the same HOSTDIR" /i "$msi_old" HOSTDIR="${host_windows^^}"
plugins_are "$sums_old"
expect_products "xfer plug-ins FRAMING_ and RAWLINE_ $version"
# The repair the guide gives for Windows, msiexec /fa with the package:
# Wine's msiexec does not handle it (unknown product). Should it start to,
# the guide's note on it is to be changed.
rm "$host/DLLS/XFER/Rawline_.dll"
msiexec 69 "msiexec /fa, which Wine does not handle" /fa "$msi_old" || true
[ ! -e "$host/DLLS/XFER/Rawline_.dll" ] || fail "msiexec /fa repaired under Wine: the guide says it does not"
msiexec 0 "the same package again after /fa" /i "$msi_old"
plugins_are "$sums_old"

# Another build of the same version (another product code, as a rebuilt
# release with other bytes would have) replaces the installed one instead
# of standing beside it.
msi_rebuilt=$work/rebuilt/$base.msi
mkdir -p "$work/rebuilt"
cp "$msi_old" "$msi_rebuilt"
msibuild "$msi_rebuilt" -q "UPDATE \`Property\` SET \`Value\` = '{0F0E0D0C-0B0A-4908-8706-050403020100}' WHERE \`Property\` = 'ProductCode'" \
  -s "another build of $version" xfer-plugins "Intel;1033" "{00112233-4455-4677-8899-AABBCCDDEEFF}"
msiexec 0 "another build of $version" /i "$msi_rebuilt"
plugins_are "$sums_old"
expect_products "xfer plug-ins FRAMING_ and RAWLINE_ $version"

# An upgrade pushed without HOSTDIR goes where the installed one is; the
# release file is the new one's.
msiexec 0 "upgrade to 1.1" /i "$msi_new"
plugins_are "$sums_new"
host_untouched "upgrade"
expect_products "xfer plug-ins FRAMING_ and RAWLINE_ 1.1"
cmp -s "$host/$base_new.txt" "$sums_new" && [ ! -e "$host/$base.txt" ] ||
  fail "after the upgrade the release files are: $(cd "$host" && ls xfer-plugins-*.txt 2>/dev/null | tr '\n' ' ')"
msiexec 67 "upgrade to 1.1 with another HOSTDIR" /i "$msi_new" HOSTDIR="$other_windows" &&
  refused_by "NOT HOSTDIR OR NOT REMEMBERED_HOSTDIR"

msiexec 67 "downgrade to $version" /i "$msi_old" HOSTDIR="$host_windows" &&
  refused_by "NOT WIX_DOWNGRADE_DETECTED"
plugins_are "$sums_new"
expect_products "xfer plug-ins FRAMING_ and RAWLINE_ 1.1"

msiexec 0 "removal" /x "$msi_new"
no_plugins "removal"
host_untouched "removal"
expect_products ""
[ -d "$host/DLLS/XFER" ] || fail "removal took DLLS/XFER away"
if "$wine" reg query 'HKLM\Software\xfer-plugins' /s /reg:32 2>/dev/null | grep -q 'HOSTDIR\|XFERDIR'; then
  fail "removal left a remembered value in the registry"
fi

# After a removal nothing is remembered, and another host may be chosen;
# HOSTDIR without a separator at its end does as well.
msiexec 67 "without HOSTDIR after the removal" /i "$msi_new" &&
  refused_by "Installed OR HOSTDIR OR REMEMBERED_HOSTDIR"
no_plugins "without HOSTDIR after the removal"
msiexec 0 "install 1.1 into the other host" /i "$msi_new" HOSTDIR="$other_windows"
(cd "$other_host" && sha256sum --quiet -c "$base_new.txt") || fail "the other host does not hold 1.1"
# Its DLLS\XFER deleted by hand (the plug-ins with it): the removal takes
# the rest of ours, and leaves DLLS and the host directory, though empty.
mv "$other_host/DLLS/XFER" "$work/xfer away"
msiexec 0 "removal by product code, DLLS\\XFER gone" /x "$(msi_product_code "$msi_new")"
[ "$(cd "$other_host" 2>/dev/null && find . | sort | tr '\n' ' ')" = ". ./DLLS " ] ||
  fail "the removal with DLLS\\XFER gone left the other host as: '$(cd "$other_host" 2>/dev/null && find . | tr '\n' ' ')'"
rm "$work/xfer away/Framing_.dll" "$work/xfer away/Rawline_.dll"
mkdir -p "$other_host/DLLS"
mv "$work/xfer away" "$other_host/DLLS/XFER"
tree_files "$other_host" | diff "$work/other-before" - >/dev/null || fail "the other host is not as it was after the removal"
expect_products ""

# The guide's own command lines, as it writes them, run where it runs them
# (beside the package), into the host it names, whose DLLS\XFER is empty:
# install, repair, the repair Wine cannot do (/fa: 1605), removal, and the
# Intune install command; the removal leaves that directory, empty.
guide_install='msiexec /i xfer-plugins-1.0-windows-i686.msi HOSTDIR="C:\Program Files (x86)\Host" /qn /l*v C:\Windows\Temp\xfer-install.log'
guide_repair='msiexec /i xfer-plugins-1.0-windows-i686.msi /qn'
guide_fa='msiexec /fa xfer-plugins-1.0-windows-i686.msi /qn'
guide_remove='msiexec /x xfer-plugins-1.0-windows-i686.msi /qn /l*v C:\Windows\Temp\xfer-remove.log'
guide_intune='msiexec /i "xfer-plugins-1.0-windows-i686.msi" HOSTDIR="C:\Program Files (x86)\Host" /qn'
for line in "$guide_install" "$guide_repair" "$guide_fa" "$guide_remove"; do
  grep -qF "$line" "$source/docs/integrators.md" || fail "docs/integrators.md no longer gives: $line"
done
grep -qF "\`$guide_intune\`" "$source/docs/integrators.md" || fail "docs/integrators.md no longer gives: $guide_intune"
if [ "$base" = xfer-plugins-1.0-windows-i686 ]; then
  cp "$msi_old" "$drive_c/deploy/"
  # Each line as an administrator types it, in a batch file cmd runs.
  guide_run() {  # guide_run EXPECTED-EXIT NAME LINE
    printf '%s\r\nexit /b %%ERRORLEVEL%%\r\n' "$3" >"$drive_c/deploy/$2.cmd"
    local status=0
    (cd "$drive_c/deploy" && "$wine" cmd /c "$2.cmd") </dev/null >"$work/$2.out" 2>&1 || status=$?
    rm "$drive_c/deploy/$2.cmd"
    echo "-- the guide's $3 -> exit $status"
    [ "$status" = "$1" ] || fail "the guide's $3 exits $status, not $1"
  }
  guide_empty() {
    [ -d "$guide_host/DLLS/XFER" ] && [ -z "$(ls -A "$guide_host/DLLS/XFER")" ] && [ "$(ls -A "$guide_host")" = DLLS ] ||
      fail "$1 left the host as: $(cd "$guide_host" && find . | tr '\n' ' ')"
  }
  guide_run 0 guide-install "$guide_install"
  (cd "$guide_host" && sha256sum --quiet -c "$base.txt") || fail "the guide's install did not install the release"
  [ -s "$drive_c/windows/temp/xfer-install.log" ] || fail "the guide's install wrote no log"
  rm "$guide_host/DLLS/XFER/Framing_.dll"
  guide_run 69 guide-fa "$guide_fa"
  guide_run 0 guide-repair "$guide_repair"
  (cd "$guide_host" && sha256sum --quiet -c "$base.txt") || fail "the guide's repair did not put the plug-ins back"
  guide_run 0 guide-remove "$guide_remove"
  guide_empty "the guide's removal"
  [ -s "$drive_c/windows/temp/xfer-remove.log" ] || fail "the guide's removal wrote no log"
  guide_run 0 guide-intune "$guide_intune"
  (cd "$guide_host" && sha256sum --quiet -c "$base.txt") || fail "the Intune install command did not install the release"
  IN=$drive_c/deploy msiexec 0 "removal by product code, as Intune's uninstall command" /x "$(msi_product_code "$msi_old")"
  guide_empty "the removal by product code"
  rm "$drive_c/deploy/$base.msi"
else
  echo "msi_install: the guide's command lines name the 1.0 release, this tree is $base: not run"
fi
expect_products ""
nothing_of_ours "the end"

if [ $failures -ne 0 ]; then
  echo "msi_install: $failures failures; the logs are in $work"
  exit 1
fi
# The prefix's processes first: one still writing in it would keep the
# removal from emptying a directory.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
rm -rf "$work"
echo "msi_install: refused without HOSTDIR, DLLS\\XFER, an absolute HOSTDIR, or with another once installed; installed with its release file, repaired, upgraded, refused the downgrade, removed all of ours and nothing of the host's"
