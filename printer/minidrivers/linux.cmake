# Linux build: the data, the generator, the reader, and the tests that read the modules back.

add_library(minidriver_source STATIC ${minidriver_source_files})
target_include_directories(minidriver_source PUBLIC source format)

add_library(minidriver_serialise STATIC ${minidriver_serialise_files})
target_include_directories(minidriver_serialise PUBLIC serialise)
target_link_libraries(minidriver_serialise PUBLIC minidriver_source)

add_executable(minidriver_gen serialise/minidriver_gen.cpp)
target_link_libraries(minidriver_gen PRIVATE minidriver_serialise)

add_library(minidriver_reader STATIC reader/gpc_reader.cpp reader/font_reader.cpp reader/glyph_reader.cpp
                                     reader/module_reader.cpp)
target_include_directories(minidriver_reader PUBLIC reader format source)

set(minidriver_generated "")
foreach(module IN LISTS QVX_MINIDRIVERS)
  set(out ${minidriver_gen_dir}/${module})
  file(MAKE_DIRECTORY ${out})
  add_custom_command(
    OUTPUT ${out}/${module}.rc
    COMMAND minidriver_gen ${module} ${out}
    DEPENDS minidriver_gen
    COMMENT "Generating the resources of ${module}"
    VERBATIM)
  list(APPEND minidriver_generated ${out}/${module}.rc)
endforeach()
add_custom_target(minidriver_resources ALL DEPENDS ${minidriver_generated})

qvx_add_gtest(
  minidrivers_test
  SOURCES
  tests/module_fixture.cpp
  tests/jxa4100e_test.cpp
  tests/jxa570s_test.cpp
  tests/jxa2400_test.cpp
  tests/format_layout_test.cpp
  tests/reader_test.cpp
  LIBS
  minidriver_reader
  minidriver_serialise)
target_compile_definitions(minidrivers_test PRIVATE MINIDRIVER_GEN_DIR="${minidriver_gen_dir}")
add_dependencies(minidrivers_test minidriver_resources)

# The fuzzer starts from the generated resources of the smallest module, copied to a corpus
# folder of the build tree that the fuzzer may add to.
set(corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz_corpus)
add_custom_command(
  OUTPUT ${corpus}/gpc.bin
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${minidriver_gen_dir}/JXA2400 ${corpus}
  COMMAND ${CMAKE_COMMAND} -E remove ${corpus}/JXA2400.rc
  DEPENDS ${minidriver_gen_dir}/JXA2400/JXA2400.rc
  VERBATIM)
add_custom_target(minidriver_fuzz_corpus DEPENDS ${corpus}/gpc.bin)
qvx_add_fuzzer(minidriver_reader_fuzz SOURCES fuzz/module_reader_fuzz.cpp LIBS minidriver_reader SEEDS ${corpus})
if(TARGET minidriver_reader_fuzz)
  add_dependencies(minidriver_reader_fuzz minidriver_fuzz_corpus)
endif()
