# tinyxml2 and GoogleTest: Debian's packages natively; compiled from their Debian sources for Windows.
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
