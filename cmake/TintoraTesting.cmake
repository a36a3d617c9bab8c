include(GoogleTest)

# tintora_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One test executable per library. Every test case runs in its own process with HOME and the
# XDG folders pointed at a fresh temporary folder (see testsupport/testmain.cpp).
function(tintora_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tintora_testmain ${ARG_LIBS} GTest::gtest GTest::gmock)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TINTORA_BUNDLE_DIR=${TINTORA_BUNDLE_DIR}"
                   TIMEOUT 300)
endfunction()

# tintora_add_benchmark(<name> SOURCES <files...> LIBS <targets...>): built, never run by ctest.
function(tintora_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()
