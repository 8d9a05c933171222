# Makes the Windows Installer package of the plug-ins,
# <package base>.msi, from the files in ship/ (the bytes the zip holds),
# with wixl; signs it when the release is signed. CPack runs it after the
# archives (CPACK_POST_BUILD_SCRIPTS), into the directory it packs into.
#
# Two builds of one commit make the same MSI: wixl stamps the summary with
# the clock and a random package code, and the cabinet with the files'
# modification times, so it runs under faketime at the release's time
# stamp, on copies dated that time, and the package code is then set from
# the package's own bytes. The product code follows from the version and
# the plug-ins' checksums: the same release again is the same product (a
# repair), any other one a different product that replaces it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/signing.cmake)

foreach(setting SHIP_DIR PACKAGE_BASE VERSION EPOCH BINDING WIXL MSIBUILD FAKETIME
    SIGN_CERT SIGN_KEY SIGN_PASS_FILE SIGN_TIMESTAMP_URL OSSLSIGNCODE OPENSSL)
  if(DEFINED CPACK_XFER_${setting})
    set(${setting} "${CPACK_XFER_${setting}}")
  endif()
endforeach()
if(NOT OUT_DIR)
  set(OUT_DIR ${CPACK_PACKAGE_DIRECTORY})
endif()
foreach(tool WIXL MSIBUILD FAKETIME)
  if(NOT ${tool} OR NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "msi: no ${tool} program: scripts/setup.sh installs wixl, msitools and faketime")
  endif()
endforeach()

set(msi_name ${PACKAGE_BASE}.msi)
set(product_name "xfer plug-ins FRAMING_ and RAWLINE_")
set(work ${OUT_DIR}/msi-work)
file(REMOVE_RECURSE ${work})
set(files files)  # wixl takes sources relative to where it runs
set(files_dir ${work}/${files})
file(MAKE_DIRECTORY ${files_dir}/DLLS/XFER)

# The GUIDs are names in this project's own namespace: a binding to other
# host DLLs is a product of its own, with its own registry key.
set(namespace 6f1c2a9e-5d1b-4c3e-9a61-3b0f6f0d7c21)
string(REPLACE " " "-" binding_name "${BINDING}")
set(sums "")
foreach(plugin Framing_ Rawline_)
  file(COPY_FILE ${SHIP_DIR}/DLLS/XFER/${plugin}.dll ${files_dir}/DLLS/XFER/${plugin}.dll)
  file(SHA256 ${files_dir}/DLLS/XFER/${plugin}.dll sum)
  string(APPEND sums " ${sum}")
endforeach()
# The release file goes where the zip puts it, beside DLLS: an installed
# workstation is checked as an unpacked zip is.
set(release_file ${PACKAGE_BASE}.txt)
file(COPY_FILE ${SHIP_DIR}/${release_file} ${files_dir}/${release_file})
execute_process(COMMAND touch -d @${EPOCH} ${files_dir}/DLLS/XFER/Framing_.dll ${files_dir}/DLLS/XFER/Rawline_.dll
    ${files_dir}/${release_file}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "msi: cannot date the plug-ins' copies in ${files_dir}")
endif()
# What makes the package besides the plug-ins: a change to it is a new product.
file(SHA256 ${CMAKE_CURRENT_LIST_DIR}/../installer/plugins.wxs.in template_sum)
file(SHA256 ${CMAKE_CURRENT_LIST_FILE} script_sum)
macro(name_uuid out text)
  string(UUID ${out} NAMESPACE ${namespace} NAME "${text}" TYPE SHA1 UPPER)
endmacro()
name_uuid(upgrade_code "upgrade ${binding_name}")
name_uuid(product_code "product ${VERSION} ${binding_name}${sums} ${template_sum} ${script_sum}")
name_uuid(framing_component "component ${binding_name} DLLS/XFER/Framing_.dll")
name_uuid(rawline_component "component ${binding_name} DLLS/XFER/Rawline_.dll")
name_uuid(remember_component "component ${binding_name} HOSTDIR")
name_uuid(release_component "component ${binding_name} ${release_file}")
name_uuid(xferdir_component "component ${binding_name} DLLS/XFER kept")
name_uuid(dlls_component "component ${binding_name} DLLS kept")
name_uuid(hostdir_component "component ${binding_name} HOSTDIR kept")
# An absolute HOSTDIR: a drive letter and a separator, or a UNC path, but
# no device path (\\.\ or \\?\): the search finds the host through one,
# while the directories resolve with the separators folded, below the
# drive's root (\\.\C:\Host installed into C:\C:\Host). The conditions
# have no pattern match, so the letters are spelled out (~<< is "begins
# with", ignoring case).
set(absolute_hostdir "(HOSTDIR &lt;&lt; \"\\\\\" AND NOT HOSTDIR &lt;&lt; \"\\\\.\\\" AND NOT HOSTDIR &lt;&lt; \"\\\\?\\\")")
foreach(letter A B C D E F G H I J K L M N O P Q R S T U V W X Y Z)
  string(APPEND absolute_hostdir " OR HOSTDIR ~&lt;&lt; \"${letter}:\\\"")
endforeach()
set(registry_key "Software\\xfer-plugins\\${binding_name}")
set(comments "Installs DLLS\\XFER\\Framing_.dll and DLLS\\XFER\\Rawline_.dll into the host's installation directory HOSTDIR; bound to ${BINDING}.")
configure_file(${CMAKE_CURRENT_LIST_DIR}/../installer/plugins.wxs.in ${work}/plugins.wxs @ONLY)

set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
string(TIMESTAMP frozen "%Y-%m-%d %H:%M:%S" UTC)
set(ENV{TZ} UTC)
set(unsigned ${work}/${msi_name})
function(frozen_run what)
  execute_process(COMMAND ${FAKETIME} -f "${frozen}" ${ARGN} WORKING_DIRECTORY ${work}
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "msi: ${what} failed (exit ${status}):\n${said}")
  endif()
endfunction()
frozen_run("wixl" ${WIXL} -a x86 -o ${unsigned} ${work}/plugins.wxs)

# wixl has no directory search: HOST_XFER_DIR is set by one added here,
# when [HOSTDIR]\DLLS\XFER exists (the doubled separator of a HOSTDIR that
# ends in one is harmless). The upgrade row takes in the same version too,
# so that a different build of it replaces the installed one instead of
# standing beside it. wixl drops Permanent: the components that keep
# HOSTDIR, DLLS and DLLS\XFER get its attribute
# (msidbComponentAttributesPermanent) here.
set(queries
  "CREATE TABLE `DrLocator` (`Signature_` CHAR(72) NOT NULL, `Parent` CHAR(72), `Path` CHAR(255), `Depth` SHORT PRIMARY KEY `Signature_`, `Parent`, `Path`)"
  "INSERT INTO `DrLocator` (`Signature_`, `Path`, `Depth`) VALUES ('HostXferDir', '[HOSTDIR]\\DLLS\\XFER', 0)"
  "INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES ('HOST_XFER_DIR', 'HostXferDir')"
  "UPDATE `Component` SET `Attributes` = 16 WHERE `Component` = 'HostXferDir' OR `Component` = 'HostDllsDir' OR `Component` = 'HostDir'"
  "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
  "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('{${upgrade_code}}', '${VERSION}', 513, 'WIX_UPGRADE_DETECTED')")
set(arguments "")
foreach(query IN LISTS queries)
  list(APPEND arguments -q "${query}")
endforeach()
frozen_run("msibuild" ${MSIBUILD} ${unsigned} ${arguments})

# The package code, from the package's bytes with a zero one in its place.
frozen_run("msibuild -s" ${MSIBUILD} ${unsigned} -s "${product_name} ${VERSION}" xfer-plugins "Intel\;1033"
  "{00000000-0000-0000-0000-000000000000}")
file(SHA256 ${unsigned} package_sum)
name_uuid(package_code "package ${package_sum}")
frozen_run("msibuild -s" ${MSIBUILD} ${unsigned} -s "${product_name} ${VERSION}" xfer-plugins "Intel\;1033"
  "{${package_code}}")

if(SIGN_CERT)
  xfer_sign(${unsigned} ${OUT_DIR}/${msi_name} "${product_name} ${VERSION}")
else()
  file(COPY_FILE ${unsigned} ${OUT_DIR}/${msi_name})
endif()
file(REMOVE_RECURSE ${work})
message(STATUS "msi: ${OUT_DIR}/${msi_name}, product {${product_code}}")
