# Install rules and packages, in two components that never mix:
#   plugins   what goes into a host installation: the two stripped plug-ins
#             in DLLS/XFER and the release file beside DLLS/, nothing that
#             can replace a file of the host's
#   devtools  the host program and the stand-in host library and screen
#             toolkit at the root, as in the staged tree, and the sample
#             screen files under samples/DLLS/XFER; for developers only
# CPack makes one archive of each: zip files for Windows, tarballs for Linux.

install(FILES ${XFER_SHIPPED_PLUGINS} DESTINATION DLLS/XFER COMPONENT plugins)
install(FILES ${XFER_SHIP_DIR}/${XFER_RELEASE_FILE} DESTINATION . COMPONENT plugins)

# MinGW writes an import library beside every DLL; nobody links against
# the stand-ins from outside, so those stay out.
install(TARGETS xferhost hostlib screenkit
  RUNTIME DESTINATION . COMPONENT devtools
  LIBRARY DESTINATION . COMPONENT devtools
  ARCHIVE DESTINATION lib COMPONENT import_libraries EXCLUDE_FROM_ALL)
install(FILES ${XFER_SCREEN_FILES} DESTINATION samples/DLLS/XFER COMPONENT devtools)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_NAME xfer-plugins)
set(CPACK_PACKAGE_VENDOR "xfer-plugins")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Transfer-protocol option plug-ins FRAMING_ and RAWLINE_")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${XFER_PACKAGE_BASE})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
# The stand-ins carry the default DLL names, so a tree bound to other names
# ships its plug-ins only.
if(XFER_DEFAULT_BINDING)
  set(CPACK_COMPONENTS_ALL plugins devtools)
else()
  set(CPACK_COMPONENTS_ALL plugins)
endif()
# The archives have no top directory: they unpack into the host's
# installation directory (plugins) or a developer's tree (devtools).
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Strips what install(TARGETS) installs (the devtools); the plug-ins come
# from ship/, stripped already, and are taken byte for byte.
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENT_PLUGINS_DISPLAY_NAME "Plug-ins and their release file")
set(CPACK_COMPONENT_DEVTOOLS_DISPLAY_NAME "Host program, stand-in libraries and sample screen files (development only)")
# Every member of every archive gets the release's one time stamp, whenever
# and wherever it is packed; SOURCE_DATE_EPOCH set for cpack itself wins.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${XFER_SOURCE_DATE_EPOCH})\nendif()\n")
# The archives carry their files and no directory entries, so unpacking
# one never changes a directory it finds (cmake/files_only.cmake).
find_program(XFER_TAR NAMES tar)
find_program(XFER_GZIP NAMES gzip)
find_program(XFER_ZIP NAMES zip)
foreach(tool TAR GZIP ZIP)
  set(CPACK_XFER_${tool} "${XFER_${tool}}")
endforeach()
if(WIN32 AND NOT XFER_ZIP)
  message(WARNING "zip is missing: the package target cannot write the zip files until "
    "scripts/setup.sh has installed it")
elseif(NOT WIN32 AND (NOT XFER_TAR OR NOT XFER_GZIP))
  message(WARNING "tar or gzip is missing: the package target cannot write the tarballs")
endif()
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/files_only.cmake)
# On Windows the Windows Installer package of the plug-ins goes beside the
# archives, made from the same files in ship/ (cmake/msi.cmake).
if(WIN32)
  find_program(XFER_WIXL NAMES wixl)
  find_program(XFER_MSIBUILD NAMES msibuild)
  find_program(XFER_FAKETIME NAMES faketime)
  if(NOT XFER_WIXL OR NOT XFER_MSIBUILD OR NOT XFER_FAKETIME)
    message(WARNING "wixl, msibuild (msitools) or faketime is missing: the package target cannot "
      "make the MSI until scripts/setup.sh has installed them")
  endif()
  foreach(setting SHIP_DIR PACKAGE_BASE BINDING WIXL MSIBUILD FAKETIME
      SIGN_CERT SIGN_KEY SIGN_PASS_FILE SIGN_TIMESTAMP_URL OSSLSIGNCODE OPENSSL)
    set(CPACK_XFER_${setting} "${XFER_${setting}}")
  endforeach()
  set(CPACK_XFER_VERSION ${PROJECT_VERSION})
  set(CPACK_XFER_EPOCH ${XFER_SOURCE_DATE_EPOCH})
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/msi.cmake)
endif()
include(CPack)
