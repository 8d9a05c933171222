# The release's package names, which the host program names too (the
# plugins package belongs beside the developer package): xfer-plugins-
# VERSION-PLATFORM, with -for-HOSTAPP-scrkit32 for a tree bound to other
# host DLL names.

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

# The plugins package as CPack names the component's archive.
if(WIN32)
  set(XFER_PLUGINS_PACKAGE ${XFER_PACKAGE_BASE}-plugins.zip)
else()
  set(XFER_PLUGINS_PACKAGE ${XFER_PACKAGE_BASE}-plugins.tar.gz)
endif()
