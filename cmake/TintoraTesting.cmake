include(GoogleTest)

# tintora_add_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value>])
# One test executable per library. ctest runs every test case in its own process; the shared
# main (testsupport/testmain.cpp) points HOME and the XDG folders at a temporary folder, gives
# each case a clean one, and sets QT_QPA_PLATFORM and TINTORA_BUNDLE_DIR when they are unset, so
# the binary also passes run whole (scripts/run-shuffled.cmake).
# The discovered tests take one environment variable: GoogleTest's discovery in CMake 3.25 passes
# only the first item of a list-valued property.
# Sanitized code runs several times slower.
if(TINTORA_SANITIZE)
    set(TINTORA_TEST_TIMEOUT 900)
else()
    set(TINTORA_TEST_TIMEOUT 300)
endif()

function(tintora_add_test name)
    cmake_parse_arguments(ARG "" "ENV" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tintora_testmain ${ARG_LIBS} GTest::gtest GTest::gmock)
    if(NOT ARG_ENV)
        set(ARG_ENV "TINTORA_BUNDLE_DIR=${TINTORA_BUNDLE_DIR}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${ARG_ENV}"
                   TIMEOUT ${TINTORA_TEST_TIMEOUT})
endfunction()

# tintora_add_benchmark(<name> SOURCES <files...> LIBS <targets...>): built, never run by ctest;
# left out of the sanitizer build's default target.
function(tintora_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
    # Timings under the sanitizers mean nothing, and the plain build already compiles every benchmark.
    if(TINTORA_SANITIZE)
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
endfunction()
