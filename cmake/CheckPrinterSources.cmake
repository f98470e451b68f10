# Checks that the printer programs' sources keep the rules that let one source build against
# both Windows headers: no wchar_t, no L"..." or L'...' literals (use WSTR), no libc wcs*
# functions, no `long` (DWORD, LONG, ULONG are 32 bits). Tests (on Linux, and the Windows host
# programs that run under wine) are exempt.
# Run as: cmake -DROOT=<source>/printer -P CheckPrinterSources.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE sources ${ROOT}/*.cpp ${ROOT}/*.h ${ROOT}/*.c)
set(bad "")
foreach(source IN LISTS sources)
  if(source MATCHES "/tests/")
    continue()
  endif()
  file(READ ${source} text)
  # Character and string literals and comments may say anything.
  string(REGEX REPLACE "\\\\." "" text "${text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
  string(REGEX REPLACE "\"[^\"\n]*\"" "\"\"" text "${text}")
  string(REGEX REPLACE "'[^'\n]*'" "''" text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  foreach(rule "[^A-Za-z0-9_]wchar_t[^A-Za-z0-9_]" "[^A-Za-z0-9_]L[\"']" "[^A-Za-z0-9_]wcs[a-z]*[ \t]*\\("
               "[^A-Za-z0-9_]long[^A-Za-z0-9_]")
    if(" ${text} " MATCHES "${rule}")
      string(APPEND bad "  ${source}: ${CMAKE_MATCH_0}\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "printer sources break the two-build rules:\n${bad}")
endif()
list(LENGTH sources count)
message(STATUS "${count} printer sources keep the two-build rules")
