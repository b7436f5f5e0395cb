# Run after a test program is linked (cmake -P, from kel_add_gtest): asks the program for its tests
# and writes the CTest file that registers one test per suite, named <program>/<suite>, which runs
# the suite's tests in one process. A test program starts in about half a second under the
# sanitizers, longer than most tests take: one process per test would spend most of the run
# starting programs.
#
# Reads: PROGRAM (the executable), CONFIG (a file setting NAME, WORKING_DIRECTORY, ENVIRONMENT,
# LABELS, EXCLUDE, the suites that are not tests of their own, and SPLIT, the suites long enough to
# run one test per process so that they share out over the cores and each has the whole timeout)
# and OUTPUT (the file to write).
cmake_minimum_required(VERSION 3.25)
include(${CONFIG})

foreach(variable ${ENVIRONMENT})
    string(FIND "${variable}" "=" at)
    string(SUBSTRING "${variable}" 0 ${at} key)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${variable}" ${at} -1 value)
    set(ENV{${key}} "${value}")
endforeach()

execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                WORKING_DIRECTORY ${WORKING_DIRECTORY}
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE result
                TIMEOUT 120)
if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${PROGRAM} could not list its tests (${result}):\n${listing}${errors}")
endif()

# A suite's line starts in the first column and ends its name with a dot, possibly followed by a
# comment (typed tests); the tests' lines are indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(split_tests)
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
        set(suite ${CMAKE_MATCH_1})
        if(NOT suite IN_LIST EXCLUDE AND NOT suite IN_LIST SPLIT)
            list(APPEND suites ${suite})
        endif()
    elseif(line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)" AND suite IN_LIST SPLIT)
        list(APPEND split_tests "${suite}.${CMAKE_MATCH_1}")
    endif()
endforeach()
if(NOT suites AND NOT split_tests)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${PROGRAM} lists no tests")
endif()

set(text "")
set(names)
foreach(suite IN LISTS suites)
    set(test "${NAME}/${suite}")
    list(APPEND names "${test}")
    string(APPEND text
        "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
endforeach()
foreach(one IN LISTS split_tests)
    set(test "${NAME}/${one}")
    list(APPEND names "${test}")
    string(APPEND text
        "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${one}]==])\n")
endforeach()
string(APPEND text
    "set(${NAME}_TESTS [==[${names}]==])\n"
    "set_tests_properties(\${${NAME}_TESTS} PROPERTIES\n"
    "    WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]\n"
    "    ENVIRONMENT [==[${ENVIRONMENT}]==]\n"
    "    LABELS [==[${LABELS}]==])\n")
file(WRITE ${OUTPUT} "${text}")
