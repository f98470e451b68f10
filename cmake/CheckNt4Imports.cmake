# Checks that every call a Windows program or module imports is on the reviewed list of calls that
# Windows NT 4.0 provides (ALLOWED: one DLL!function a line, DLL names in capitals). Imports from
# the DLLs named in OWN (the package's own modules, comma-separated) are left to their import
# libraries. Fails with the name of each import that is not on the list.
# Run as: cmake -DOBJDUMP=... -DPROGRAM=x.dll -DALLOWED=list.txt -DOWN=A.DLL,B.DLL -P CheckNt4Imports.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/QvxImportTable.cmake)
get_filename_component(program_name ${PROGRAM} NAME)
file(STRINGS ${ALLOWED} allowed REGEX "^[^#]")
string(TOUPPER "${OWN}" own)
string(REPLACE "," ";" own "${own}")

qvx_read_imports(${PROGRAM} imports)
set(missing "")
foreach(import IN LISTS imports)
  string(REGEX MATCH "^[^!]+" dll "${import}")
  string(TOUPPER "${dll}" dll)
  string(REGEX REPLACE "^[^!]+!" "${dll}!" import "${import}")
  if(NOT dll IN_LIST own AND NOT import IN_LIST allowed)
    list(APPEND missing "${import}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "${program_name} imports calls that are not on the list of NT 4.0 calls (${ALLOWED}):\n  ${text}")
endif()
list(LENGTH imports count)
message(STATUS "${program_name}: all ${count} imports are NT 4.0 calls on the list or the package's own")
