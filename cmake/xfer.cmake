# Helpers shared by the subdirectories.

# xfer_import_library(TARGET DEF DLL): on Windows, an import library made
# from DEF that binds to DLL by the ordinals the .def file names.
function(xfer_import_library target def dll)
  set(lib ${CMAKE_BINARY_DIR}/lib/lib${target}.a)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib
    COMMAND ${CMAKE_DLLTOOL} -k -d ${def} -D ${dll} -l ${lib}
    DEPENDS ${def}
    COMMENT "Import library for ${dll} from ${def}")
  add_custom_target(${target}_generate DEPENDS ${lib})
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${target}_generate)
  target_link_libraries(${target} INTERFACE ${lib})
endfunction()

# xfer_runtime_flags(TARGET): a Windows executable or stand-in DLL that
# carries its own C++ runtime, so the staged tree needs no MinGW DLLs.
function(xfer_runtime_flags target)
  if(WIN32)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()

# Flags for the deliverables' code: the C standard library only, no C++
# runtime, nothing exported but the four entry points. The instance block
# is malloc'd and then zeroed, as the host expects: keep the compiler from
# fusing the two into calloc.
# Paths of this checkout never reach the binaries (the build tree, inside
# the source tree, is mapped last so that it wins), so two checkouts of one
# commit build the same bytes.
set(XFER_PLUGIN_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-asynchronous-unwind-tables -fno-stack-protector -fno-builtin-malloc
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=xfer-plugins
    -ffile-prefix-map=${CMAKE_BINARY_DIR}=xfer-plugins/build)

# xfer_plugin_binary(TARGET OUTPUT_NAME DIR): gives a shared library the
# binary face of a plug-in (flags, exports, imports, no C++ runtime), in DIR.
function(xfer_plugin_binary target output dir)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/frame)
  target_compile_options(${target} PRIVATE ${XFER_WARNINGS} ${XFER_PLUGIN_FLAGS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output} PREFIX "" LINKER_LANGUAGE C
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    RUNTIME_OUTPUT_DIRECTORY ${dir})
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/frame/plugin.def)
    target_compile_definitions(${target} PRIVATE __USE_MINGW_ANSI_STDIO=0)
    target_link_libraries(${target} PRIVATE frame_hostlib_imports frame_screenkit_imports)
    # No MinGW start-up code: the entry point is our DllMain, and all the
    # library needs of a runtime is msvcrt.dll, which starts itself.
    # No link time in the header either: the same sources make the same DLL.
    # No structured exception handler anywhere in the image (no start-up
    # code, -fno-exceptions, no import of a handler; the binary_face test
    # looks for a handler's fs:0 frame), so it says so in the header: for
    # a 32-bit DLL NO_SEH is what SafeSEH checkers accept instead of a table.
    target_link_options(${target} PRIVATE -nostdlib -Wl,--entry,_DllMain@12 -Wl,--no-undefined
      -Wl,--enable-stdcall-fixup -Wl,--no-insert-timestamp -Wl,--no-seh)
    target_link_libraries(${target} PRIVATE msvcrt kernel32 gcc)
  else()
    target_link_libraries(${target} PRIVATE hostlib screenkit)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "\$ORIGIN/../..")
    target_link_options(${target} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/frame/exports.map)
    # clang leaves the sanitizer runtimes out of shared libraries: the
    # program that loads the plug-in supplies them.
    if(NOT (XFER_SANITIZE AND CMAKE_C_COMPILER_ID MATCHES "Clang"))
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/frame/exports.map)
  endif()
endfunction()

# xfer_plugin(TARGET OUTPUT_NAME PROTOCOL sources...): a plug-in in
# DLLS/XFER of the staged tree, made of its own sources and the frame; on
# Windows with a version resource naming PROTOCOL and the DLLs it is bound to.
function(xfer_plugin target output protocol)
  add_library(${target} SHARED ${ARGN})
  target_link_libraries(${target} PRIVATE frame)
  xfer_plugin_binary(${target} ${output} ${XFER_PLUGIN_DIR})
  if(WIN32)
    set(XFER_RC_DESCRIPTION "${protocol} options (${output})")
    set(XFER_RC_NAME ${output})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${output}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/frame/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
  endif()
endfunction()
