# Install rules and packages, in two components that never mix:
#   plugins   what goes into a host installation: DLLS/XFER/ with both
#             plug-ins and their screen files, as the host looks for them
#   devtools  the stand-in host library and screen toolkit and the host
#             program, at the root as in the staged tree; for developers only
# CPack makes one archive of each: zip files for Windows, tarballs for Linux.
# Binaries are stripped on the way in (cmake --install --strip, CPACK_STRIP_FILES).

# MinGW writes an import library beside every DLL. Nobody links against a
# plug-in, and the host brings its own libraries: they stay out of both.
install(TARGETS framing rawline
  RUNTIME DESTINATION DLLS/XFER COMPONENT plugins
  LIBRARY DESTINATION DLLS/XFER COMPONENT plugins
  ARCHIVE DESTINATION lib COMPONENT import_libraries EXCLUDE_FROM_ALL)
install(FILES ${XFER_SCREEN_FILES} DESTINATION DLLS/XFER COMPONENT plugins)

install(TARGETS xferhost hostlib screenkit
  RUNTIME DESTINATION . COMPONENT devtools
  LIBRARY DESTINATION . COMPONENT devtools
  ARCHIVE DESTINATION lib COMPONENT import_libraries EXCLUDE_FROM_ALL)

if(WIN32)
  set(XFER_PACKAGE_PLATFORM windows-i686)
  set(CPACK_GENERATOR ZIP)
else()
  set(XFER_PACKAGE_PLATFORM linux-i686)
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_NAME xfer-plugins)
set(CPACK_PACKAGE_VENDOR "xfer-plugins")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Transfer-protocol option plug-ins FRAMING_ and RAWLINE_")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME xfer-plugins-${PROJECT_VERSION}-${XFER_PACKAGE_PLATFORM})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL plugins devtools)
# The archives unpack straight into the host's installation directory.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\.git/")
set(CPACK_COMPONENT_PLUGINS_DISPLAY_NAME "Plug-ins and screen files")
set(CPACK_COMPONENT_DEVTOOLS_DISPLAY_NAME "Host program and stand-in libraries (development only)")
include(CPack)
