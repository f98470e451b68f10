# Windows build check of one description module with objdump:
#   cmake -DOBJDUMP=... -DDLL=... -DEXPORT_NAME=jxa4100e.dll -P check_module_pe.cmake
# 32-bit PE DLL at 0x20000000, no entry point, no import table, the one export bInitProc
# (ordinal 1) under the module's lower-case name, and bInitProc returning 1 and popping 12 bytes.
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump -p ${DLL} failed")
endif()

set(faults "")
function(expect regex what)
  if(NOT headers MATCHES "${regex}")
    set(faults "${faults};${what}" PARENT_SCOPE)
  endif()
endfunction()

expect("file format pei-i386" "not a 32-bit x86 PE image")
expect("\tDLL\n" "not flagged as a DLL")
expect("Magic[ \t]+010b[ \t]+[(]PE32[)]" "not PE32")
expect("ImageBase[ \t]+20000000\n" "image base is not 0x20000000")
expect("AddressOfEntryPoint[ \t]+00000000\n" "has an entry point")
expect("Entry 1 00000000 00000000 Import Directory" "has an import table")
expect("\nName[ \t]+[0-9a-f]+ ${EXPORT_NAME}\n" "export table does not name ${EXPORT_NAME}")
expect("Ordinal Base[ \t]+1\n" "ordinal base is not 1")
expect("Export Address Table[ \t]+00000001\n" "more or fewer than one export")
expect("[[]Name Pointer/Ordinal[]] Table[ \t]+00000001\n" "more or fewer than one export name")
expect("[[]   0[]] bInitProc\n" "bInitProc is not exported")
expect("[[]   0[]] [+]base[[]   1[]] [0-9a-f]+ Export RVA" "bInitProc is not ordinal 1")
if(headers MATCHES "There is an import table")
  set(faults "${faults};import table present")
endif()

execute_process(COMMAND ${OBJDUMP} -d ${DLL} OUTPUT_VARIABLE code RESULT_VARIABLE rc)
if(NOT code MATCHES "<_?bInitProc@12>:\n[^\n]*mov[ \t]+[$]0x1,%eax\n[^\n]*ret[ \t]+[$]0xc\n")
  set(faults "${faults};bInitProc does not return 1 and pop 12 bytes")
endif()

if(faults)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "${DLL}:${text}\n${headers}")
endif()
message(STATUS "${DLL}: image, entry, imports and export as required")
