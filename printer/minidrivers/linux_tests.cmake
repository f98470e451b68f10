# Linux build: the reader, and the tests that read the modules back through the Windows layer.

add_library(minidriver_reader STATIC reader/gpc_reader.cpp reader/font_reader.cpp reader/glyph_reader.cpp
                                     reader/module_reader.cpp)
target_include_directories(minidriver_reader PUBLIC reader format source)

qvx_add_gtest(
  minidrivers_test
  SOURCES
  tests/module_fixture.cpp
  tests/jxa4100e_test.cpp
  tests/jxa570s_test.cpp
  tests/jxa2400_test.cpp
  tests/format_layout_test.cpp
  tests/reader_test.cpp
  tests/module_entry_test.cpp
  LIBS
  minidriver_reader
  winapi)
add_dependencies(minidrivers_test ${QVX_MINIDRIVERS})

# The fuzzer starts from the generated resources of the smallest module.
qvx_add_fuzzer(minidriver_reader_fuzz SOURCES fuzz/module_reader_fuzz.cpp LIBS minidriver_reader SEEDS
               ${minidriver_gen_dir}/JXA2400)
add_dependencies(minidriver_reader_fuzz minidriver_generated)
