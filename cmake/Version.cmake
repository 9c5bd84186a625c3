# Each program's version is written once, in its CMakeLists.txt, and configured from there into
# what shows it: a header for its version resource and its code, and its manifest.
#   qdr_version_files(PREFIX HBT VERSION 1.0.0.1 DIR <folder>
#                     [MANIFEST <template> <name> [<template> <name>...]])
# writes DIR/<lowercase PREFIX>_version.h with
#   PREFIX_VERSION_NUMBERS   1, 0, 0, 1     (FILEVERSION and PRODUCTVERSION)
#   PREFIX_VERSION_TEXT_RC   "1.0.0.1"      (the version resource's strings)
#   PREFIX_VERSION_TEXT      L"1.0.0.1"     (the code)
# and, with MANIFEST, each DIR/<name> from its template, @QDR_VERSION@ replaced by the version.
# A resource script finds both through DIR as its include folder (windres also looks there for
# the files the script names).
function(qdr_version_files)
  cmake_parse_arguments(V "" "PREFIX;VERSION;DIR" "MANIFEST" ${ARGN})
  if(NOT V_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "qdr_version_files: ${V_PREFIX} version '${V_VERSION}' is not four numbers")
  endif()
  string(REPLACE "." ", " numbers "${V_VERSION}")
  string(TOLOWER "${V_PREFIX}" lower)
  file(CONFIGURE OUTPUT ${V_DIR}/${lower}_version.h @ONLY CONTENT
"// The version of ${V_PREFIX}: written by CMake from the number in its CMakeLists.txt.
#pragma once

#define @V_PREFIX@_VERSION_NUMBERS @numbers@
#define @V_PREFIX@_VERSION_TEXT_RC \"@V_VERSION@\"
#define @V_PREFIX@_VERSION_TEXT L\"@V_VERSION@\"
")
  set(QDR_VERSION ${V_VERSION})
  while(V_MANIFEST)
    list(POP_FRONT V_MANIFEST template name)
    configure_file(${template} ${V_DIR}/${name} @ONLY)
  endwhile()
endfunction()
