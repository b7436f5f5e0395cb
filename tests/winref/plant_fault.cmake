# Plants one fault in a made-up reference folder and exceptions file and runs a harness program's
# check on them. Besides the fault both hold what is sound: an exception, with its reason, of a case
# of another area (known by that area's reference). Prints what the program says; fails when the
# check passes or when it names anything but the one fault.
#   FAULT=unknown_case: an exception naming no case
#   FAULT=no_reason: an exception naming one of the program's cases and giving no reason
#   FAULT=stray_layer_output: a stored layer output (.layer.txt) of no case
#   cmake -DPROGRAM=<winref program> -DOUT=<folder> -DFAULT=... -P plant_fault.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/ref/here ${OUT}/ref/other ${OUT}/out)
file(WRITE ${OUT}/ref/other/OtherAreaCase.txt "a line\n")
set(exceptions "# made up\nOtherAreaCase it differs there on purpose\n")
execute_process(COMMAND ${PROGRAM} --list OUTPUT_VARIABLE cases RESULT_VARIABLE listed)
string(REGEX MATCH "^[^\n]+" first "${cases}")
if(NOT listed EQUAL 0 OR NOT first)
    message(FATAL_ERROR "${PROGRAM} --list named no case")
endif()
if(FAULT STREQUAL "unknown_case")
    string(APPEND exceptions "NoSuchCase it differs\n")
elseif(FAULT STREQUAL "no_reason")
    string(APPEND exceptions "${first}\n")
elseif(FAULT STREQUAL "stray_layer_output")
    file(WRITE ${OUT}/ref/here/NoSuchCase.layer.txt "a line\n")
else()
    message(FATAL_ERROR "no such fault to plant: ${FAULT}")
endif()
file(WRITE ${OUT}/exceptions.txt "${exceptions}")
# One case asked for: a check that let the fault pass runs no more than that one.
execute_process(COMMAND ${PROGRAM} --check ${OUT}/ref/here ${OUT}/out --exceptions ${OUT}/exceptions.txt ${first}
                RESULT_VARIABLE result OUTPUT_VARIABLE output)
message("${output}")
if(result EQUAL 0)
    message(FATAL_ERROR "the check let the planted fault pass")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${output}")
list(LENGTH lines count)
if(NOT count EQUAL 2)
    message(FATAL_ERROR "the check said ${count} lines; the one fault and the refusal were wanted")
endif()
