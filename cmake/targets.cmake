# The kinds of target this project has. A target's sources are whatever its folders hold.

add_library(kx_headers INTERFACE)
target_include_directories(kx_headers INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:include>)

# Sets `result` to the C and C++ files that lie directly in the given folders.
function(kx_sources_in result)
    set(all "")
    foreach(folder IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS ${folder}/*.c ${folder}/*.cpp ${folder}/*.h)
        list(APPEND all ${found})
    endforeach()
    set(${result} ${all} PARENT_SCOPE)
    list(FILTER all INCLUDE REGEX "\\.c$")
    set_source_files_properties(${all} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# For what is installed in `folder`, which finds the library by its path from there. CMake would otherwise pad its run
# path with empty entries, which make the dynamic linker search the current directory.
function(kx_use_installed_run_path target folder)
    file(RELATIVE_PATH library_folder /${folder} /${CMAKE_INSTALL_LIBDIR})
    string(REGEX REPLACE "/$" "" library_folder "${library_folder}")
    set(run_path "$ORIGIN")
    if(library_folder)
        string(APPEND run_path "/${library_folder}")
    endif()
    set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${run_path}")
endfunction()

# kx_add_piece(name FOLDERS ... [LINKS ...]): a static library that goes into a deliverable.
function(kx_add_piece name)
    cmake_parse_arguments(ARG "" "" "FOLDERS;LINKS" ${ARGN})
    kx_sources_in(sources ${ARG_FOLDERS})
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    target_precompile_headers(${name} REUSE_FROM kx_standard_headers)
endfunction()

# The standard library's headers take longer to compile than most of our files do, so they are compiled once.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/empty.cpp CONTENT "")
add_library(kx_standard_headers OBJECT ${PROJECT_BINARY_DIR}/empty.cpp)
target_precompile_headers(kx_standard_headers PRIVATE
    <algorithm> <array> <charconv> <cmath> <cstring> <deque> <functional> <map> <memory> <optional> <span> <string>
    <string_view> <unordered_map> <utility> <variant> <vector>)

# kx_add_back_end(name FOLDERS ... [LINKS ...]): lib/kx/<name>.so, beside the library, which `platform::LoadBackEnd` loads on first use.
# The target is called kx_<name>_back_end.
function(kx_add_back_end name)
    cmake_parse_arguments(ARG "" "" "FOLDERS;LINKS" ${ARGN})
    kx_sources_in(sources ${ARG_FOLDERS})
    set(target kx_${name}_back_end)
    add_library(${target} MODULE ${sources})
    set_target_properties(${target} PROPERTIES
        PREFIX "" OUTPUT_NAME ${name} LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/kx)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${ARG_LINKS})
    add_dependencies(kx_back_ends ${target})
    kx_use_installed_run_path(${target} ${CMAKE_INSTALL_LIBDIR}/kx)
    install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/kx)
endfunction()
add_custom_target(kx_back_ends)

# kx_add_tests(name [FOLDERS ...] LINKS ... [NEEDS ...] [WRAPPER ...]): a GoogleTest program made of the files in the
# folders (default: this one). Link kx_engine to reach the engine's insides, or KX220E to be an ordinary host.
# NEEDS names targets that the tests start or load; WRAPPER is a command that each test runs under.
function(kx_add_tests name)
    cmake_parse_arguments(ARG "" "" "FOLDERS;LINKS;NEEDS;WRAPPER" ${ARGN})
    if(NOT ARG_FOLDERS)
        set(ARG_FOLDERS .)
    endif()
    kx_sources_in(sources ${ARG_FOLDERS})
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} kx_test_support)
    if(kx_engine IN_LIST ARG_LINKS)
        target_link_libraries(${name} PRIVATE kx_test_assembler)
    endif()
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests CROSSCOMPILING_EMULATOR "${ARG_WRAPPER}")
    target_precompile_headers(${name} REUSE_FROM kx_test_support)
    if(ARG_NEEDS)
        add_dependencies(${name} ${ARG_NEEDS})
    endif()
    gtest_discover_tests(${name} TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        PROPERTIES TIMEOUT 300
        ENVIRONMENT LSAN_OPTIONS=print_suppressions=0:suppressions=${PROJECT_SOURCE_DIR}/tests/support/leaks.supp)
endfunction()

# kx_add_program(name FOLDERS ... LINKS ...): bin/<name>, one of the things we deliver.
function(kx_add_program name)
    cmake_parse_arguments(ARG "" "" "FOLDERS;LINKS" ${ARGN})
    kx_sources_in(sources ${ARG_FOLDERS})
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    add_dependencies(deliverables ${name})
    kx_use_installed_run_path(${name} ${CMAKE_INSTALL_BINDIR})
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
add_custom_target(deliverables)
add_dependencies(deliverables kx_back_ends)
