# The programs run elevated (the installer) or from whatever folder they were unpacked into, and
# Windows looks for a DLL that is not one of its known DLLs in the program's own folder first. So
# a program resolves at load time only kernel32, advapi32 and msvcrt (known DLLs, whose own
# imports are known DLLs too); every other system DLL it imports is delay-loaded, and its first
# call loads it after the program's entry point has limited DLL search to the system folder
# (winkit/dll_search.h).
#
# The delay-load import libraries are made with dlltool from the toolchain's own import
# libraries, into a folder that only these programs search first, so a plain `-luser32` anywhere
# in their link lines (the defaults included) takes the delay-load one.
#   qdr_delay_load_system_dlls(target)
if(NOT WIN32)
  return()
endif()

set(QDR_DELAY_LIB_DIR ${CMAKE_BINARY_DIR}/delayimp)
# Import library name and the DLL it stands for. Known DLLs are delay-loaded as well, because
# under Wine (which has no known DLLs) their load-time imports, such as user32's version.dll,
# would otherwise be looked for beside the program.
set(QDR_DELAYED_DLLS
  user32=USER32.dll gdi32=GDI32.dll comctl32=COMCTL32.dll comdlg32=comdlg32.dll shell32=SHELL32.dll
  setupapi=SETUPAPI.dll cfgmgr32=CFGMGR32.dll winspool=WINSPOOL.DRV gdiplus=gdiplus.dll version=VERSION.dll
  bcrypt=bcrypt.dll ole32=ole32.dll odbc32=ODBC32.dll)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_qdr_kill_at ON)  # i686 stdcall names carry @n; the DLLs export them plain
  # The i686 linker drops a delay-load stub's code when the program refers only to its import
  # address (a call through __imp_ for a dllimport declaration), leaving the slot empty, so
  # the call jumps to address 0. Without dllimport every call goes through the stub by name,
  # which keeps it; for load-time imports that is one more jump.
  add_compile_definitions(DECLSPEC_IMPORT=)
else()
  set(_qdr_kill_at OFF)
endif()

set(_qdr_delay_libs)
foreach(entry ${QDR_DELAYED_DLLS})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 lib)
  list(GET pair 1 dll)
  find_library(QDR_IMPORT_LIB_${lib} NAMES ${lib} NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH)
  if(NOT QDR_IMPORT_LIB_${lib})
    message(FATAL_ERROR "import library lib${lib}.a of the toolchain not found")
  endif()
  set(out ${QDR_DELAY_LIB_DIR}/lib${lib}.a)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DIMPORT_LIB=${QDR_IMPORT_LIB_${lib}}
            -DDLL=${dll} -DOUT=${out} -DKILL_AT=${_qdr_kill_at} -P ${CMAKE_CURRENT_LIST_DIR}/MakeDelayLib.cmake
    DEPENDS ${QDR_IMPORT_LIB_${lib}} ${CMAKE_CURRENT_LIST_DIR}/MakeDelayLib.cmake
    COMMENT "Delay-load import library for ${dll}"
    VERBATIM)
  list(APPEND _qdr_delay_libs ${out})
endforeach()
add_custom_target(qdr_delay_libs DEPENDS ${_qdr_delay_libs})

function(qdr_delay_load_system_dlls target)
  add_dependencies(${target} qdr_delay_libs)
  target_link_directories(${target} BEFORE PRIVATE ${QDR_DELAY_LIB_DIR})
endfunction()
