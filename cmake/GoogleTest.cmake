# GoogleTest from the sources that Debian's googletest package installs, built by the including
# project with its own compiler (MinGW-w64 for the Windows tests, clang for the native ones), and
# one way to make its test programs known to CTest.
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# Each test of `target` as a CTest test named PREFIX.Group.Name, listed when CTest runs rather
# than at build time (the Windows programs run under Wine), and named without the bytes of a
# parameter: a parameterised test is reported as Group/Instance.Name/Value.
function(tessaline_discover_tests target)
  cmake_parse_arguments(ARG "" "PREFIX" "PROPERTIES" ${ARGN})
  set(properties)
  if(ARG_PROPERTIES)  # an empty PROPERTIES would leave CTest a property list without pairs
    set(properties PROPERTIES ${ARG_PROPERTIES})
  endif()
  gtest_discover_tests(${target}
    TEST_PREFIX "${ARG_PREFIX}."
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    ${properties})
endfunction()
