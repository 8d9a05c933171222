# Rewrites each archive CPack made so that it holds its files and nothing
# else. CPack writes an entry for every directory too, and unpacking such
# an archive as root (`tar -xzf … -C <host directory>`) gives the host's
# own DLLS/ and DLLS/XFER/ the archive's mode and owner: the directories
# belong to the host, so no package of ours carries them. CPack runs this
# after packing (CPACK_POST_BUILD_SCRIPTS), for each file of
# CPACK_PACKAGE_FILES.
#
# Every member is a regular file owned by root:root (0:0), of mode 644, or
# 755 when executable, dated the release's time stamp SOURCE_DATE_EPOCH
# (which CPackProjectConfig.cmake sets unless cpack's caller did), in
# byte order of its path: the same files give the same bytes, whoever packs
# them and whatever their umask.
cmake_minimum_required(VERSION 3.25)

foreach(tool TAR GZIP ZIP)
  if(DEFINED CPACK_XFER_${tool})
    set(${tool} "${CPACK_XFER_${tool}}")
  endif()
endforeach()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "files_only: SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not a number of seconds")
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  if(archive MATCHES "\\.tar\\.gz$")
    set(kind tar)
  elseif(archive MATCHES "\\.zip$")
    set(kind zip)
  else()
    continue()  # the MSI, say, which installs files only
  endif()
  if(kind STREQUAL "tar" AND (NOT TAR OR NOT GZIP))
    message(FATAL_ERROR "files_only: no tar or gzip program to rewrite ${archive} with")
  elseif(kind STREQUAL "zip" AND NOT ZIP)
    message(FATAL_ERROR "files_only: no zip program to rewrite ${archive} with (scripts/setup.sh installs zip)")
  endif()

  get_filename_component(name ${archive} NAME)
  set(work ${archive}.files)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archive} WORKING_DIRECTORY ${work}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "files_only: cannot unpack ${archive}: ${errors}")
  endif()
  file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE ${work} ${work}/*)
  list(SORT members)
  foreach(member IN LISTS members)
    if(IS_SYMLINK ${work}/${member})
      message(FATAL_ERROR "files_only: ${name} holds a symbolic link, ${member}: packages carry files only")
    endif()
    # Executable or not as installed; the rest of the mode never the
    # packer's umask.
    execute_process(COMMAND test -x ${work}/${member} RESULT_VARIABLE not_executable)
    if(not_executable EQUAL 0)
      file(CHMOD ${work}/${member} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD ${work}/${member} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endforeach()

  set(rewritten ${archive}.new)
  file(REMOVE ${rewritten})
  if(kind STREQUAL "tar")
    execute_process(
      COMMAND ${TAR} --create --format=ustar --no-recursion --owner=root:0 --group=root:0
        --mtime=@${epoch} --file=- -- ${members}
      COMMAND ${GZIP} -n -9
      WORKING_DIRECTORY ${work} OUTPUT_FILE ${rewritten}
      RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
  else()
    # zip keeps a member's time as local time of day: in UTC, the one of
    # the time stamp. -X leaves out the builder's uid and gid, -D the
    # directory entries.
    execute_process(COMMAND touch -d @${epoch} -- ${members} WORKING_DIRECTORY ${work}
      RESULT_VARIABLE status ERROR_VARIABLE errors)
    set(ENV{TZ} UTC)
    execute_process(COMMAND ${ZIP} -q -X -D -9 ${rewritten} ${members}
      WORKING_DIRECTORY ${work} RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
    list(APPEND statuses ${status})
  endif()
  list(REMOVE_DUPLICATES statuses)
  if(NOT statuses STREQUAL "0")
    message(FATAL_ERROR "files_only: cannot write ${name} afresh (exit ${statuses}): ${errors}")
  endif()
  file(RENAME ${rewritten} ${archive})
  file(REMOVE_RECURSE ${work})
  message(STATUS "files_only: ${name} holds its files only")
endforeach()
