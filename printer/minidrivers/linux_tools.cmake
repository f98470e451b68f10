# Linux build: the data and the generator as ordinary targets.
add_library(minidriver_source STATIC ${minidriver_source_files})
target_include_directories(minidriver_source PUBLIC source format)

add_library(minidriver_serialise STATIC ${minidriver_serialise_files})
target_include_directories(minidriver_serialise PUBLIC serialise)
target_link_libraries(minidriver_serialise PUBLIC minidriver_source)

add_executable(minidriver_gen serialise/minidriver_gen.cpp)
target_link_libraries(minidriver_gen PRIVATE minidriver_serialise)

set(minidriver_gen_exe $<TARGET_FILE:minidriver_gen>)
set(minidriver_gen_depends minidriver_gen)
