# What ships: the two plug-ins stripped, in <build>/ship/DLLS/XFER, and the
# release file beside DLLS/ that names the version, the DLLs the plug-ins
# are bound to, the ordinals and the plug-ins' checksums. The plugins
# package is made of exactly these files, so the checksums are those of the
# bytes an installation receives.

if(WIN32)
  set(XFER_PACKAGE_PLATFORM windows-i686)
else()
  set(XFER_PACKAGE_PLATFORM linux-i686)
endif()

# A tree bound to other host DLL names says so in its packages' names:
# -for-HOSTAPP-scrkit32 for HOSTAPP.DLL and scrkit32.dll.
set(XFER_DEFAULT_BINDING OFF)
if(XFER_HOSTLIB_DLL STREQUAL "hostlib.dll" AND XFER_SCREENKIT_DLL STREQUAL "screenkit.dll")
  set(XFER_DEFAULT_BINDING ON)
endif()
set(XFER_PACKAGE_BASE xfer-plugins-${PROJECT_VERSION}-${XFER_PACKAGE_PLATFORM})
if(WIN32 AND NOT XFER_DEFAULT_BINDING)
  string(REGEX REPLACE "\\.[dD][lL][lL]$" "" hostlib_stem "${XFER_HOSTLIB_DLL}")
  string(REGEX REPLACE "\\.[dD][lL][lL]$" "" screenkit_stem "${XFER_SCREENKIT_DLL}")
  string(APPEND XFER_PACKAGE_BASE "-for-${hostlib_stem}-${screenkit_stem}")
endif()

set(XFER_SHIP_DIR ${CMAKE_BINARY_DIR}/ship)
set(XFER_RELEASE_FILE ${XFER_PACKAGE_BASE}.txt)
set(XFER_SHIPPED_PLUGINS
  ${XFER_SHIP_DIR}/DLLS/XFER/Framing_${XFER_PLUGIN_SUFFIX}
  ${XFER_SHIP_DIR}/DLLS/XFER/Rawline_${XFER_PLUGIN_SUFFIX})
if(WIN32)
  set(XFER_BINDING "${XFER_HOSTLIB_DLL} ${XFER_SCREENKIT_DLL}")
else()
  set(XFER_BINDING "libhostlib.so libscreenkit.so")
endif()

add_custom_command(
  OUTPUT ${XFER_SHIPPED_PLUGINS} ${XFER_SHIP_DIR}/${XFER_RELEASE_FILE}
  COMMAND ${CMAKE_COMMAND}
    -DPLUGINS=$<TARGET_FILE:framing>|$<TARGET_FILE:rawline>
    -DSHIP_DIR=${XFER_SHIP_DIR} -DRELEASE_FILE=${XFER_RELEASE_FILE}
    -DSTRIP=${CMAKE_STRIP} -DEPOCH=${XFER_SOURCE_DATE_EPOCH} -DVERSION=${PROJECT_VERSION} -DPLATFORM=${XFER_PACKAGE_PLATFORM}
    "-DBINDING=${XFER_BINDING}"
    -DHOSTLIB_DEF=${PROJECT_SOURCE_DIR}/frame/hostlib.def
    -DSCREENKIT_DEF=${PROJECT_SOURCE_DIR}/frame/screenkit.def
    -P ${PROJECT_SOURCE_DIR}/cmake/release_file.cmake
  DEPENDS framing rawline ${PROJECT_SOURCE_DIR}/cmake/release_file.cmake
    ${PROJECT_SOURCE_DIR}/frame/hostlib.def ${PROJECT_SOURCE_DIR}/frame/screenkit.def
  COMMENT "Stripped plug-ins and ${XFER_RELEASE_FILE} in ship/"
  VERBATIM)
add_custom_target(ship ALL DEPENDS ${XFER_SHIPPED_PLUGINS} ${XFER_SHIP_DIR}/${XFER_RELEASE_FILE})
