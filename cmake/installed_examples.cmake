# The examples, built against an installed Varnel Basic:
#
#     cmake -S share/doc/kx/examples -B examples -D CMAKE_PREFIX_PATH=<the prefix> && cmake --build examples
cmake_minimum_required(VERSION 3.16)
project(VarnelBasicExamples C)

find_package(VarnelBasic 2 REQUIRED)

add_subdirectory(minimal)
add_subdirectory(classes)

file(GLOB kxhost_sources CONFIGURE_DEPENDS kxhost/*.c)
add_executable(kxhost ${kxhost_sources})
target_link_libraries(kxhost PRIVATE VarnelBasic::KX220E)
target_compile_definitions(kxhost PRIVATE KX_VERSION="${VarnelBasic_VERSION}")

# For docs/servers.md: the server that a script reaches in its own process.
add_library(shelf_server MODULE servers/shelf_server.c)
target_link_libraries(shelf_server PRIVATE VarnelBasic::KX220E)
set_target_properties(shelf_server PROPERTIES PREFIX "")
