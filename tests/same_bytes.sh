# Sourced by the tests that compare two builds' files byte for byte.
# compare FIRST SECOND NAME: says "same" with FIRST's SHA-256 when SECOND
# holds the same bytes, else says how they differ and sets differ=1.
differ=0
compare() {
  if [ ! -f "$2" ]; then
    echo "MISSING: $3 (not made the second time)"; differ=1
  elif cmp -s "$1" "$2"; then
    echo "same  $(sha256sum <"$1" | cut -c1-64)  $3"
  else
    echo "DIFFERS: $3 ($(cmp "$1" "$2" 2>&1 | head -1))"; differ=1
  fi
}
