# Windows test programs run under wine in private prefixes of this build tree, one per user
# language (the language and ANSI code page follow LANG; see scripts/wine-run). The i686 tree
# runs its programs through Wine's 32-bit loader, itself started by qemu-user on kernels without
# a 32-bit mode (scripts/bootstrap.sh registers it).
set(QDR_WINE_ROOT ${CMAKE_BINARY_DIR}/wine)

if(WIN32)
  set(QDR_CAN_RUN_WINDOWS ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QDR_WINE_ARCH x86_64)
  else()
    set(QDR_WINE_ARCH i686)
  endif()
  # Every program this tree's tests start goes through this wrapper, which refuses a program of
  # the other architecture: a test of the shipped i686 build can never quietly run x86_64 code.
  set(QDR_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
  file(CONFIGURE OUTPUT ${QDR_WINE_RUN} @ONLY CONTENT
"#!/bin/sh
exec '${PROJECT_SOURCE_DIR}/scripts/wine-run' --arch ${QDR_WINE_ARCH} \"$@\"
")
  file(CHMOD ${QDR_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QDR_WINE_RUN} --root ${QDR_WINE_ROOT} --lang zh_CN --)

  # The virtual printer is a native program: the Windows trees' tests use the native tree's.
  if(BUILD_TESTING)
    set(QDR_VPRINTER "" CACHE FILEPATH "The native virtual printer, for the tests against it")
    if(NOT EXISTS "${QDR_VPRINTER}" OR IS_DIRECTORY "${QDR_VPRINTER}")
      message(FATAL_ERROR "QDR_VPRINTER ('${QDR_VPRINTER}') is not the virtual printer. Build the native "
                          "preset first (cmake --preset native && cmake --build --preset native), or set "
                          "QDR_VPRINTER to a vprinter binary.")
    endif()
  endif()
else()
  set(QDR_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run)
  set(QDR_CAN_RUN_WINDOWS OFF)
endif()

# Every test of a Windows tree is told its time-out (QDR_TEST_TIMEOUT_S), so that a program
# still running shortly before it prints what its Wine processes are doing (scripts/wine-run,
# scripts/wine-hang-report). A test without a TIMEOUT of its own has the presets' 300 s.
set(QDR_TEST_TIMEOUT_DEFAULT_S 300)
function(qdr_tell_tests_their_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set(timeout ${QDR_TEST_TIMEOUT_DEFAULT_S})
    endif()
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT QDR_TEST_TIMEOUT_S=${timeout})
  endforeach()
endfunction()
# Once per folder that adds tests, when the folder's CMakeLists.txt has been read to its end
# (tests added by add_test directly included).
function(qdr_tell_timeouts_at_end)
  get_property(deferred DIRECTORY PROPERTY QDR_TIMEOUTS_DEFERRED)
  if(WIN32 AND NOT deferred)
    set_property(DIRECTORY PROPERTY QDR_TIMEOUTS_DEFERRED ON)
    cmake_language(DEFER CALL qdr_tell_tests_their_timeouts)
  endif()
endfunction()

# qdr_add_test(NAME name COMMAND target [args...] [LANG zh_CN|zh_TW|en_US] [DPI n] [LABELS ...]
#              [ENVIRONMENT ...] [RESOURCE_LOCK ...] [TIMEOUT s])
# A test of a Windows target runs under wine in the prefix of LANG (default zh_CN); with DPI
# other than 96, in that language's prefix of that display DPI (scripts/wine-run --dpi).
function(qdr_add_test)
  cmake_parse_arguments(T "" "NAME;LANG;DPI;TIMEOUT" "COMMAND;LABELS;ENVIRONMENT;RESOURCE_LOCK" ${ARGN})
  if(NOT T_LANG)
    set(T_LANG zh_CN)
  endif()
  if(NOT T_DPI)
    set(T_DPI 96)
  endif()
  list(POP_FRONT T_COMMAND exe)
  if(WIN32)
    if(NOT QDR_CAN_RUN_WINDOWS)
      return()
    endif()
    qdr_tell_timeouts_at_end()
    add_test(NAME ${T_NAME}
      COMMAND ${QDR_WINE_RUN} --root ${QDR_WINE_ROOT} --lang ${T_LANG} --dpi ${T_DPI} -- $<TARGET_FILE:${exe}>
              ${T_COMMAND})
  else()
    add_test(NAME ${T_NAME} COMMAND ${exe} ${T_COMMAND})
  endif()
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(WIN32)
    list(APPEND T_ENVIRONMENT QDR_WINE_CAPTURE=1)
  endif()
  if(T_ENVIRONMENT)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  if(T_RESOURCE_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  if(T_TIMEOUT)
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()

# The harness itself: this tree's wrapper refuses a program that is not of its architecture.
if(WIN32)
  qdr_tell_timeouts_at_end()
  add_test(NAME harness.refuses_other_architecture
    COMMAND ${QDR_WINE_RUN} --root ${QDR_WINE_ROOT} -- ${CMAKE_COMMAND} --version)
  set_tests_properties(harness.refuses_other_architecture PROPERTIES
    PASS_REGULAR_EXPRESSION "is not a Windows program for ${QDR_WINE_ARCH}")
endif()
