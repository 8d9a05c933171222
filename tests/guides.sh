#!/bin/bash
# The guides' transcripts for one preset: tests/guides.py writes a cram test
# of each block marked for PRESET into BUILD/guides/, and cram runs each in a
# scratch directory of its own (tests/guide_place.sh lays it out). A failure
# shows the guide's block and what the program printed instead.
# Usage: guides.sh PRESET SOURCE_DIR BUILD_DIR CRAM
set -euo pipefail
preset=$1 source=$2 build=$3 cram=$4
out=$build/guides
python3 "$source/tests/guides.py" extract "$preset" "$out" \
  "$source/README.md" "$source/docs/integrators.md" "$source/docs/screen-files.md"
export XFER_GUIDE_SOURCE=$source XFER_GUIDE_BUILD=$build XFER_GUIDE_PRESET=$preset
export XFER_GUIDE_PLACE=$source/tests/guide_place.sh
cd "$out"
exec "$cram" --shell=/bin/bash -v ./*.t
