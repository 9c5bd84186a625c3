# cmake -DNM= -DDLLTOOL= -DIMPORT_LIB= -DDLL= -DOUT= -DKILL_AT=ON|OFF -P MakeDelayLib.cmake
# A delay-load import library for DLL with every function of the toolchain's import library.
# Data exports cannot be delay-loaded; an import library has no code thunk for them, so taking
# only its code symbols ("T") leaves them out.
execute_process(COMMAND ${NM} -g --defined-only ${IMPORT_LIB}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} ${IMPORT_LIB} failed")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\n]+" lines "${symbols}")
set(exports)
foreach(line ${lines})
  string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" name "${line}")
  if(KILL_AT)
    string(REGEX REPLACE "^_" "" name "${name}")  # i686 C names carry a leading underscore
  endif()
  list(APPEND exports "  ${name}")
endforeach()
list(REMOVE_DUPLICATES exports)
list(LENGTH exports count)
if(count EQUAL 0)
  message(FATAL_ERROR "no functions found in ${IMPORT_LIB}")
endif()
list(JOIN exports "\n" body)
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${OUT}.def "LIBRARY \"${DLL}\"\nEXPORTS\n${body}\n")
set(kill)
if(KILL_AT)
  set(kill --kill-at)
endif()
file(REMOVE ${OUT})
# Run in the output folder: dlltool names the library's symbols after the output path.
get_filename_component(name ${OUT} NAME)
execute_process(COMMAND ${DLLTOOL} ${kill} --input-def ${name}.def --dllname ${DLL} --output-delaylib ${name}
  WORKING_DIRECTORY ${dir} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${DLLTOOL} failed for ${DLL}")
endif()
