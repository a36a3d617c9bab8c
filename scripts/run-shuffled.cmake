# Runs every test binary ctest knows once, whole and in a shuffled order, with the environment ctest
# gives its tests. ctest runs each case in its own process, which hides cases that depend on what an
# earlier case in the same process left behind; this run catches them.
#
#   cmake -DBUILD_DIR=build [-DJOBS=<n>] [-DSEED=<n>] [-DEXTRA_ENV=VAR=value;...] [-DSKIP=name;...]
#         [-DWRAPPED=ON] [-DSHARD_SIZE=<n>] -P scripts/run-shuffled.cmake
#
# SEED defaults to one taken from the clock (printed, so a failing order can be replayed). EXTRA_ENV
# is added to every binary's environment. SKIP names binaries not run (each is reported, and the
# closing line counts them). WRAPPED=ON also runs the tests registered inside an X server of their
# own, so this run alone covers every binary (the sanitizer build's). SHARD_SIZE=n runs each binary
# as shards of about n cases, each shard a process of its own, so one long binary does not hold up
# the end of the run. Prints a closing line; fails when any binary that ran fails.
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
    # Tests run inside their own X server already run their binary whole and shuffled: ctest runs
    # them as they are registered, and WRAPPED=ON adds them here as they stand.
    get_filename_component(program "${binary}" NAME)
    if(program STREQUAL "xvfb-run")
        if(NOT WRAPPED)
            continue()
        endif()
        string(JSON test_name GET "${listing}" tests ${index} name)
        set(binary "${test_name}")
        string(MAKE_C_IDENTIFIER "${binary}" key)
        set(command_${key})
        string(JSON argument_count LENGTH "${listing}" tests ${index} command)
        math(EXPR last_argument "${argument_count} - 1")
        foreach(argument_index RANGE ${last_argument})
            string(JSON argument GET "${listing}" tests ${index} command ${argument_index})
            list(APPEND command_${key} "${argument}")
        endforeach()
    else()
        string(MAKE_C_IDENTIFIER "${binary}" key)
        set(command_${key} "${binary}" --gtest_shuffle)
    endif()
    if(binary IN_LIST binaries)
        math(EXPR cases_${key} "${cases_${key}} + 1")
        continue()
    endif()
    list(APPEND binaries "${binary}")
    set(cases_${key} 1)
    set(wrapped_${key} OFF)
    if(program STREQUAL "xvfb-run")
        set(wrapped_${key} ON)
    endif()
    set(env_${key})
    set(serial_${key} OFF)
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
        elseif(property_name STREQUAL "RUN_SERIAL")
            string(JSON serial_${key} GET "${listing}" tests ${index} properties ${property} value)
        elseif(property_name STREQUAL "WORKING_DIRECTORY")
            string(JSON dir_${key} GET "${listing}" tests ${index} properties ${property} value)
        endif()
    endforeach()
endforeach()

list(LENGTH binaries binary_count)
message(STATUS "run-shuffled: ${binary_count} test binaries, seed ${SEED}")

# The whole-binary runs are independent, so ctest runs them side by side from a test file of their own.
if(NOT JOBS)
    cmake_host_system_information(RESULT JOBS QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(run_dir "${BUILD_DIR}/shuffled-run")
file(REMOVE_RECURSE "${run_dir}")
set(testfile "# Written by scripts/run-shuffled.cmake\n")
set(skipped)
set(names)
foreach(binary IN LISTS binaries)
    string(MAKE_C_IDENTIFIER "${binary}" key)
    get_filename_component(name "${binary}" NAME)
    if(name IN_LIST SKIP)
        message(STATUS "run-shuffled: SKIPPED ${name}")
        list(APPEND skipped "${name}")
        continue()
    endif()
    if(name IN_LIST names)
        set(name "${key}")
    endif()
    list(APPEND names "${name}")
    set(environment ${env_${key}} ${EXTRA_ENV})
    # Values keep their own semicolons escaped; the items are joined by plain ones.
    set(joined "")
    foreach(item IN LISTS environment)
        string(REPLACE ";" "\\;" item "${item}")
        string(REPLACE "\"" "\\\"" item "${item}")
        if(joined STREQUAL "")
            set(joined "${item}")
        else()
            string(APPEND joined ";${item}")
        endif()
    endforeach()
    set(arguments "")
    foreach(argument IN LISTS command_${key})
        string(APPEND arguments "[==[${argument}]==] ")
    endforeach()
    # GoogleTest's own sharding splits a binary into processes of about SHARD_SIZE cases each.
    set(shards 1)
    if(SHARD_SIZE AND NOT wrapped_${key})
        math(EXPR shards "(${cases_${key}} + ${SHARD_SIZE} - 1) / ${SHARD_SIZE}")
    endif()
    # ctest starts the costliest first, so the long runs do not end up last.
    math(EXPR cost "${cases_${key}} / ${shards}")
    if(wrapped_${key})
        set(cost 1000)
    endif()
    math(EXPR last_shard "${shards} - 1")
    foreach(shard RANGE ${last_shard})
        set(test_name "${name}")
        set(shard_environment "${joined}")
        if(shards GREATER 1)
            set(test_name "${name}/${shard}")
            set(sharding "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
            if(shard_environment STREQUAL "")
                set(shard_environment "${sharding}")
            else()
                string(APPEND shard_environment ";${sharding}")
            endif()
        endif()
        string(APPEND testfile
               "add_test([==[${test_name}]==] ${arguments}--gtest_random_seed=${SEED} --gtest_brief=1)\n"
               "set_tests_properties([==[${test_name}]==] PROPERTIES WORKING_DIRECTORY [==[${dir_${key}}]==] "
               "TIMEOUT ${TIMEOUT} COST ${cost} RUN_SERIAL ${serial_${key}} ENVIRONMENT \"${shard_environment}\")\n")
    endforeach()
endforeach()
file(WRITE "${run_dir}/CTestTestfile.cmake" "${testfile}")

execute_process(COMMAND ctest --output-on-failure --parallel ${JOBS}
                WORKING_DIRECTORY "${run_dir}"
                RESULT_VARIABLE result)

list(LENGTH skipped skipped_count)
math(EXPR ran_count "${binary_count} - ${skipped_count}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "run-shuffled: test binaries failed run whole and shuffled (seed ${SEED}); "
                        "the list above names them")
endif()
message(STATUS "run-shuffled: all ${ran_count} test binaries run passed whole and shuffled (seed ${SEED}), "
               "${skipped_count} skipped")
