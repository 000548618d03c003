# What `cmake --install` adds to the programs and back ends. Nothing installed names a path, so the tree can be moved.

include(CMakePackageConfigHelpers)

kx_use_installed_run_path(KX220E)
install(TARGETS KX220E kx_headers EXPORT VarnelBasic LIBRARY DESTINATION lib)
install(DIRECTORY include/kx DESTINATION include)

set(package lib/cmake/VarnelBasic)
install(EXPORT VarnelBasic NAMESPACE VarnelBasic:: FILE VarnelBasicConfig.cmake DESTINATION ${package})
write_basic_package_version_file(VarnelBasicConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VarnelBasicConfigVersion.cmake DESTINATION ${package})

configure_file(cmake/varnel-basic.pc.in varnel-basic.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/varnel-basic.pc DESTINATION lib/pkgconfig)

install(DIRECTORY ${PROJECT_BINARY_DIR}/share/doc/kx DESTINATION share/doc)
install(DIRECTORY docs/images examples DESTINATION share/doc/kx PATTERN __pycache__ EXCLUDE)
