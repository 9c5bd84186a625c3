# Release trees (the release-* presets set QDR_RELEASE): the shipped files as they are
# published. Two builds of one commit, from clones at different paths and at different times,
# give the same bytes:
#  - source and build paths are mapped away from __FILE__ and any debug data;
#  - the PE time stamp: the linker writes SOURCE_DATE_EPOCH when it is set (the release script
#    sets it from the last commit), and GCC uses it for __DATE__ and __TIME__;
#  - a DLL's image base: without one, the linker derives it from the output path. It is only
#    the preferred address: with ASLR the loader still moves the image (the relocations stay
#    in the file). 64-bit DLLs prefer an address above 4 GB for high-entropy ASLR, 32-bit ones
#    the conventional 0x10000000.
# The symbols and the debug data of the statically linked run-time libraries are stripped. Each
# program's link map (NAME.map at the top of the tree, not shipped) tells the SBOM what went into it.
option(QDR_RELEASE "Build the shipped files for a release: reproducible, stripped" OFF)
if(NOT QDR_RELEASE)
  return()
endif()

# The last matching map wins, so the build tree (which may lie inside the sources) comes last.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QDR_DLL_IMAGE_BASE 0x180000000)
  else()
    set(QDR_DLL_IMAGE_BASE 0x10000000)
  endif()
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,--image-base=${QDR_DLL_IMAGE_BASE}")
  add_link_options(-s LINKER:-Map=$<TARGET_PROPERTY:NAME>.map)
endif()
