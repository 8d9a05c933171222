#!/bin/bash
# Checks the binary face of the built plug-ins: exports, imports, the
# libraries they need and, for the DLLs, the header's security flags. Prints each plug-in's stripped size against its target.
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
    # What an estate's security scanner reads from the header: ASLR, DEP and,
    # for a 32-bit image without a SafeSEH table, NO_SEH, which holds only
    # while nothing in it sets up a structured exception handler: no frame
    # linked through fs:0, no handler imported from the C runtime.
    flags=$(echo "$dump" | awk '/^DllCharacteristics/ { inside = 1; next } inside && /^[A-Z]/ { inside = 0 } inside { print $1 }' | sort | tr '\n' ' ')
    for flag in DYNAMIC_BASE NX_COMPAT NO_SEH; do
      case " $flags" in *" $flag "*) ;; *) fail "DllCharacteristics lack $flag (they are: $flags)" ;; esac
    done
    handlers=$("$tool" -d "$plugin" | grep -c "%fs:")
    [ "$handlers" = 0 ] || fail "$handlers instructions use %fs: (a structured exception handler frame?), yet the image says NO_SEH"
    named=$(echo "$dump" | grep -E -i '_except_handler|__CxxFrameHandler|_seh_|longjmp|RtlUnwind' || true)
    [ -z "$named" ] || fail "imports an exception handler, yet the image says NO_SEH: $named"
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
