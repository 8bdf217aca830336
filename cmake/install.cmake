# Installs the library, its public headers, configuration files, a CMake package and a
# pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS orvixsdk EXPORT orvixsdkTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY sdk/include/orvixsdk DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY config/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvixsdk)
install(EXPORT orvixsdkTargets NAMESPACE orvixsdk:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/orvixsdk)

configure_package_config_file(cmake/orvixsdkConfig.cmake.in ${CMAKE_BINARY_DIR}/orvixsdkConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/orvixsdk)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/orvixsdkConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/orvixsdkConfig.cmake ${CMAKE_BINARY_DIR}/orvixsdkConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/orvixsdk)

configure_file(cmake/orvixsdk.pc.in ${CMAKE_BINARY_DIR}/orvixsdk.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/orvixsdk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The Flutter plugin beside the library it links.
install(TARGETS orvixsdk_plugin LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The emulator module and the device models it serves, beside the library that loads them.
install(TARGETS camemu orvixsdk_camemu LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
