# Runs every test binary ctest knows once, whole and in a shuffled order, with the environment ctest
# gives its tests. ctest runs each case in its own process, which hides cases that depend on what an
# earlier case in the same process left behind; this run catches them.
#
#   cmake -DBUILD_DIR=build [-DSEED=<n>] [-DEXTRA_ENV=VAR=value;...] [-DSKIP=name;...] -P scripts/run-shuffled.cmake
#
# SEED defaults to one taken from the clock (printed, so a failing order can be replayed). EXTRA_ENV
# is added to every binary's environment. SKIP names binaries not run (each is reported, and the
# closing line counts them). Prints a closing line; fails when any binary that ran fails.
cmake_minimum_required(VERSION 3.25)

if(NOT BUILD_DIR)
    set(BUILD_DIR build)
endif()
get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)
if(NOT SEED)
    string(TIMESTAMP now "%s" UTC)
    math(EXPR SEED "${now} % 99999 + 1")
endif()
if(NOT TIMEOUT)
    set(TIMEOUT 1200)
endif()

execute_process(COMMAND ctest --show-only=json-v1
                WORKING_DIRECTORY "${BUILD_DIR}"
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE listing_errors
                RESULT_VARIABLE listing_result)
if(NOT listing_result EQUAL 0)
    message(FATAL_ERROR "run-shuffled: ctest could not list the tests:\n${listing_errors}")
endif()

# One entry per binary: its path, environment and working folder, from its first test.
set(binaries)
string(JSON test_count LENGTH "${listing}" tests)
math(EXPR last "${test_count} - 1")
foreach(index RANGE ${last})
    string(JSON binary GET "${listing}" tests ${index} command 0)
    if(binary IN_LIST binaries)
        continue()
    endif()
    # Tests run inside their own X server already run their binary whole and shuffled.
    get_filename_component(program "${binary}" NAME)
    if(program STREQUAL "xvfb-run")
        continue()
    endif()
    list(APPEND binaries "${binary}")
    string(MAKE_C_IDENTIFIER "${binary}" key)
    set(env_${key})
    set(dir_${key} "${BUILD_DIR}")
    string(JSON property_count ERROR_VARIABLE no_properties LENGTH "${listing}" tests ${index} properties)
    if(no_properties)
        continue()
    endif()
    math(EXPR last_property "${property_count} - 1")
    foreach(property RANGE ${last_property})
        string(JSON property_name GET "${listing}" tests ${index} properties ${property} name)
        if(property_name STREQUAL "ENVIRONMENT")
            string(JSON value_count LENGTH "${listing}" tests ${index} properties ${property} value)
            math(EXPR last_value "${value_count} - 1")
            foreach(value_index RANGE ${last_value})
                string(JSON value GET "${listing}" tests ${index} properties ${property} value ${value_index})
                list(APPEND env_${key} "${value}")
            endforeach()
        elseif(property_name STREQUAL "WORKING_DIRECTORY")
            string(JSON dir_${key} GET "${listing}" tests ${index} properties ${property} value)
        endif()
    endforeach()
endforeach()

list(LENGTH binaries binary_count)
message(STATUS "run-shuffled: ${binary_count} test binaries, seed ${SEED}")
set(failed)
set(skipped)
foreach(binary IN LISTS binaries)
    string(MAKE_C_IDENTIFIER "${binary}" key)
    get_filename_component(name "${binary}" NAME)
    if(name IN_LIST SKIP)
        message(STATUS "run-shuffled: SKIPPED ${name}")
        list(APPEND skipped "${name}")
        continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env_${key}} ${EXTRA_ENV}
                            "${binary}" --gtest_shuffle --gtest_random_seed=${SEED} --gtest_brief=1
                    WORKING_DIRECTORY "${dir_${key}}"
                    OUTPUT_VARIABLE output
                    ERROR_VARIABLE output
                    RESULT_VARIABLE result
                    TIMEOUT ${TIMEOUT})
    if(result EQUAL 0)
        message(STATUS "run-shuffled: passed ${name}")
    else()
        message("${output}")
        message(STATUS "run-shuffled: FAILED ${name} (${result})")
        list(APPEND failed "${name}")
    endif()
endforeach()

list(LENGTH failed failed_count)
if(failed_count GREATER 0)
    list(JOIN failed ", " failed_names)
    message(FATAL_ERROR "run-shuffled: ${failed_count} of ${binary_count} test binaries failed run whole "
                        "and shuffled (seed ${SEED}): ${failed_names}")
endif()
list(LENGTH skipped skipped_count)
math(EXPR ran_count "${binary_count} - ${skipped_count}")
message(STATUS "run-shuffled: all ${ran_count} test binaries run passed whole and shuffled (seed ${SEED}), "
               "${skipped_count} skipped")
