# Warnings, sanitizers and the small helpers every folder uses.

if(MSVC)
  message(FATAL_ERROR "This tree builds with gcc/clang or mingw-w64 only")
endif()

add_compile_options(-Wall -Wextra -Werror)
if(NOT QVX_WINDOWS_BUILD)
  add_compile_options(-Wno-missing-field-initializers)
endif()

if(QVX_FUZZ)
  # Coverage for the fuzzers in every library they link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(QVX_SANITIZE AND NOT QVX_WINDOWS_BUILD)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# qvx_add_gtest(name SOURCES ... LIBS ...): a GoogleTest binary registered with CTest.
function(qvx_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Test names carry the binary's name, so that suites of different folders never clash.
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT
                       "QT_QPA_PLATFORM=offscreen" ENVIRONMENT_MODIFICATION
                       "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp" ${T_PROPERTIES})
  # (One value per property: gtest_discover_tests splits a ';' list into separate arguments.)
endfunction()

if(NOT TARGET qvx_fuzzers)
  add_custom_target(qvx_fuzzers)
endif()

# qvx_add_fuzzer(name SOURCES ... LIBS ... SEEDS dir): a libFuzzer target.
# With QVX_FUZZ (clang) it is a real fuzzer and CTest runs it for a bounded number of inputs;
# in the ordinary build the same entry point is linked with a small driver that replays the
# seed files and a fixed set of pseudo-random inputs, so the target is exercised in every run.
function(qvx_add_fuzzer name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(QVX_WINDOWS_BUILD)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(QVX_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(args -runs=20000 -max_len=4096)
    if(F_SEEDS)
      # libFuzzer saves new inputs into its first corpus folder: give it one in the build tree so
      # the seed folders in the sources stay as committed.
      set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
      file(MAKE_DIRECTORY ${corpus})
      list(APPEND args ${corpus} ${F_SEEDS})
    endif()
    add_test(NAME fuzz.${name} COMMAND ${name} ${args})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
    add_dependencies(qvx_fuzzers ${name})
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    add_test(NAME fuzz_replay.${name} COMMAND ${name} ${F_SEEDS})
  endif()

endfunction()

# qvx_add_benchmark(name SOURCES ... LIBS ...): built, never run as a test; run it by hand.
function(qvx_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(QVX_WINDOWS_BUILD OR NOT QVX_BENCH)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
endfunction()
