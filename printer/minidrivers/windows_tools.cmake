# Windows build: the generator and the resource checker run on the build host, so they are
# compiled with its compiler; the DLLs get their fixed layout and the checks CTest runs on them.

find_program(QVX_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
set(host_dir ${CMAKE_CURRENT_BINARY_DIR}/host)
file(MAKE_DIRECTORY ${host_dir})
file(GLOB_RECURSE minidriver_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
set(host_flags -std=c++20 -O1 -Wall -Wextra -Werror -Wno-missing-field-initializers)

set(gen_sources ${minidriver_source_files} ${minidriver_serialise_files} serialise/minidriver_gen.cpp)
list(TRANSFORM gen_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
list(TRANSFORM minidriver_include_dirs PREPEND -I OUTPUT_VARIABLE gen_includes)
add_custom_command(
  OUTPUT ${host_dir}/minidriver_gen
  COMMAND ${QVX_HOST_CXX} ${host_flags} ${gen_includes} ${gen_sources} -o ${host_dir}/minidriver_gen
  DEPENDS ${gen_sources} ${minidriver_headers}
  COMMENT "Building the description module generator for the build host"
  VERBATIM)

set(check_sources petools/pe_resources.cpp petools/res_file.cpp petools/check_module_resources.cpp)
list(TRANSFORM check_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_custom_command(
  OUTPUT ${host_dir}/check_module_resources
  COMMAND ${QVX_HOST_CXX} ${host_flags} ${check_sources} -o ${host_dir}/check_module_resources
  DEPENDS ${check_sources} ${CMAKE_CURRENT_SOURCE_DIR}/petools/resource_set.h
  COMMENT "Building the module resource checker for the build host"
  VERBATIM)
add_custom_target(minidriver_host_tools ALL DEPENDS ${host_dir}/minidriver_gen ${host_dir}/check_module_resources)

# Each module under wine, loaded as a data module and as a module, against its .res as our
# layer's reader reads it.
qvx_add_wine_host(
  minidriver_module_host
  SOURCES
  tests/wine/module_host.cpp
  reader/gpc_reader.cpp
  reader/font_reader.cpp
  reader/glyph_reader.cpp
  reader/module_reader.cpp
  ${PROJECT_SOURCE_DIR}/platform/winapi/src/res_file.cpp
  INCLUDE_DIRS
  reader
  format
  source
  ${PROJECT_SOURCE_DIR}/platform/winapi/src)

set(minidriver_gen_exe ${host_dir}/minidriver_gen)
set(minidriver_gen_depends ${host_dir}/minidriver_gen)

# minidriver_windows_module(MODULE lower-case-name generated-dir)
function(minidriver_windows_module module lower out)
  # The layout the printer driver expects: preferred base 0x20000000, no entry point, and
  # nothing but code, exports and resources (no import table, no runtime).
  target_compile_options(${module} PRIVATE -O2 -fno-exceptions -fno-asynchronous-unwind-tables -fno-ident)
  target_link_options(
    ${module}
    PRIVATE
    -nostdlib
    -nostartfiles
    -Wl,-e,0
    -Wl,--image-base,0x20000000
    -Wl,--disable-dynamicbase
    -Wl,--enable-reloc-section
    -Wl,--subsystem,windows
    -Wl,--no-insert-timestamp
    -Wl,-T,${CMAKE_CURRENT_SOURCE_DIR}/module/module.ld)
  set_property(TARGET ${module} APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/module/module.ld)

  # The script compiled to the .res image that the Linux module embeds, to compare the DLL's
  # resource section with.
  add_custom_command(
    OUTPUT ${out}/${module}.res
    COMMAND ${QVX_WINDRES} --input-format=rc --output-format=res -i ${out}/${module}.rc -o ${out}/${module}.res
    DEPENDS ${out}/${module}.rc
    VERBATIM)
  add_custom_target(${module}_res ALL DEPENDS ${out}/${module}.res)

  add_test(NAME minidrivers.${module}.pe_image
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DDLL=$<TARGET_FILE:${module}> -DEXPORT_NAME=${lower}.dll
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/petools/check_module_pe.cmake)
  add_test(NAME minidrivers.${module}.pe_resources COMMAND ${host_dir}/check_module_resources
                                                           $<TARGET_FILE:${module}> ${out}/${module}.res)
  qvx_wine_path(dll ${CMAKE_CURRENT_BINARY_DIR}/${module}.DLL)
  qvx_wine_path(res ${out}/${module}.res)
  qvx_add_wine_test(NAME wine.minidrivers.${module} COMMAND minidriver_module_host ${dll} ${res})
endfunction()
