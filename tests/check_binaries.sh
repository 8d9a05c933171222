#!/bin/bash
# Checks the binary face of the built plug-ins: exports, imports, and the
# libraries they need. Prints each plug-in's stripped size against its target.
#   check_binaries.sh pe OBJDUMP STRIP HOSTLIB_DLL SCREENKIT_DLL PLUGIN...
#   check_binaries.sh elf READELF STRIP PLUGIN...
set -u
kind=$1; tool=$2; strip=$3; shift 3
failures=0
fail() { echo "FAIL $plugin: $*"; failures=$((failures + 1)); }

expected_exports="1 dll_close_
2 dll_open_
3 get_name
4 setup_parms"

# The 16 KiB target is the DLLs'; the Linux files' sizes are only listed.
report_size() {
  local copy; copy=$(mktemp)
  "$strip" -o "$copy" "$plugin" 2>/dev/null || cp "$plugin" "$copy"
  local size; size=$(stat -c %s "$copy"); rm -f "$copy"
  local target=""
  if [ "$kind" = pe ]; then
    if [ "$size" -le 16384 ]; then target=" (target 16384: met)"; else target=" (target 16384: MISSED)"; fi
  fi
  echo "size $(basename "$plugin"): $size bytes stripped$target"
}

if [ "$kind" = pe ]; then
  hostlib=$1; screenkit=$2; shift 2
  for plugin in "$@"; do
    dump=$("$tool" -p "$plugin") || { fail "objdump failed"; continue; }
    # Name rows read "[   0] dll_close_": the ordinal less the ordinal base.
    base=$(echo "$dump" | sed -n 's/^Export Address Table -- Ordinal Base \([0-9]*\).*/\1/p')
    exports=$(echo "$dump" | awk -v base="${base:-0}" '
      /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
      inside && /^[ \t]*$/ { inside = 0 }
      inside { gsub(/[][]/, " "); print $1 + base, $2 }')
    [ "$exports" = "$expected_exports" ] || fail "exports are
$exports"
    dlls=$(echo "$dump" | sed -n 's/^\s*DLL Name: \(.*\)$/\1/p')
    for dll in $dlls; do
      case ${dll,,} in
        "${hostlib,,}"|"${screenkit,,}"|msvcrt.dll|kernel32.dll) ;;
        *) fail "imports from $dll" ;;
      esac
    done
    for dll in "$hostlib" "$screenkit" msvcrt.dll; do
      echo "$dlls" | grep -qix "$dll" || fail "does not import from $dll"
    done
    # Imports from the two stand-ins must all be by ordinal: no member names.
    for dll in "$hostlib" "$screenkit"; do
      rows=$(echo "$dump" | awk -v dll="$dll" '
        /^[ \t]*DLL Name:/ { inside = ($3 == dll); next }
        inside && /^[ \t]*$/ { if (seen) inside = 0; next }
        inside && /vma:/ { seen = 1; next }
        inside && seen { print }')
      [ -n "$rows" ] || fail "no imports listed from $dll"
      named=$(echo "$rows" | awk '$3 != "<none>" { print }')
      [ -z "$named" ] || fail "imports from $dll by name:
$named"
    done
    case $(basename "$plugin") in
      Framing_.dll|Rawline_.dll) ;;
      *) fail "unexpected name" ;;
    esac
    report_size
  done
else
  for plugin in "$@"; do
    syms=$("$tool" --dyn-syms -W "$plugin" | awk '$7 != "UND" && $5 != "LOCAL" && $4 != "SECTION" && $4 != "FILE" && NR > 3 && $8 != "" { print $8 }' | sort)
    [ "$syms" = "$(printf 'dll_close_\ndll_open_\nget_name\nsetup_parms')" ] || fail "defines
$syms"
    needed=$("$tool" -d -W "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
    [ "$needed" = "libc.so.6 libhostlib.so libscreenkit.so " ] || fail "needs $needed"
    runpath=$("$tool" -d -W "$plugin" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [ "$runpath" = '$ORIGIN/../..' ] || fail "RUNPATH is '$runpath'"
    report_size
  done
fi

if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "binary checks passed for $# plug-in(s)"
