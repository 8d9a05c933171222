# What ships: the two plug-ins stripped, in <build>/ship/DLLS/XFER, and the
# release file beside DLLS/ that names the version, the DLLs the plug-ins
# are bound to, the ordinals and the plug-ins' checksums. The plugins
# package is made of exactly these files, so the checksums are those of the
# bytes an installation receives.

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

# Authenticode signing: both settings or neither. They are paths; the key's
# contents are read by osslsigncode alone, so they reach neither this cache
# nor the build log. The key must live outside the source and build trees,
# where nothing can commit or package it.
set(XFER_SIGN_CERT "" CACHE FILEPATH "PEM code-signing certificate (with its chain) to sign the plug-ins and the MSI with")
set(XFER_SIGN_KEY "" CACHE FILEPATH "PEM private key of XFER_SIGN_CERT (a path; the key itself stays where it is)")
set(XFER_SIGN_PASS_FILE "" CACHE FILEPATH "optional: a file holding XFER_SIGN_KEY's passphrase")
set(XFER_SIGN_TIMESTAMP_URL "" CACHE STRING "optional RFC 3161 time-stamping server (off by default; a time stamp makes every signed build differ)")
set(XFER_SIGN_ARGUMENTS "")
set(XFER_SIGN_DEPENDS "")
if(XFER_SIGN_CERT OR XFER_SIGN_KEY)
  if(NOT XFER_SIGN_CERT OR NOT XFER_SIGN_KEY)
    message(FATAL_ERROR "Signing needs both XFER_SIGN_CERT and XFER_SIGN_KEY (PEM files); "
      "give both, or neither for an unsigned release.")
  endif()
  if(NOT WIN32)
    message(FATAL_ERROR "XFER_SIGN_CERT and XFER_SIGN_KEY sign the Windows DLLs (Authenticode): "
      "configure the windows-i686 preset with them.")
  endif()
  foreach(setting XFER_SIGN_CERT XFER_SIGN_KEY XFER_SIGN_PASS_FILE)
    if(${setting})
      get_filename_component(path "${${setting}}" ABSOLUTE)
      if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
        message(FATAL_ERROR "${setting}: no such file: ${${setting}}")
      endif()
      set(${setting} "${path}" CACHE FILEPATH "" FORCE)
    endif()
  endforeach()
  foreach(setting XFER_SIGN_KEY XFER_SIGN_PASS_FILE)
    if(${setting})
      file(REAL_PATH "${${setting}}" real)
      file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_real)
      file(REAL_PATH "${CMAKE_BINARY_DIR}" binary_real)
      string(FIND "${real}/" "${source_real}/" in_source)
      string(FIND "${real}/" "${binary_real}/" in_binary)
      if(in_source EQUAL 0 OR in_binary EQUAL 0)
        message(FATAL_ERROR "${setting} is ${real}, inside this project's tree: keep the signing key "
          "(and its passphrase) outside the source and build trees, where no commit or package can take it.")
      endif()
    endif()
  endforeach()
  find_program(XFER_OSSLSIGNCODE NAMES osslsigncode)
  find_program(XFER_OPENSSL NAMES openssl)
  if(NOT XFER_OSSLSIGNCODE OR NOT XFER_OPENSSL)
    message(FATAL_ERROR "Signing needs osslsigncode and openssl (scripts/setup.sh installs them).")
  endif()
  set(XFER_SIGN_ARGUMENTS -DSIGN_CERT=${XFER_SIGN_CERT} -DSIGN_KEY=${XFER_SIGN_KEY}
    -DSIGN_PASS_FILE=${XFER_SIGN_PASS_FILE} -DSIGN_TIMESTAMP_URL=${XFER_SIGN_TIMESTAMP_URL}
    -DOSSLSIGNCODE=${XFER_OSSLSIGNCODE} -DOPENSSL=${XFER_OPENSSL})
  set(XFER_SIGN_DEPENDS ${XFER_SIGN_CERT} ${XFER_SIGN_KEY} ${PROJECT_SOURCE_DIR}/cmake/signing.cmake)
  message(STATUS "The plug-ins and the MSI are signed with ${XFER_SIGN_CERT}")
else()
  message(STATUS "Unsigned release: give XFER_SIGN_CERT and XFER_SIGN_KEY to sign it")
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
    ${XFER_SIGN_ARGUMENTS}
    -P ${PROJECT_SOURCE_DIR}/cmake/release_file.cmake
  DEPENDS framing rawline ${PROJECT_SOURCE_DIR}/cmake/release_file.cmake ${PROJECT_SOURCE_DIR}/cmake/signing.cmake
    ${XFER_SIGN_DEPENDS}
    ${PROJECT_SOURCE_DIR}/frame/hostlib.def ${PROJECT_SOURCE_DIR}/frame/screenkit.def
  COMMENT "Stripped plug-ins and ${XFER_RELEASE_FILE} in ship/"
  VERBATIM)
add_custom_target(ship ALL DEPENDS ${XFER_SHIPPED_PLUGINS} ${XFER_SHIP_DIR}/${XFER_RELEASE_FILE})
