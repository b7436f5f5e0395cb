# Plants a fault of the layers in the tree's own library map and runs the boundary check on it.
# Prints what the check says; fails when the check passes.
#   FAULT=edge_up (default): the scan engine (kelmonscan) links the display dialogs (kelmondlg) and
#     one of its files includes a dialog. The include is within reach of the planted link and no
#     cycle forms, so only the layers can refuse it.
#   FAULT=empty_layer: a layer that names no library (only a space) is stated between two others.
#   cmake -DMAP=<build>/library-map.cmake -DROOT=<source tree> -DOUT=<folder> [-DFAULT=...]
#         -P plant_layer_fault.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${MAP} map)
file(MAKE_DIRECTORY ${OUT})
if(NOT FAULT OR FAULT STREQUAL "edge_up")
    file(WRITE ${OUT}/PlantedScan.cpp "#include \"dialogs/XAxisDlg.h\"\n")
    string(APPEND map "list(APPEND KEL_kelmonscan_LINKS kelmondlg)\n"
                      "list(APPEND KEL_kelmonscan_FILES ${OUT}/PlantedScan.cpp)\n")
elseif(FAULT STREQUAL "empty_layer")
    string(APPEND map "list(INSERT KEL_LAYERS 1 \" \")\n")
else()
    message(FATAL_ERROR "no such fault to plant: ${FAULT}")
endif()
file(WRITE ${OUT}/library-map.cmake "${map}")
execute_process(COMMAND ${CMAKE_COMMAND} -DMAP=${OUT}/library-map.cmake -DROOT=${ROOT}
                        -P ${CMAKE_CURRENT_LIST_DIR}/../cmake/CheckLibraryBoundaries.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(result EQUAL 0)
    message(FATAL_ERROR "the check let the planted fault pass")
endif()
