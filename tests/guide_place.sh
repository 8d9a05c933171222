# The scratch directory a guide's transcript runs in, sourced by the first
# line of each transcript that tests/guides.py writes: ". guide_place.sh PLACE".
# The commands there are the reader's, so the place looks like the reader's,
# and holds the files the guides show (<!-- file: NAME -->) besides:
#   source  a checkout: build/PRESET (this build tree), samples/, cmake/;
#           on Linux the staged xferhost is also on PATH, as "xferhost"
#   convert source, and the German sample (set 02) written as UTF-8, as
#           Framing_.L02.utf8 and Framing_.L03.utf8
#   packages  source, with the packages made (by CPack, as the package
#           target does) in build/PRESET/packages/
#   ship    what the plugins package unpacks: DLLS/XFER/ and the release file
# XFER_GUIDE_SOURCE, XFER_GUIDE_BUILD and XFER_GUIDE_PRESET come from
# tests/guides.sh, TESTDIR (where the transcripts and files/ are) from cram.
case "$1" in
  source|convert|packages)
    mkdir build
    ln -s "$XFER_GUIDE_BUILD" "build/$XFER_GUIDE_PRESET"
    ln -s "$XFER_GUIDE_SOURCE/samples" samples
    ln -s "$XFER_GUIDE_SOURCE/cmake" cmake
    [ "$XFER_GUIDE_PRESET" = windows-i686 ] || PATH="$XFER_GUIDE_BUILD/stage:$PATH"
    if [ "$1" = convert ]; then
      iconv -f CP437 -t UTF-8 samples/DLLS/XFER/Framing_.L02 > Framing_.L02.utf8
      cp Framing_.L02.utf8 Framing_.L03.utf8
    fi
    if [ "$1" = packages ]; then
      cpack --config "$XFER_GUIDE_BUILD/CPackConfig.cmake" -B "$XFER_GUIDE_BUILD/packages" >/dev/null ||
        echo "guide_place.sh: CPack failed"
    fi
    ;;
  ship)
    cp -R "$XFER_GUIDE_BUILD/ship/." .
    ;;
  *)
    echo "guide_place.sh: no place \"$1\"" >&2
    return 1
    ;;
esac
cp -R "$TESTDIR/files/." .
