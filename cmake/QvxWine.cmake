# Windows programs of the Windows build run under wine: 32-bit, headless, silent but for the
# loader's errors (WINEDEBUG=-all,err+module: a missing DLL or import is named), in a prefix of
# the build's own beside the build tree (build/windows-wine/prefix), so that the Windows build tree
# holds only our own binaries and never wine's. Wine serves only as a runner of our binaries, a
# Win32 implementation to check the deliverables and our Windows layer against.
#
# qvx_add_wine_test(NAME name COMMAND target-or-program [args...] [ENVIRONMENT var=value...]
#                   [TIMEOUT seconds] [RESOURCE_LOCK name])
#   A CTest test that runs the program under wine. The prefix is made once by the test
#   wine.prefix (a fixture every wine test requires) and kept between runs. Programs run with
#   LC_ALL=en_US.UTF-8 (the user's language 0x0409) unless ENVIRONMENT names another locale.
#   Tests that change what all of them share (files of the system folder, say) take a
#   RESOURCE_LOCK.
#
# qvx_add_wine_host(name SOURCES ... [LIBS ...] [INCLUDE_DIRS ...])
#   A console program of the Windows build that loads a deliverable as its host does, linked
#   statically so that it needs nothing from the prefix; run it with qvx_add_wine_test.
#
# qvx_wine_path(out path)
#   The Windows name of a host path (Z:\...), for arguments the program opens.

# Every wine prefix of the build lives here (the tests' shared one and the setup runs' own).
set(QVX_WINE_DIR ${CMAKE_BINARY_DIR}-wine)
set(QVX_WINE_PREFIX ${QVX_WINE_DIR}/prefix)
find_program(QVX_WINE NAMES wine)
set(QVX_WINE_ENVIRONMENT WINEPREFIX=${QVX_WINE_PREFIX} WINEARCH=win32 WINEDEBUG=-all,err+module
                         "WINEDLLOVERRIDES=mscoree,mshtml=" DISPLAY= LC_ALL=en_US.UTF-8)

function(qvx_add_wine_host name)
  cmake_parse_arguments(H "" "" "SOURCES;LIBS;INCLUDE_DIRS" ${ARGN})
  add_executable(${name} ${H_SOURCES})
  target_link_libraries(${name} PRIVATE ${H_LIBS})
  target_include_directories(${name} PRIVATE ${H_INCLUDE_DIRS})
  target_link_options(${name} PRIVATE -static)
endfunction()

function(qvx_wine_path out path)
  get_filename_component(path ${path} ABSOLUTE)
  string(REPLACE "/" "\\" path "${path}")
  set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()

function(_qvx_wine_fixture)
  get_property(done GLOBAL PROPERTY QVX_WINE_FIXTURE)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY QVX_WINE_FIXTURE ON)
  if(NOT QVX_WINE)
    # Fails loudly: the Windows checks would otherwise pass without having run.
    add_test(NAME wine.prefix COMMAND ${CMAKE_COMMAND} -E echo "wine is not installed (scripts/deps.sh installs it)")
    set_tests_properties(wine.prefix PROPERTIES WILL_FAIL ON FIXTURES_SETUP wine_prefix)
    return()
  endif()
  add_test(NAME wine.prefix COMMAND bash ${QVX_CMAKE_DIR}/wine_prefix.sh ${QVX_WINE_PREFIX})
  set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300 ENVIRONMENT
                                              "${QVX_WINE_ENVIRONMENT}")
endfunction()

function(qvx_add_wine_test)
  cmake_parse_arguments(W "" "NAME;TIMEOUT;RESOURCE_LOCK" "COMMAND;ENVIRONMENT" ${ARGN})
  if(NOT W_NAME OR NOT W_COMMAND)
    message(FATAL_ERROR "qvx_add_wine_test: NAME and COMMAND are needed")
  endif()
  if(NOT W_TIMEOUT)
    set(W_TIMEOUT 120)
  endif()
  _qvx_wine_fixture()
  list(POP_FRONT W_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  set(wine ${QVX_WINE})
  if(NOT wine)
    set(wine wine)
  endif()
  add_test(NAME ${W_NAME} COMMAND ${wine} ${program} ${W_COMMAND})
  set_tests_properties(${W_NAME} PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT ${W_TIMEOUT} LABELS wine
                                            ENVIRONMENT "${QVX_WINE_ENVIRONMENT};${W_ENVIRONMENT}")
  if(W_RESOURCE_LOCK)
    set_tests_properties(${W_NAME} PROPERTIES RESOURCE_LOCK ${W_RESOURCE_LOCK})
  endif()
endfunction()
