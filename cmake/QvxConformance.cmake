# Conformance tests of platform/winapi (platform/winapi/conformance/conformance.h).
#
# qvx_add_conformance(AREA source.cpp [LIBS ...])
#   One area's tests as a program of both builds: on Linux the test conformance.AREA runs it
#   against our layer (sanitizers on); in the Windows build the test wine.conformance.AREA runs
#   the same source, built with mingw-w64, under wine.

set(QVX_CONFORMANCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../platform/winapi/conformance)

function(qvx_add_conformance area source)
  cmake_parse_arguments(C "" "" "LIBS" ${ARGN})
  set(name conformance_${area})
  add_executable(${name} ${source} ${QVX_CONFORMANCE_DIR}/conformance_main.cpp)
  target_compile_definitions(${name} PRIVATE CONFORMANCE_AREA="${area}")
  target_include_directories(${name} PRIVATE ${QVX_CONFORMANCE_DIR})
  target_link_libraries(${name} PRIVATE winapi ${C_LIBS})
  if(QVX_WINDOWS_BUILD)
    # A plain console program: no mingw runtime DLL to find in the prefix.
    target_link_options(${name} PRIVATE -static)
    qvx_add_wine_test(NAME wine.conformance.${area} COMMAND ${name})
  else()
    target_link_libraries(${name} PRIVATE winapi_internals) # the layer's UTF-8 conversions
    target_compile_definitions(${name} PRIVATE CONFORMANCE_MODULE_DIR="${QVX_MODULE_DIR}")
    add_test(NAME conformance.${area} COMMAND ${name})
    set_tests_properties(conformance.${area} PROPERTIES LABELS conformance)
  endif()
endfunction()
