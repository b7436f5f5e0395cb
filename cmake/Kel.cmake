# Helpers shared by every module's CMakeLists. Every module names its sources and tests one by one:
# a file that is missing or renamed stops the configure with its name, instead of silently dropping
# a library's object or a test executable.

# ThreadSanitizer's settings for every test (read only by a tsan build): the suppressions of Qt's
# uninstrumented libraries.
set(KEL_TSAN_OPTIONS "suppressions=${CMAKE_SOURCE_DIR}/tools/tsan.supp:second_deadlock_stack=1")

# _kel_resolve_files(<out-var> <what> <files...>)
# Makes each file absolute (relative names are taken from the current source folder) and stops the
# configure when one does not exist.
function(_kel_resolve_files out what)
    set(resolved)
    foreach(file ${ARGN})
        get_filename_component(path ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(NOT EXISTS ${path})
            message(FATAL_ERROR "${what}: no such file: ${path}")
        endif()
        list(APPEND resolved ${path})
    endforeach()
    set(${out} ${resolved} PARENT_SCOPE)
endfunction()

# kel_add_module(<name> [STATIC|SHARED|OBJECT] SOURCES <files...> [DEPS <targets...>]
#                [PRIVATE_DEPS <targets...>] [INCLUDES <dirs...>] [PRIVATE_INCLUDES <dirs...>])
# A library of the system or the layer. DEPS are linked publicly (their headers are part of this
# library's interface), PRIVATE_DEPS only into this library; INCLUDES are exported to its users.
# STATIC is the default.
function(kel_add_module name)
    cmake_parse_arguments(ARG "STATIC;SHARED;OBJECT" "" "SOURCES;DEPS;PRIVATE_DEPS;INCLUDES;PRIVATE_INCLUDES" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "kel_add_module(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "kel_add_module(${name}) names no SOURCES")
    endif()
    _kel_resolve_files(sources "kel_add_module(${name})" ${ARG_SOURCES})
    set(type STATIC)
    if(ARG_SHARED)
        set(type SHARED)
    elseif(ARG_OBJECT)
        set(type OBJECT)
    endif()
    add_library(${name} ${type} ${sources})
    _kel_resolve_files(includes "kel_add_module(${name}) INCLUDES" ${ARG_INCLUDES})
    _kel_resolve_files(private_includes "kel_add_module(${name}) PRIVATE_INCLUDES" ${ARG_PRIVATE_INCLUDES})
    target_include_directories(${name} PUBLIC ${includes} PRIVATE ${private_includes})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    set_property(GLOBAL APPEND PROPERTY KEL_MODULES ${name})
endfunction()

# kel_keep_pch_local(<targets...>): the targets precompile headers of the tree; the compiler cache
# keys their files by their full paths, so a precompiled header made in another clone of the tree
# is never handed to this one.
function(kel_keep_pch_local)
    if(KEL_PCH_LAUNCHER)
        set_target_properties(${ARGN} PROPERTIES CXX_COMPILER_LAUNCHER "${KEL_PCH_LAUNCHER}")
    endif()
endfunction()

# _kel_test_pch(<out-var> <UI>)
# The precompiled headers the test programs share, made once for the programs without Qt and once
# for those with it (Qt's usage requirements change the flags a header must be compiled with).
# The name of the target that holds them goes to <out-var>.
function(_kel_test_pch out ui)
    if(ui)
        set(donor kel_test_pch_ui)
    else()
        set(donor kel_test_pch)
    endif()
    if(NOT TARGET ${donor})
        set(source ${CMAKE_BINARY_DIR}/${donor}.cpp)
        file(WRITE ${source} "// The precompiled headers of the test programs are made with this target's flags.\n")
        add_library(${donor} OBJECT ${source})
        # Test programs are executables: the headers are compiled for them, not for a library.
        set_target_properties(${donor} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(${donor} PRIVATE ${KEL_TEST_COMPILE_OPTIONS})
        set(ui_libs)
        if(ui)
            set(ui_libs uitestenv win32qt)
        else()
            target_compile_options(${donor} PRIVATE -fPIE)
        endif()
        target_link_libraries(${donor} PRIVATE mfcui ${ui_libs} testkit GTest::gtest)
        target_precompile_headers(${donor} PRIVATE <gtest/gtest.h> <windows.h> <afxwin.h>)
        kel_keep_pch_local(${donor})
    endif()
    set(${out} ${donor} PARENT_SCOPE)
endfunction()

# kel_add_gtest(<target> LABEL <area> [<label>...] SOURCES <files...> [LIBS <targets...>] [UI]
#               [INCLUDES <dirs...>])
# A GoogleTest executable whose tests are registered with CTest under the given labels (the area
# first; a further one such as `long` marks tests a quick run may leave out). UI starts Qt
# (offscreen under CTest) on the main thread before the tests run (testkit/UiTest.h) and links the
# Qt backend. Tests run headless and with their own settings folder, never the user's. Every file
# starts with GoogleTest and the layer's windows.h and afxwin.h already parsed (_kel_test_pch).
function(kel_add_gtest target)
    cmake_parse_arguments(ARG "UI" "" "LABEL;SOURCES;LIBS;INCLUDES" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "kel_add_gtest(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_LABEL OR NOT ARG_SOURCES)
        message(FATAL_ERROR "kel_add_gtest(${target}) needs LABEL and SOURCES")
    endif()
    _kel_resolve_files(sources "kel_add_gtest(${target})" ${ARG_SOURCES})
    _kel_resolve_files(includes "kel_add_gtest(${target}) INCLUDES" ${ARG_INCLUDES})
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE ${includes})
    set(ui_libs)
    if(ARG_UI)
        set(ui_libs uitestenv win32qt)
    endif()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} ${ui_libs} testkit GTest::gtest GTest::gmock GTest::gtest_main)
    # The test's own code is compiled without optimisation (the code under test keeps its level):
    # that halves its compile time, and tests spend their time in the code they test.
    target_compile_options(${target} PRIVATE ${KEL_TEST_COMPILE_OPTIONS})
    _kel_test_pch(pch "${ARG_UI}")
    target_precompile_headers(${target} REUSE_FROM ${pch})
    set(home ${CMAKE_BINARY_DIR}/test-home/${target})
    file(MAKE_DIRECTORY ${home}/config ${home}/runtime)
    # Qt refuses a runtime folder that others may read.
    file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    # The tests are registered one suite each (cmake/KelListSuites.cmake) once the program is
    # linked. A suite named PeerProcess holds the part a test runs in a second process it starts
    # itself: it is not a test of its own.
    set(env "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${home}/config;XDG_RUNTIME_DIR=${home}/runtime;HOME=${home};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;TSAN_OPTIONS=${KEL_TSAN_OPTIONS}")
    set(config ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_config.cmake)
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    file(WRITE ${config}
        "set(NAME [==[${target}]==])\n"
        "set(WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
        "set(ENVIRONMENT [==[${env}]==])\n"
        "set(LABELS [==[${ARG_LABEL}]==])\n"
        "set(EXCLUDE PeerProcess)\n")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D CONFIG=${config}
                -D OUTPUT=${tests_file} -P ${CMAKE_SOURCE_DIR}/cmake/KelListSuites.cmake
        BYPRODUCTS ${tests_file}
        VERBATIM)
    # A program not built yet stands in the list as one failing test of that name.
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
    file(WRITE ${include_file}
        "if(EXISTS [==[${tests_file}]==])\n"
        "    include([==[${tests_file}]==])\n"
        "else()\n"
        "    add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# kel_split_suites(<target> <suites...>): the named suites of a test program made with
# kel_add_gtest are registered one test each rather than one suite each: a long table of cases then
# shares out over the cores and each case has the whole timeout, however busy the machine.
function(kel_split_suites target)
    file(APPEND ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_config.cmake
        "list(APPEND SPLIT ${ARGN})\n")
endfunction()

# kel_add_resources(<target> MODULE <name> SCRIPT <file.rc> [MAIN])
# Compiles a resource script into C++ tables linked into <target>. MODULE is the name the
# module's resources are registered under (the name LoadLibrary and GetModuleHandle know);
# MAIN marks the program's own module (what GetModuleHandle(NULL) returns). The generated file
# registers the module from a static object at load time. In a static library nothing would pull
# that object into the final link, so every target linking the library is made to reference the
# module's exported function (kel_rc_module_<name>), which keeps the object and its registrar.
function(kel_add_resources target)
    cmake_parse_arguments(ARG "MAIN" "MODULE;SCRIPT" "" ${ARGN})
    if(NOT ARG_MODULE OR NOT ARG_SCRIPT)
        message(FATAL_ERROR "kel_add_resources(${target}) needs MODULE and SCRIPT")
    endif()
    _kel_resolve_files(script "kel_add_resources(${target})" ${ARG_SCRIPT})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${ARG_MODULE}_res.cpp)
    set(flags)
    if(ARG_MAIN)
        list(APPEND flags --main)
    endif()
    add_custom_command(
        OUTPUT ${out}
        COMMAND kelrc --module ${ARG_MODULE} ${flags} --depfile ${out}.d -o ${out} ${script}
        DEPENDS kelrc ${script}
        DEPFILE ${out}.d
        COMMENT "Compiling resources ${ARG_SCRIPT}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
        string(TOLOWER "${ARG_MODULE}" symbol)
        string(MAKE_C_IDENTIFIER "${symbol}" symbol)
        target_link_options(${target} INTERFACE "LINKER:--undefined=kel_rc_module_${symbol}")
    endif()
endfunction()

# kel_add_resource_library(<name> MODULE <module> SCRIPT <file.rc> [MAIN])
# A static library of one compiled resource script, for the programs and tests that share the
# script: it is compiled once, and linking the library brings the module in.
function(kel_add_resource_library name)
    add_library(${name} STATIC)
    target_link_libraries(${name} PUBLIC win32core)
    kel_add_resources(${name} ${ARGN})
endfunction()

# kel_export_to_loaded_libraries(<program>)
# A library the program loads at run time registers its resources with the program's layer, so the
# program exports the registration to it: those two functions only. (What the libraries it links
# use of the layer, the linker exports by itself.) A program exporting everything would put
# thousands of names, Qt's inline functions among them, in the way of every symbol its libraries
# look up when it starts.
function(kel_export_to_loaded_libraries program)
    set(list ${CMAKE_CURRENT_BINARY_DIR}/${program}_loaded_libraries.list)
    file(CONFIGURE OUTPUT ${list} CONTENT
"{
    extern \"C++\" {
        \"kel::rc::RegisterModule(kel::rc::Module const*)\";
        \"kel::rc::UnregisterModule(kel::rc::Module const*)\";
    };
};
")
    target_link_options(${program} PRIVATE "LINKER:--dynamic-list=${list}")
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${list})
endfunction()

# kel_add_exports(<target> MODULE <name> TABLE <file>)
# Gives a shared library its export list from one table of "<ordinal> <name> <module>" lines
# (ordinal "-": by name only; '#' starts a comment). Duplicate ordinals or names stop the configure.
# Generates a linker version script that exports exactly the table's names (and the module's
# resource and export-table hooks), everything else staying local, and a source with the table
# that GetProcAddress reads for ordinals (kel_exports_<name>, win32/exports.h). Sets hidden
# visibility and symbolic binding on the target.
function(kel_add_exports target)
    cmake_parse_arguments(ARG "" "MODULE;TABLE" "" ${ARGN})
    if(NOT ARG_MODULE OR NOT ARG_TABLE)
        message(FATAL_ERROR "kel_add_exports(${target}) needs MODULE and TABLE")
    endif()
    _kel_resolve_files(table "kel_add_exports(${target})" ${ARG_TABLE})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
    file(STRINGS ${table} lines)
    set(names)
    set(ordinals)
    set(entries "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "#.*" "" line "${line}")
        string(STRIP "${line}" line)
        if(line STREQUAL "")
            continue()
        endif()
        if(NOT line MATCHES "^([0-9]+|-)[ \t]+([A-Za-z_][A-Za-z_0-9]*)[ \t]+([A-Za-z_0-9]+)$")
            message(FATAL_ERROR "${table}: bad line: ${line}")
        endif()
        set(ordinal ${CMAKE_MATCH_1})
        set(name ${CMAKE_MATCH_2})
        if(name IN_LIST names)
            message(FATAL_ERROR "${table}: ${name} listed twice")
        endif()
        list(APPEND names ${name})
        if(ordinal STREQUAL "-")
            set(ordinal 0)
        else()
            if(ordinal IN_LIST ordinals OR ordinal EQUAL 0 OR ordinal GREATER 65535)
                message(FATAL_ERROR "${table}: ordinal ${ordinal} (${name}) is taken or out of range")
            endif()
            list(APPEND ordinals ${ordinal})
        endif()
        string(APPEND entries "    {${ordinal}, \"${name}\"},\n")
    endforeach()
    string(TOLOWER "${ARG_MODULE}" symbol)
    string(MAKE_C_IDENTIFIER "${symbol}" symbol)
    list(JOIN names ";\n        " global)
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.map)
    set(src ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.cpp)
    file(CONFIGURE OUTPUT ${map} CONTENT
"{
    global:
        ${global};
        kel_rc_module_${symbol};
        kel_exports_${symbol};
    local: *;
};
")
    file(CONFIGURE OUTPUT ${src} CONTENT
"// Generated from ${table}: do not edit.
#include \"win32/exports.h\"

namespace
{
const kel::ExportEntry entries[] = {
${entries}};
const kel::ExportTable table{entries, sizeof(entries) / sizeof(entries[0])};
} // namespace

extern \"C\" __attribute__((visibility(\"default\"), used)) const kel::ExportTable* kel_exports_${symbol}()
{
    return &table;
}
")
    target_sources(${target} PRIVATE ${src})
    target_link_options(${target} PRIVATE "LINKER:--version-script=${map}" "LINKER:-Bsymbolic")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
    set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                               VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# kel_add_fuzzer(<target> SOURCES <files...> [LIBS <targets...>])
# A libFuzzer target (fuzz preset only), made part of the `fuzzers` target. Its seed corpus is
# fuzz/seeds/<target without _fuzz>; tools/run-fuzzers runs it from there.
function(kel_add_fuzzer target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_SOURCES)
        message(FATAL_ERROR "kel_add_fuzzer(${target}) needs SOURCES (and nothing unknown)")
    endif()
    _kel_resolve_files(sources "kel_add_fuzzer(${target})" ${ARG_SOURCES})
    string(REGEX REPLACE "_fuzz$" "" seeds ${target})
    _kel_resolve_files(seeds "kel_add_fuzzer(${target}) seed corpus" ${CMAKE_SOURCE_DIR}/fuzz/seeds/${seeds})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzzers ${target})
endfunction()

# kel_check_library_boundaries(LAYERS <layer>...)
# Called once every library is defined. Each layer is one argument naming its libraries, separated
# by spaces, lowest layer first: a library may link only libraries of the layers below its own.
# Writes the libraries' map (the layers, and each library's kind, files, include folders, the
# folders it exports, the libraries it links and those it passes on to its users) and adds the test
# that reads it (cmake/CheckLibraryBoundaries.cmake).
function(kel_check_library_boundaries)
    cmake_parse_arguments(ARG "" "" "LAYERS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_LAYERS)
        message(FATAL_ERROR "kel_check_library_boundaries needs LAYERS (and nothing unknown)")
    endif()
    get_property(modules GLOBAL PROPERTY KEL_MODULES)
    set(map "set(KEL_MODULES ${modules})\nset(KEL_LAYERS")
    foreach(layer ${ARG_LAYERS})
        string(APPEND map " \"${layer}\"")
    endforeach()
    string(APPEND map ")\n")
    foreach(module ${modules})
        get_target_property(dir ${module} SOURCE_DIR)
        get_target_property(sources ${module} SOURCES)
        set(files)
        foreach(source ${sources})
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
            if(path MATCHES "^${CMAKE_SOURCE_DIR}/" AND EXISTS ${path})
                list(APPEND files ${path})
            endif()
        endforeach()
        set(links)
        set(passes)
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(libraries ${module} ${property})
            foreach(library ${libraries})
                # A library linked by its file alone (without its usage) is still linked.
                if(library MATCHES "^[$]<TARGET_FILE:([^>]+)>$")
                    set(library ${CMAKE_MATCH_1})
                endif()
                if(library IN_LIST modules)
                    if(property STREQUAL "LINK_LIBRARIES")
                        list(APPEND links ${library})
                    else()
                        list(APPEND passes ${library})
                    endif()
                endif()
            endforeach()
        endforeach()
        get_target_property(includes ${module} INCLUDE_DIRECTORIES)
        get_target_property(exports ${module} INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property(type ${module} TYPE)
        list(FILTER includes EXCLUDE REGEX "[$]<")
        list(FILTER exports EXCLUDE REGEX "[$]<")
        string(APPEND map "set(KEL_${module}_FILES ${files})\nset(KEL_${module}_LINKS ${links})\n"
                          "set(KEL_${module}_PASSES ${passes})\nset(KEL_${module}_INCLUDES ${includes})\n"
                          "set(KEL_${module}_EXPORTS ${exports})\nset(KEL_${module}_TYPE ${type})\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/library-map.cmake "${map}")
    add_test(NAME library_boundaries
        COMMAND ${CMAKE_COMMAND} -DMAP=${CMAKE_BINARY_DIR}/library-map.cmake -DROOT=${CMAKE_SOURCE_DIR}
                -P ${CMAKE_SOURCE_DIR}/cmake/CheckLibraryBoundaries.cmake)
    set_tests_properties(library_boundaries PROPERTIES LABELS core)
endfunction()
