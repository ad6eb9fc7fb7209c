# GoogleTest and GoogleMock built for the target from Debian's source package
# (googletest, /usr/src/googletest), for builds where no target build of the
# libraries is installed (the arm64 cross build). Defines the targets
# find_package(GTest) would: GTest::gtest, GTest::gtest_main, GTest::gmock.
set(KELOCAM_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
if(NOT EXISTS ${KELOCAM_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest source in ${KELOCAM_GTEST_SOURCE} (apt-get install googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# Static, as the libraries the host build links.
set(BUILD_SHARED_LIBS OFF)
add_subdirectory(${KELOCAM_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# Recent source trees name these themselves.
foreach(_t gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${_t})
    add_library(GTest::${_t} ALIAS ${_t})
  endif()
endforeach()
