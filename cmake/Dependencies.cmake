# tinyxml2 and GoogleTest: Debian's packages natively; compiled from their Debian sources for Windows.
# CLI11 (header-only): Debian's package in every build.
set(QDR_DEPS_DIR ${PROJECT_SOURCE_DIR}/.deps)

if(WIN32)
  set(_tx ${QDR_DEPS_DIR}/tinyxml2)
  if(NOT EXISTS ${_tx}/tinyxml2.cpp)
    message(FATAL_ERROR "tinyxml2 source missing in ${_tx}: run scripts/bootstrap.sh")
  endif()
  add_library(tinyxml2 STATIC ${_tx}/tinyxml2.cpp)
  target_include_directories(tinyxml2 SYSTEM PUBLIC ${_tx})
  add_library(tinyxml2::tinyxml2 ALIAS tinyxml2)
else()
  find_package(tinyxml2 REQUIRED)
endif()

# The cross compilers must not see the rest of /usr/include, so the Windows builds reach CLI11's
# headers through a folder of the build tree that holds only a link to them.
find_path(QDR_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QDR_CLI11_INCLUDE)
  message(FATAL_ERROR "CLI11 headers missing: run scripts/bootstrap.sh")
endif()
add_library(cli11 INTERFACE)
if(WIN32)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11)
  file(CREATE_LINK ${QDR_CLI11_INCLUDE}/CLI ${CMAKE_BINARY_DIR}/cli11/CLI SYMBOLIC)
  target_include_directories(cli11 SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/cli11)
endif()
add_library(CLI11::CLI11 ALIAS cli11)

if(BUILD_TESTING)
  if(WIN32)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    # Defines GTest::gtest, GTest::gtest_main and GTest::gmock, as the native package does.
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  else()
    find_package(GTest REQUIRED)
  endif()
endif()

if(QDR_BENCH)
  find_package(benchmark REQUIRED)
endif()
