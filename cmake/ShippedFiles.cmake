# The files a release ships, as each program's CMakeLists.txt registers them with its version,
# and the test that reads every one of them as Windows would (common/tests/shipped_files_test.cpp):
# version resource, manifest, PE header flags, relocations and imported DLLs.
#   qdr_shipped_file(TARGET target VERSION 1.0.0.9)
#   qdr_add_shipped_files_test(NAME test COMMAND target)   (once, after every program)
# A shipped file also sets its stack protector's guard itself, before libssp would load a
# cryptographic provider for it (common/winkit/stack_guard.cpp says why).
function(qdr_shipped_file)
  cmake_parse_arguments(S "" "TARGET;VERSION" "" ${ARGN})
  target_sources(${S_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/common/winkit/stack_guard.cpp)
  set_property(GLOBAL APPEND PROPERTY QDR_SHIPPED_FILES "Z:$<TARGET_FILE:${S_TARGET}>|${S_VERSION}")
  set_property(GLOBAL APPEND PROPERTY QDR_SHIPPED_TARGETS ${S_TARGET})
endfunction()

function(qdr_add_shipped_files_test)
  cmake_parse_arguments(T "" "NAME;COMMAND" "" ${ARGN})
  get_property(files GLOBAL PROPERTY QDR_SHIPPED_FILES)
  get_property(targets GLOBAL PROPERTY QDR_SHIPPED_TARGETS)
  add_dependencies(${T_COMMAND} ${targets})
  qdr_add_test(NAME ${T_NAME} COMMAND ${T_COMMAND} ${files})
endfunction()
