# What `cmake --install` adds to the programs and back ends. Nothing installed names a path, so the tree can be moved.
# The folders are GNUInstallDirs': with the prefix /usr, a Debian library goes to lib/<multiarch>.

include(CMakePackageConfigHelpers)

# libKX220E.so.2 is the name that programs record, and libKX220E.so the one that their builds link with.
set_target_properties(KX220E PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
kx_use_installed_run_path(KX220E ${CMAKE_INSTALL_LIBDIR})
install(TARGETS KX220E kx_headers EXPORT VarnelBasic LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/kx DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(package ${CMAKE_INSTALL_LIBDIR}/cmake/VarnelBasic)
install(EXPORT VarnelBasic NAMESPACE VarnelBasic:: FILE VarnelBasicConfig.cmake DESTINATION ${package})
write_basic_package_version_file(VarnelBasicConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VarnelBasicConfigVersion.cmake DESTINATION ${package})

# The file finds the prefix from where it lies, which is as many folders up as the library's folder is deep.
file(RELATIVE_PATH kx_pkgconfig_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" kx_pkgconfig_prefix "${kx_pkgconfig_prefix}")
configure_file(cmake/varnel-basic.pc.in varnel-basic.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/varnel-basic.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(DIRECTORY ${PROJECT_BINARY_DIR}/share/doc/kx DESTINATION share/doc)
# The examples' build files in this tree are parts of its build; they get one of their own, which uses the installed tree.
install(DIRECTORY docs/images examples DESTINATION share/doc/kx PATTERN __pycache__ EXCLUDE
    REGEX "examples/(servers/)?CMakeLists\\.txt$" EXCLUDE)
install(FILES cmake/installed_examples.cmake DESTINATION share/doc/kx/examples RENAME CMakeLists.txt)
