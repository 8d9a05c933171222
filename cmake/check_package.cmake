# Checks the packages of a build tree: unpacks each archive CPack made and
# compares its file list with what the host installation and the developer
# package must hold, checks the plug-ins are stripped and match the release
# file's checksums, and runs the host program from the two unpacked
# together, as an installation lays them out.
#
#   cmake -DBINARY_DIR=<build tree> [-DPACK=ON] [-DCPACK=<cpack>]
#         [-DOBJDUMP=<objdump>] [-DRUNNER=<wine>] -P cmake/check_package.cmake
#
# PACK=ON makes the packages first, into <build tree>/package-check/packages;
# otherwise the ones in <build tree>/packages are checked. OBJDUMP lets the
# check see debugging sections; RUNNER runs the host program (Wine for the
# Windows build).
cmake_minimum_required(VERSION 3.25)

if(NOT BINARY_DIR OR NOT EXISTS ${BINARY_DIR}/CPackConfig.cmake)
  message(FATAL_ERROR "check_package: BINARY_DIR must be a configured build tree (no CPackConfig.cmake in '${BINARY_DIR}')")
endif()
get_filename_component(BINARY_DIR ${BINARY_DIR} ABSOLUTE)
include(${BINARY_DIR}/CPackConfig.cmake)  # the generator, file names and source tree

set(work ${BINARY_DIR}/package-check)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
set(packages ${BINARY_DIR}/packages)
if(PACK)
  if(NOT CPACK)
    set(CPACK cpack)
  endif()
  set(packages ${work}/packages)
  execute_process(COMMAND ${CPACK} --config ${BINARY_DIR}/CPackConfig.cmake -B ${packages}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "check_package: cpack failed:\n${output}")
  endif()
endif()

if(CPACK_GENERATOR STREQUAL "ZIP")
  set(extension zip)
  set(plugin_suffix .dll)
  set(devtools hostlib.dll screenkit.dll xferhost.exe)
  set(host_program xferhost.exe)
else()
  set(extension tar.gz)
  set(plugin_suffix .so)
  set(devtools libhostlib.so libscreenkit.so xferhost)
  set(host_program xferhost)
endif()

# Nothing in the plugins package can replace a file of the host's: the two
# plug-ins and the release file, no screen file. The samples go with the
# developer's files, under samples/.
file(GLOB screen_files ${CMAKE_CURRENT_LIST_DIR}/../samples/DLLS/XFER/*.L[0-9]*)
set(release_file ${CPACK_PACKAGE_FILE_NAME}.txt)
set(plugins DLLS/XFER/Framing_${plugin_suffix} DLLS/XFER/Rawline_${plugin_suffix} ${release_file})
foreach(screen_file ${screen_files})
  get_filename_component(name ${screen_file} NAME)
  list(APPEND devtools samples/DLLS/XFER/${name})
endforeach()

set(failures "")
macro(fail what)
  string(APPEND failures "  ${what}\n")
endmacro()

# Unpacks COMPONENT's archive into DIR and compares its files with EXPECTED.
function(check_archive component dir expected)
  set(archive ${packages}/${CPACK_PACKAGE_FILE_NAME}-${component}.${extension})
  if(NOT EXISTS ${archive})
    set(failures "${failures}  no package ${archive}\n" PARENT_SCOPE)
    return()
  endif()
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archive} WORKING_DIRECTORY ${dir} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(failures "${failures}  cannot unpack ${archive}\n" PARENT_SCOPE)
    return()
  endif()
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
  list(SORT found)
  set(wanted ${expected})
  list(SORT wanted)
  if(NOT found STREQUAL wanted)
    string(REPLACE ";" " " found_text "${found}")
    string(REPLACE ";" " " wanted_text "${wanted}")
    set(failures "${failures}  ${component}: holds ${found_text}\n    instead of ${wanted_text}\n" PARENT_SCOPE)
  else()
    message(STATUS "${component}: ${CPACK_PACKAGE_FILE_NAME}-${component}.${extension} holds the ${component} files")
  endif()
endfunction()

check_archive(plugins ${work}/plugins "${plugins}")
# A tree bound to other host DLL names ships no stand-ins of its own.
list(FIND CPACK_COMPONENTS_ALL devtools with_devtools)
if(with_devtools GREATER -1)
  check_archive(devtools ${work}/devtools "${devtools}")
endif()

# Each plug-in has the checksum the release file gives it.
if(EXISTS ${work}/plugins/${release_file})
  file(STRINGS ${work}/plugins/${release_file} sums REGEX "^[0-9a-f]+  ")
  list(LENGTH sums count)
  if(NOT count EQUAL 2)
    fail("${release_file} lists ${count} checksums, not 2")
  endif()
  foreach(line IN LISTS sums)
    string(REGEX MATCH "^([0-9a-f]+)  (.*)$" _ "${line}")
    set(listed ${CMAKE_MATCH_1})
    set(file ${CMAKE_MATCH_2})
    if(NOT EXISTS ${work}/plugins/${file})
      fail("${release_file} lists ${file}, which the package does not hold")
    else()
      file(SHA256 ${work}/plugins/${file} actual)
      if(NOT actual STREQUAL listed)
        fail("${file}: SHA-256 ${actual}, but ${release_file} says ${listed}")
      endif()
    endif()
  endforeach()
endif()

# The plug-ins go out stripped.
if(OBJDUMP)
  foreach(plugin Framing_ Rawline_)
    set(file ${work}/plugins/DLLS/XFER/${plugin}${plugin_suffix})
    if(EXISTS ${file})
      execute_process(COMMAND ${OBJDUMP} -h ${file} OUTPUT_VARIABLE sections RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        fail("${OBJDUMP} cannot read ${plugin}${plugin_suffix}")
      elseif(sections MATCHES "\\.debug_")
        fail("${plugin}${plugin_suffix} carries debugging sections: not stripped")
      endif()
    endif()
  endforeach()
endif()

# Both unpacked into one directory: the host program finds the plug-ins in
# DLLS/XFER, they find the stand-ins at the root, each sample screen file
# fits, and a dialog runs from the samples without --home.
if(failures STREQUAL "" AND with_devtools GREATER -1)
  set(installed ${work}/installed)
  foreach(component plugins devtools)
    file(COPY ${work}/${component}/ DESTINATION ${installed} USE_SOURCE_PERMISSIONS)
  endforeach()
  set(runs "")
  foreach(screen_file ${screen_files})
    get_filename_component(name ${screen_file} NAME)
    if(name MATCHES "^Framing_")
      list(APPEND runs "framing|--check|samples/DLLS/XFER/${name}")
    elseif(name MATCHES "^Rawline_")
      list(APPEND runs "rawline|--check|samples/DLLS/XFER/${name}")
    endif()
  endforeach()
  foreach(plugin framing rawline)
    list(APPEND runs "${plugin}|--keys|end,enter")
  endforeach()
  foreach(run IN LISTS runs)
    string(REPLACE "|" ";" arguments "${run}")
    execute_process(COMMAND ${RUNNER} ${installed}/${host_program} ${arguments}
      WORKING_DIRECTORY ${installed} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    string(REPLACE ";" " " shown "${arguments}")
    if(NOT status EQUAL 0)
      fail("${host_program} ${shown}: exit ${status}: ${output}${errors}")
    elseif(shown MATCHES "--keys" AND NOT output MATCHES "result: 0")
      fail("${host_program} ${shown}: not accepted: ${output}")
    else()
      message(STATUS "${host_program} ${shown}: ok")
    endif()
  endforeach()
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "check_package: the packages are not right:\n${failures}")
endif()
message(STATUS "check_package: the packages hold what they should")
