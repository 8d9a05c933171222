#!/bin/bash
# A signed release, with a throwaway CA and code-signing certificate made
# here: two signed builds of the given tree's sources, in two directories at
# two times, make the same bytes; osslsigncode verifies both plug-ins and the
# MSI against that CA (and not against another one); a corrupted byte fails
# verification; the release file names the signer and holds the checksums of
# the signed files, which the MSI holds too; without its signature a plug-in
# is the unsigned build's; a signed plug-in still loads and
# runs its dialog under Wine; the key shows up in no log, cache or package;
# settings that cannot sign (a directory for a file, a key in a build tree,
# an encrypted key without its passphrase or with a wrong one) are refused
# with a message that names them, and with its passphrase it signs; an
# installation of the signed MSI passes the auditor's checks; and the
# given, unsigned, tree says it is unsigned.
#   signed_release.sh BUILD_DIR WINE OBJDUMP
set -euo pipefail
build=$(cd "$1" && pwd)
wine=$2 objdump=$3
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
source=$(setting CMAKE_HOME_DIRECTORY)
base=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
work=$(mktemp -d "${TMPDIR:-/tmp}/xfer-signed.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The CA and the signing certificate, as an integrator's would be: outside
# the trees. A second CA that signed nothing here.
keys=$work/keys
mkdir "$keys"
ca() {  # ca NAME: a self-signed CA in $keys/NAME.pem, NAME.key
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/$1.key" -out "$keys/$1.pem" -days 2 \
    -subj "/CN=Throwaway $1" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>>"$keys/openssl.log"
}
ca test-ca
ca other-ca
openssl req -newkey rsa:2048 -nodes -keyout "$keys/signing.key" -out "$keys/signing.csr" \
  -subj "/O=Throwaway Laboratory/CN=Throwaway code signing" 2>>"$keys/openssl.log"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$keys/signing.ext"
openssl x509 -req -in "$keys/signing.csr" -CA "$keys/test-ca.pem" -CAkey "$keys/test-ca.key" -CAcreateserial \
  -days 2 -extfile "$keys/signing.ext" -out "$keys/signing.pem" 2>>"$keys/openssl.log"
subject=$(openssl x509 -in "$keys/signing.pem" -noout -subject -nameopt RFC2253 | sed 's/^subject=//')
fingerprint=$(openssl x509 -in "$keys/signing.pem" -noout -fingerprint -sha256 | sed 's/.*=//')

configure() {  # configure DIR [settings...]: a tree of the sources with those settings
  local dir=$1
  shift
  cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(setting CMAKE_TOOLCHAIN_FILE)" \
    -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" -DXFER_TESTS=OFF "$@"
}
signed() { echo -DXFER_SIGN_CERT="$keys/signing.pem" -DXFER_SIGN_KEY="$keys/signing.key"; }

# Settings that cannot sign are refused before anything is built. The
# build tree of the refused configuration, $work/refused, lies outside the
# source tree and holds a copy of the key.
cp "$keys/signing.key" "$build/signing-key-inside.pem"
printf 'passphrase' >"$keys/passphrase"
refusals=(
  "only the certificate|-DXFER_SIGN_CERT=$keys/signing.pem|needs both XFER_SIGN_CERT and XFER_SIGN_KEY"
  "only the key|-DXFER_SIGN_KEY=$keys/signing.key|needs both XFER_SIGN_CERT and XFER_SIGN_KEY"
  "a key that is not there|-DXFER_SIGN_CERT=$keys/signing.pem;-DXFER_SIGN_KEY=$keys/missing.key|XFER_SIGN_KEY: no such file"
  "a directory as the certificate|-DXFER_SIGN_CERT=$keys;-DXFER_SIGN_KEY=$keys/signing.key|XFER_SIGN_CERT: no such file: $keys"
  "a directory as the key|-DXFER_SIGN_CERT=$keys/signing.pem;-DXFER_SIGN_KEY=$keys|XFER_SIGN_KEY: no such file: $keys"
  "a directory as the passphrase file|-DXFER_SIGN_CERT=$keys/signing.pem;-DXFER_SIGN_KEY=$keys/signing.key;-DXFER_SIGN_PASS_FILE=$keys|XFER_SIGN_PASS_FILE: no such file: $keys"
  "a key inside the build tree, in the source tree|-DXFER_SIGN_CERT=$keys/signing.pem;-DXFER_SIGN_KEY=$build/signing-key-inside.pem|inside this project's tree"
  "a key inside a build tree outside the source tree|-DXFER_SIGN_CERT=$keys/signing.pem;-DXFER_SIGN_KEY=$work/refused/signing-key-inside.pem|inside this project's tree"
  "a passphrase inside that build tree|-DXFER_SIGN_CERT=$keys/signing.pem;-DXFER_SIGN_KEY=$keys/signing.key;-DXFER_SIGN_PASS_FILE=$work/refused/passphrase|inside this project's tree"
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r what settings message <<<"$refusal"
  IFS=';' read -r -a arguments <<<"$settings"
  mkdir -p "$work/refused"
  cp "$keys/signing.key" "$work/refused/signing-key-inside.pem"
  cp "$keys/passphrase" "$work/refused/passphrase"
  if configure "$work/refused" "${arguments[@]}" >"$work/refused.log" 2>&1; then
    fail "configured with $what ($settings)"
  elif ! tr -s ' \n' '  ' <"$work/refused.log" | grep -qF "$message"; then
    fail "with $what ($settings) the configuration does not say '$message':"; cat "$work/refused.log"
  fi
  rm -rf "$work/refused"
done
rm -f "$build/signing-key-inside.pem"

# Two signed builds, the second in another directory a second later.
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(setting XFER_SOURCE_DATE_EPOCH)
for tree in one two; do
  [ $tree = one ] || sleep 1
  # shellcheck disable=SC2046
  { configure "$work/$tree" $(signed) &&
    cmake --build "$work/$tree" --target ship &&
    cpack --config "$work/$tree/CPackConfig.cmake" -B "$work/$tree/packages" -D CPACK_COMPONENTS_ALL=plugins
  } >"$work/$tree.log" 2>&1 || { cat "$work/$tree.log"; exit 1; }
done
unset SOURCE_DATE_EPOCH
one=$work/one two=$work/two
shipped=("ship/DLLS/XFER/Framing_.dll" "ship/DLLS/XFER/Rawline_.dll" "ship/$base.txt"
         "packages/$base-plugins.zip" "packages/$base.msi")
for file in "${shipped[@]}"; do
  if [ ! -f "$one/$file" ] || [ ! -f "$two/$file" ]; then
    fail "$file was not made by both signed builds"
  elif ! cmp -s "$one/$file" "$two/$file"; then
    fail "two signed builds differ in $file: $(cmp "$one/$file" "$two/$file" 2>&1 | head -1)"
  fi
done

verify() {  # verify CA FILE: osslsigncode's verdict, its output in $work/verify.log
  osslsigncode verify -CAfile "$keys/$1.pem" -in "$2" >"$work/verify.log" 2>&1
}
signatures=("$one/ship/DLLS/XFER/Framing_.dll" "$one/ship/DLLS/XFER/Rawline_.dll" "$one/packages/$base.msi")
for file in "${signatures[@]}"; do
  if ! verify test-ca "$file"; then
    fail "$(basename "$file") does not verify against the CA that issued its certificate:"; cat "$work/verify.log"
  elif ! grep -q "Subject: /O=Throwaway Laboratory/CN=Throwaway code signing" "$work/verify.log"; then
    fail "$(basename "$file") is not signed by the throwaway certificate:"; cat "$work/verify.log"
  fi
  verify other-ca "$file" && fail "$(basename "$file") verifies against a CA that never signed it"
  # One byte changed in what the signature covers: in a DLL its code, in the
  # MSI the name of a file its tables hold.
  cp "$file" "$work/corrupted"
  case $file in
    *.dll) offset=$((16#$("$objdump" -h "$file" | awk '$2 == ".text" { print $6 }') + 16)) ;;
    *.msi) offset=$(grep -boa 'Rawline_.dll' "$file" | head -1 | cut -d: -f1) ;;
  esac
  printf '\xa5' | dd of="$work/corrupted" bs=1 seek="$offset" conv=notrunc status=none
  cmp -s "$file" "$work/corrupted" && fail "$(basename "$file"): byte $offset was not changed"
  verify test-ca "$work/corrupted" && fail "$(basename "$file") with byte $offset changed still verifies"
done

# The release file names the signer and holds the signed files' checksums;
# the MSI's file table holds those bytes.
release=$one/ship/$base.txt
grep -qxF "# Signed (Authenticode, SHA-256) by: $subject" "$release" ||
  fail "the release file does not name the signer $subject"
grep -qxF "# Signing certificate SHA-256 fingerprint: $fingerprint" "$release" ||
  fail "the release file does not give the certificate's fingerprint $fingerprint"
grep -q '^# Unsigned' "$release" && fail "the signed release file says it is unsigned"
(cd "$one/ship" && sha256sum --quiet -c "$release") || fail "the release file's checksums are not the signed files'"
msiextract -C "$work/extracted" "$one/packages/$base.msi" >/dev/null
(cd "$work/extracted" && sha256sum --quiet -c "$release") || fail "the MSI does not hold the signed files"
mkdir "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$one/packages/$base-plugins.zip" && sha256sum --quiet -c "$release") ||
  fail "the zip does not hold the signed files"

# Nothing of the key reaches the build's logs, caches, scripts or packages.
grep -v -- '-----' "$keys/signing.key" >"$work/key-lines"
for tree in one two; do
  if grep -rqaF -f "$work/key-lines" "$work/$tree.log" "$work/$tree"; then
    fail "the signing key shows up in $(grep -rlaF -f "$work/key-lines" "$work/$tree.log" "$work/$tree" | head -3 | tr '\n' ' ')"
  fi
done

# A signed plug-in loads and runs its dialog as the unsigned one does.
cp -r "$build/stage" "$work/stage"
cp "$one/ship/DLLS/XFER/"*.dll "$work/stage/DLLS/XFER/"
runs=(
  "framing|space,end,enter|params: \"blk\""
  "rawline|end,enter|params: \"cb\""
)
for run in "${runs[@]}"; do
  IFS='|' read -r plugin keys_run expected <<<"$run"
  params=""
  [ "$plugin" = rawline ] && params=cb
  output=$(cd "$work/stage" && WINEDEBUG=-all "$wine" xferhost.exe "$plugin" --params "$params" --keys "$keys_run" 2>&1) || true
  output=${output//$'\r'/}
  if ! grep -q '^result: 0$' <<<"$output" || ! grep -qF "$expected" <<<"$output"; then
    fail "signed $plugin with --keys $keys_run: not '$expected' accepted:"; echo "$output"
  fi
done

# The time-stamping server is asked only when one is set: the release file
# says there was none, and a server that cannot be reached fails the build.
grep -qxF "# Not time-stamped: the signing time is the release's time stamp." "$release" ||
  fail "the release file does not say the signatures are not time-stamped"
# shellcheck disable=SC2046
if { configure "$work/stamped" $(signed) -DXFER_SIGN_TIMESTAMP_URL=http://127.0.0.1:9/ &&
     cmake --build "$work/stamped" --target ship; } >"$work/stamped.log" 2>&1; then
  fail "signed with a time-stamping server that cannot be reached"
elif ! grep -q 'Connecting to http://127.0.0.1:9/' "$work/stamped.log"; then
  fail "XFER_SIGN_TIMESTAMP_URL did not reach osslsigncode:"; cat "$work/stamped.log"
fi

# An encrypted key: without XFER_SIGN_PASS_FILE the build says so and names
# the setting (osslsigncode alone says "bad password read"); with a wrong
# passphrase in it, it names that file; with the right one it signs.
# "what|passphrase file|what the build says" a line, an empty one signs.
openssl pkey -in "$keys/signing.key" -aes256 -passout file:"$keys/passphrase" -out "$keys/encrypted.key" 2>>"$keys/openssl.log"
printf 'not the passphrase' >"$keys/wrong-passphrase"
encrypted=(
  "no passphrase||is encrypted and no passphrase was given. Give a file holding it with -DXFER_SIGN_PASS_FILE=<file>"
  "a wrong passphrase|$keys/wrong-passphrase|the passphrase in XFER_SIGN_PASS_FILE ($keys/wrong-passphrase) does not open the key $keys/encrypted.key"
  "its passphrase|$keys/passphrase|"
)
for row in "${encrypted[@]}"; do
  IFS='|' read -r what pass_file message <<<"$row"
  status=0
  { configure "$work/encrypted" -DXFER_SIGN_CERT="$keys/signing.pem" -DXFER_SIGN_KEY="$keys/encrypted.key" \
      -DXFER_SIGN_PASS_FILE="$pass_file" && cmake --build "$work/encrypted" --target ship; } >"$work/encrypted.log" 2>&1 || status=$?
  if [ -z "$message" ]; then
    [ $status = 0 ] && verify test-ca "$work/encrypted/ship/DLLS/XFER/Framing_.dll" ||
      { fail "an encrypted key with $what does not sign:"; tail -20 "$work/encrypted.log"; }
  elif [ $status = 0 ]; then
    fail "signed with an encrypted key and $what"
  elif ! tr -s ' \n' '  ' <"$work/encrypted.log" | grep -qF "$message"; then
    fail "an encrypted key with $what does not say '$message':"; tail -20 "$work/encrypted.log"
  fi
  rm -rf "$work/encrypted"
done

# The auditor's checks on an installed workstation: the signed MSI
# installed by Wine's msiexec (a prefix of its own) into a host tree, then
# in that tree the release file's checksums and both DLLs' signatures.
audited="$work/audited host"
mkdir -p "$audited/DLLS/XFER"
(
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null || true' EXIT
  "$wine" wineboot --init >"$work/wineboot.log" 2>&1
  "$wine" msiexec /i "$one/packages/$base.msi" HOSTDIR="$("$wine" winepath -w "$audited" 2>/dev/null | tr -d '\r')" /qn
) >"$work/audit-install.log" 2>&1 || { fail "the signed MSI does not install under Wine:"; cat "$work/audit-install.log"; }
(cd "$audited" && sha256sum -c "$base.txt") >"$work/audit.log" 2>&1 || { fail "sha256sum -c $base.txt in the installation:"; cat "$work/audit.log"; }
for plugin in Framing_.dll Rawline_.dll; do
  (cd "$audited" && osslsigncode verify -CAfile "$keys/test-ca.pem" -in "DLLS/XFER/$plugin") >"$work/audit.log" 2>&1 &&
    grep -qx Succeeded "$work/audit.log" || { fail "the installed $plugin does not verify:"; cat "$work/audit.log"; }
done

# An auditor without the key: a signed plug-in with its signature removed
# is the unsigned build of the same commit.
for plugin in Framing_.dll Rawline_.dll; do
  osslsigncode remove-signature -in "$one/ship/DLLS/XFER/$plugin" -out "$work/$plugin" >/dev/null 2>&1 &&
    cmp -s "$work/$plugin" "$build/ship/DLLS/XFER/$plugin" ||
    fail "$plugin without its signature is not the unsigned build's $plugin"
done

# Without the settings the release says it is unsigned, and is.
grep -q '^# Unsigned: ' "$build/ship/$base.txt" || fail "the unsigned release file does not say it is unsigned"
verify test-ca "$build/ship/DLLS/XFER/Framing_.dll" && fail "the unsigned build's Framing_.dll verifies"

if [ $failures -ne 0 ]; then
  echo "signed_release: $failures failures"
  exit 1
fi
echo "signed_release: two signed builds are the same bytes, verify against their CA alone, fail when corrupted, and run"
