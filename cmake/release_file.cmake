# Strips the built plug-ins into SHIP_DIR/DLLS/XFER and writes the release
# file SHIP_DIR/RELEASE_FILE, which `sha256sum -c` reads as it stands (its
# '#' lines are comments).
#
#   cmake -DPLUGINS=a|b -DSHIP_DIR=dir -DRELEASE_FILE=name -DSTRIP=strip
#         -DEPOCH=seconds -DVERSION=1.0 -DPLATFORM=windows-i686 "-DBINDING=hostlib.dll screenkit.dll"
#         -DHOSTLIB_DEF=file -DSCREENKIT_DEF=file
#         [-DSIGN_CERT=pem -DSIGN_KEY=pem [-DSIGN_PASS_FILE=file] [-DSIGN_TIMESTAMP_URL=url]
#          -DOSSLSIGNCODE=program -DOPENSSL=program] -P cmake/release_file.cmake
#
# With SIGN_CERT and SIGN_KEY the stripped plug-ins are signed, and the
# checksums are those of the signed files.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/signing.cmake)

string(REPLACE "|" ";" PLUGINS "${PLUGINS}")
string(REPLACE " " ";" BINDING "${BINDING}")
list(GET BINDING 0 hostlib)
list(GET BINDING 1 screenkit)

# "  entry_hook @44 NONAME" -> "44 entry_hook"
function(ordinals def out)
  file(STRINGS ${def} lines REGEX "@[0-9]+")
  set(list "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[ \t]*([A-Za-z_0-9]+)[ \t]+@([0-9]+)" _ "${line}")
    list(APPEND list "${CMAKE_MATCH_2} ${CMAKE_MATCH_1}")
  endforeach()
  string(REPLACE ";" ", " list "${list}")
  set(${out} "${list}" PARENT_SCOPE)
endfunction()

# strip writes a PE header's TimeDateStamp afresh, from SOURCE_DATE_EPOCH
# when that is set: the release's own time stamp.
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
file(MAKE_DIRECTORY ${SHIP_DIR}/DLLS/XFER)
set(sums "")
foreach(plugin IN LISTS PLUGINS)
  get_filename_component(name ${plugin} NAME)
  set(shipped ${SHIP_DIR}/DLLS/XFER/${name})
  set(stripped ${shipped})
  if(SIGN_CERT)
    set(stripped ${SHIP_DIR}/${name}.unsigned)
  endif()
  execute_process(COMMAND ${STRIP} -o ${stripped} ${plugin} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "release_file: ${STRIP} ${plugin}: ${errors}")
  endif()
  if(SIGN_CERT)
    string(REGEX REPLACE "\\.[^.]*$" "" module "${name}")
    xfer_sign(${stripped} ${shipped} "${module}, an option plug-in of xfer-plugins ${VERSION}")
    file(REMOVE ${stripped})
  endif()
  file(SHA256 ${shipped} sum)
  string(APPEND sums "${sum}  DLLS/XFER/${name}\n")
endforeach()

set(text "# xfer-plugins ${VERSION} for ${PLATFORM}\n")
string(APPEND text "# FRAMING_ (\"ASTM 1381\") and RAWLINE_ (\"No protocol\"), option plug-ins of the host's transfers.\n")
string(APPEND text "#\n")
if(PLATFORM MATCHES "^windows")
  ordinals(${HOSTLIB_DEF} hostlib_ordinals)
  ordinals(${SCREENKIT_DEF} screenkit_ordinals)
  string(APPEND text "# Exports, undecorated cdecl: 1 dll_close_, 2 dll_open_, 3 get_name, 4 setup_parms\n")
  string(APPEND text "# Imports by ordinal from ${hostlib}: ${hostlib_ordinals}\n")
  string(APPEND text "# Imports by ordinal from ${screenkit}: ${screenkit_ordinals}\n")
  string(APPEND text "# Imports by name from msvcrt.dll and kernel32.dll; nothing else.\n")
else()
  string(APPEND text "# Exports: dll_close_, dll_open_, get_name, setup_parms\n")
  string(APPEND text "# Imports by name from ${hostlib} and ${screenkit}, found through RUNPATH \$ORIGIN/../..; and libc.so.6.\n")
endif()
xfer_signer(signer)
string(APPEND text "${signer}")
string(APPEND text "# The host's own screen files (DLLS/XFER/*.Lnn) are not part of this release and are left as they are.\n")
string(APPEND text "#\n")
string(APPEND text "# SHA-256 of each file as shipped and installed, relative to the host's installation directory.\n")
string(APPEND text "# Check there with: sha256sum -c ${RELEASE_FILE}\n")
if(PLATFORM MATCHES "^windows")
  string(APPEND text "# On Windows, compare with what PowerShell's Get-FileHash DLLS\\XFER\\Framing_.dll prints\n")
  string(APPEND text "# (or certutil -hashfile DLLS\\XFER\\Framing_.dll SHA256), and likewise for Rawline_.dll.\n")
endif()
string(APPEND text "${sums}")
file(WRITE ${SHIP_DIR}/${RELEASE_FILE} "${text}")
