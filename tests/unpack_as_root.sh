#!/bin/bash
# Unpacks each archive of the given build tree as root, the way an
# integrator does (`tar -xzf … -C <host>`, `unzip -o … -d <host>`), into a
# tree whose directories have a mode and group of their own (2770
# root:daemon) and which holds files of its own: afterwards every directory
# has its mode and owner still, the tree's own files are as they were, and
# the archive's files are there and no others. Needs root (ownership
# is only applied by root); exits 77, which ctest counts as skipped, without.
#   unpack_as_root.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "unpack_as_root: skipped: only root applies an archive's modes and owners to what it unpacks;"
  echo "  run this test as root to see that the packages leave the host's directories alone"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/xfer-unpack.XXXXXX")
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }

failed=0
fail() { echo "unpack_as_root: $*"; failed=1; }
state() { stat -c '%a %U:%G' "$1"; }

# package        | where it unpacks  | directories that are there already
cases=(
  "plugins       | host              | DLLS DLLS/XFER"
  "devtools      | developer         | samples samples/DLLS samples/DLLS/XFER"
)
shopt -s nullglob
for row in "${cases[@]}"; do
  IFS='|' read -r component tree directories <<<"$row"
  component=$(echo $component) tree=$(echo $tree)
  archives=("$work/packages/"*"-$component".{tar.gz,zip})
  [ ${#archives[@]} -eq 1 ] || { fail "$component: ${#archives[@]} archives in $work/packages"; continue; }
  archive=${archives[0]}
  failed_before=$failed failed=0
  root=$work/$tree
  mkdir -m 2770 "$root"
  for directory in $directories; do mkdir -m 2770 "$root/$directory"; done
  # The tree's own files, in each directory the archive writes into.
  for directory in . $directories; do
    echo "the $tree's own file" >"$root/$directory/own.L00"
    chmod 640 "$root/$directory/own.L00"
  done
  chgrp -R daemon "$root"
  chmod 2770 "$root"
  own_before=$(cd "$root" && find . -name own.L00 -exec sha256sum {} + | sort)

  # A tarball's files are root's as it says; a zip says no owner, so its
  # files are the unpacker's, in the group the directory gives them.
  case $archive in
    *.tar.gz) tar -xzf "$archive" -C "$root"
              members=$(tar -tzf "$archive") owner=root:root ;;
    *.zip)    unzip -q -o "$archive" -d "$root"
              members=$(unzip -Z1 "$archive") owner=root:daemon ;;
  esac
  for directory in . $directories; do
    [ "$(state "$root/$directory")" = "2770 root:daemon" ] ||
      fail "$(basename "$archive"): unpacked as root, it made $tree/$directory $(state "$root/$directory"), not 2770 root:daemon"
  done
  own_after=$(cd "$root" && find . -name own.L00 -exec sha256sum {} + | sort)
  [ "$own_before" = "$own_after" ] || fail "$(basename "$archive") changed the $tree's own files"
  after=$(cd "$root" && find . ! -type d ! -name own.L00 -printf '%p\n' | sort)
  while read -r member; do
    case $member in
      */) fail "$(basename "$archive") carries the directory $member" ;;
      *) [ -f "$root/$member" ] || fail "$(basename "$archive"): $member is not in the $tree after unpacking"
         [ "$(stat -c '%U:%G' "$root/$member")" = "$owner" ] ||
           fail "$(basename "$archive"): $member unpacked as $(stat -c '%U:%G' "$root/$member"), not $owner" ;;
    esac
  done <<<"$members"
  # Nothing the archive does not list appeared either.
  listed=$(echo "$members" | grep -v '/$' | sed 's|^|./|' | sort)
  [ "$after" = "$listed" ] || fail "$(basename "$archive") left other files than it lists: $after"
  [ $failed -ne 0 ] ||
    echo "unpack_as_root: $(basename "$archive") into a 2770 root:daemon $tree: its directories and files kept"
  [ $failed_before -eq 0 ] || failed=1
done

# Packed by someone who is not root, a tarball's members are still root's:
# cmake/files_only.cmake (the rewrite CPack runs after packing) run as
# nobody over a tarball of nobody's files.
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:[A-Z]*=//p' "$build/CMakeCache.txt")
chmod 711 "$work"  # nobody passes through to its own directory
for archive in "$work/packages/"*.tar.gz; do
  packer=$work/packer
  rm -rf "$packer"; mkdir "$packer"
  cp "$archive" "$packer/"
  chown -R nobody: "$packer"
  copy=$packer/$(basename "$archive")
  runuser -u nobody -- env SOURCE_DATE_EPOCH="$(sed -n 's/^XFER_SOURCE_DATE_EPOCH:[A-Z]*=//p' "$build/CMakeCache.txt")" \
    cmake -DCPACK_PACKAGE_FILES="$copy" -DCPACK_XFER_TAR="$(command -v tar)" -DCPACK_XFER_GZIP="$(command -v gzip)" \
    -P "$source_dir/cmake/files_only.cmake" >"$work/packer.log" 2>&1 || { fail "files_only as nobody:"; cat "$work/packer.log"; continue; }
  others=$(tar --numeric-owner -tvzf "$copy" | awk '$2 != "0/0"')
  [ -z "$others" ] || fail "$(basename "$archive") rewritten by nobody holds members not owned by 0:0: $others"
done
[ $failed -eq 0 ] || exit 1
echo "unpack_as_root: every package left the directories it found as they were; packed by nobody, a tarball's files are root's"
