#!/bin/bash
# copy_sources.sh SOURCE DEST: a copy of the source tree to build again
# elsewhere. In a git checkout, the files git sees, as they stand in the work
# tree (changes not yet committed included), without what it ignores: build
# trees, a Wine prefix kept in the tree, an editor's files. Elsewhere (an
# unpacked source archive), everything but build/.
set -euo pipefail
source=$1 dest=$2
mkdir -p "$dest"
if git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1; then
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | (cd "$dest" && tar xf -)
else
  (cd "$source" && tar --exclude=./build -cf - .) | (cd "$dest" && tar xf -)
fi
