# Modules (DLLs) and their resources, the same way in both builds.
#
# qvx_add_module(NAME [DEF file.def] [NO_CODE] [TEST_ONLY] SOURCES ... LIBS ...)
#   Windows: NAME.DLL with the exports of the .def file; a CTest test checks its export table
#   with objdump -p. Linux: NAME.DLL, an ELF shared object in build/modules/ that LoadLibraryW
#   finds, exporting the same names through GetProcAddress (decorated names included) and
#   nothing else. NO_CODE: a resource-only module without an entry point.
#
# qvx_add_program(NAME [TEST_ONLY] SOURCES ... LIBS ...)
#   A program that starts at WinMain: NAME.EXE (a GUI program) in the Windows build, checked to
#   need no mingw runtime DLL; on Linux build/programs/NAME.EXE with main() from winapi_main.
#
# In the Windows build every module and program is a deliverable that must run on Windows NT 4.0:
# a test (windows.nt4_imports.NAME) checks that each call it imports is on the reviewed list
# printer/nt4_imports.txt (imports from the package's own modules aside). TEST_ONLY marks a
# module or program that only tests use, which is not delivered and not checked.
#
# qvx_add_resources(target file.rc [INCLUDE_DIRS ...])
#   Compiles the .rc with the mingw-w64 windres in both builds: linked into the Windows module,
#   embedded as a .res image in the Linux module for FindResourceW/LoadStringW of platform/winapi.
#   A .rc sees its own folder and INCLUDE_DIRS, and the Windows resource headers of mingw-w64
#   (windres's preprocessor); one .rc per module (it may #include others).

include(QvxDefFile)

set(QVX_MODULE_DIR ${CMAKE_BINARY_DIR}/modules)
find_program(QVX_WINDRES NAMES i686-w64-mingw32-windres REQUIRED)
set(QVX_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Writes a generated file, touching it only when its content changes (no needless rebuilds).
function(qvx_write_if_changed path content)
  file(WRITE ${path}.new "${content}")
  configure_file(${path}.new ${path} COPYONLY)
endfunction()

set(QVX_NT4_IMPORTS ${PROJECT_SOURCE_DIR}/printer/nt4_imports.txt)

# Once every module is known (the end of the top-level directory), one NT 4.0 import check per
# deliverable, told which DLLs are the package's own.
function(_qvx_add_nt4_import_checks)
  get_property(deliverables GLOBAL PROPERTY QVX_DELIVERABLES)
  get_property(modules GLOBAL PROPERTY QVX_MODULE_DLLS)
  list(JOIN modules "," own)
  foreach(target IN LISTS deliverables)
    add_test(NAME windows.nt4_imports.${target}
             COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${target}>
                     -DALLOWED=${QVX_NT4_IMPORTS} -DOWN=${own} -P ${QVX_CMAKE_DIR}/CheckNt4Imports.cmake)
  endforeach()
endfunction()

function(_qvx_deliverable name test_only)
  if(test_only)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY QVX_DELIVERABLES ${name})
  get_property(scheduled GLOBAL PROPERTY QVX_NT4_CHECKS_SCHEDULED)
  if(NOT scheduled)
    set_property(GLOBAL PROPERTY QVX_NT4_CHECKS_SCHEDULED ON)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _qvx_add_nt4_import_checks)
  endif()
endfunction()

function(qvx_add_module name)
  cmake_parse_arguments(M "NO_CODE;TEST_ONLY" "DEF" "SOURCES;LIBS" ${ARGN})
  if(M_DEF)
    get_filename_component(M_DEF ${M_DEF} ABSOLUTE)
  endif()
  add_library(${name} SHARED ${M_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} SUFFIX ".DLL")
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  if(QVX_WINDOWS_BUILD)
    set_property(GLOBAL APPEND PROPERTY QVX_MODULE_DLLS ${name}.DLL)
    _qvx_deliverable(${name} "${M_TEST_ONLY}")
    if(M_DEF)
      target_sources(${name} PRIVATE ${M_DEF})
      add_test(NAME windows.exports.${name}
               COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DMODULE=$<TARGET_FILE:${name}> -DDEF=${M_DEF}
                       -P ${QVX_CMAKE_DIR}/CheckExports.cmake)
      _qvx_import_library(${name} ${M_DEF})
    endif()
    add_test(NAME windows.runtime_free.${name}
             COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${name}> -DRUNTIME_FREE=ON
                     -P ${QVX_CMAKE_DIR}/CheckImports.cmake)
    if(M_NO_CODE)
      set_target_properties(${name} PROPERTIES LINKER_LANGUAGE C)
      target_link_options(${name} PRIVATE -nostdlib -Wl,-e,0)
    else()
      target_link_options(${name} PRIVATE -static-libgcc $<$<LINK_LANGUAGE:CXX>:-static-libstdc++>)
    endif()
    return()
  endif()

  # The version script below leaves visible only the export list's symbols and the descriptors.
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QVX_MODULE_DIR})
  set(ordinals)
  set(names)
  set(symbols)
  if(M_DEF)
    qvx_read_def(${M_DEF} ordinals names symbols)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${M_DEF})
  endif()
  # The export list that GetProcAddress reads: (ordinal, export name, symbol) triples.
  set(table "")
  set(global "DllMain;qvx_module_exports;qvx_module_resources;")
  list(LENGTH ordinals count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      list(GET ordinals ${i} ordinal)
      list(GET names ${i} export_name)
      list(GET symbols ${i} symbol)
      string(APPEND table "    \"${ordinal}\", \"${export_name}\", \"${symbol}\",\n")
      string(APPEND global "${symbol};")
    endforeach()
  endif()
  set(exports_cpp ${CMAKE_CURRENT_BINARY_DIR}/${name}_exports.cpp)
  if(M_DEF)
    qvx_write_if_changed(${exports_cpp}
         "// Generated from ${M_DEF}: the export list of ${name}.\nextern \"C\" __attribute__((visibility(\"default\"))) const char *const qvx_module_exports[] = {\n${table}    nullptr};\n")
  else()
    qvx_write_if_changed(${exports_cpp} "// ${name} has no export list.\n")
  endif()
  set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  qvx_write_if_changed(${version_script} "{\n  global: ${global}\n  local: *;\n};\n")
  target_sources(${name} PRIVATE ${exports_cpp})
  target_link_options(${name} PRIVATE -Wl,--version-script=${version_script})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${version_script})
endfunction()

# The import library that ld writes for a .def with decorated export names ("_F@4=F@4") names
# the import symbol after the export ("__F@4"), which no caller's declaration of F produces.
# dlltool writes one whose symbol is the caller's "_F@4" and whose import is by the export name.
function(_qvx_import_library name def)
  find_program(QVX_DLLTOOL NAMES ${TOOLCHAIN_PREFIX}-dlltool i686-w64-mingw32-dlltool REQUIRED)
  qvx_read_def(${def} ordinals names symbols)
  set(lines "")
  list(LENGTH ordinals count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET ordinals ${i} ordinal)
    list(GET names ${i} export_name)
    list(GET symbols ${i} symbol)
    if(export_name STREQUAL "")
      string(APPEND lines "    ${symbol} @${ordinal} NONAME\n")
    elseif(export_name MATCHES "^_([A-Za-z_][A-Za-z0-9_]*@[0-9]+)$")
      string(APPEND lines "    ${CMAKE_MATCH_1} @${ordinal} == ${export_name}\n")
    else()
      string(APPEND lines "    ${export_name} @${ordinal}\n")
    endif()
  endforeach()
  set(import_def ${CMAKE_CURRENT_BINARY_DIR}/${name}.import.def)
  qvx_write_if_changed(${import_def} "LIBRARY \"${name}.DLL\"\nEXPORTS\n${lines}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${QVX_DLLTOOL} --input-def ${import_def} --dllname ${name}.DLL --output-lib $<TARGET_LINKER_FILE:${name}>
    COMMENT "Import library for callers of ${name}"
    VERBATIM)
endfunction()

function(qvx_add_program name)
  cmake_parse_arguments(P "TEST_ONLY" "" "SOURCES;LIBS" ${ARGN})
  if(QVX_WINDOWS_BUILD)
    _qvx_deliverable(${name} "${P_TEST_ONLY}")
    add_executable(${name} WIN32 ${P_SOURCES})
    target_link_libraries(${name} PRIVATE ${P_LIBS})
    target_link_options(${name} PRIVATE -static-libgcc $<$<LINK_LANGUAGE:CXX>:-static-libstdc++>)
    add_test(NAME windows.runtime_free.${name}
             COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${name}> -DRUNTIME_FREE=ON
                     -P ${QVX_CMAKE_DIR}/CheckImports.cmake)
  else()
    add_executable(${name} ${P_SOURCES})
    target_link_libraries(${name} PRIVATE ${P_LIBS} winapi_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/programs)
  endif()
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} SUFFIX ".EXE")
endfunction()

function(qvx_add_resources target rc)
  cmake_parse_arguments(R "" "" "INCLUDE_DIRS" ${ARGN})
  get_filename_component(rc ${rc} ABSOLUTE)
  get_filename_component(rc_dir ${rc} DIRECTORY)
  get_target_property(done ${target} QVX_HAS_RESOURCES)
  if(done)
    message(FATAL_ERROR "${target}: one .rc per module (#include the others from it)")
  endif()
  set_target_properties(${target} PROPERTIES QVX_HAS_RESOURCES ON)
  set(includes -I${rc_dir})
  foreach(dir IN LISTS R_INCLUDE_DIRS)
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND includes -I${dir})
  endforeach()
  if(QVX_WINDOWS_BUILD)
    set(format coff)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.res.obj)
  else()
    set(format res)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.res)
  endif()
  set(dep ${out}.d)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${QVX_WINDRES} --input-format=rc --output-format=${format} ${includes}
            --preprocessor-arg=-MD --preprocessor-arg=-MT${out} --preprocessor-arg=-MF${dep} -i ${rc} -o ${out}
    DEPENDS ${rc}
    DEPFILE ${dep}
    COMMENT "Compiling resources ${target}: ${rc}"
    VERBATIM)
  if(QVX_WINDOWS_BUILD)
    set_source_files_properties(${out} PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
    target_sources(${target} PRIVATE ${out})
    return()
  endif()
  # The .res image goes into the module as read-only data, found by the symbol that
  # FindResourceW looks for.
  set(embed_cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  qvx_write_if_changed(${embed_cpp} "// Generated: the compiled resources of ${target} (${rc}).
__asm__(\".section qvx_resources,\\\"a\\\"\\n\"
        \".balign 4\\n\"
        \".globl qvx_res_image_begin\\n.hidden qvx_res_image_begin\\n\"
        \"qvx_res_image_begin:\\n\"
        \".incbin \\\"${out}\\\"\\n\"
        \".globl qvx_res_image_end\\n.hidden qvx_res_image_end\\n\"
        \"qvx_res_image_end:\\n\"
        \".previous\\n\");
extern \"C\" const unsigned char qvx_res_image_begin[];
extern \"C\" const unsigned char qvx_res_image_end[];
extern \"C\" __attribute__((visibility(\"default\"))) const unsigned char *const qvx_module_resources[2] = {
    qvx_res_image_begin, qvx_res_image_end};
")
  set_source_files_properties(${embed_cpp} PROPERTIES OBJECT_DEPENDS ${out})
  target_sources(${target} PRIVATE ${embed_cpp})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    # GetModuleHandleW(NULL) finds a program's resources through its dynamic symbol table.
    target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=qvx_module_resources)
  endif()
endfunction()
