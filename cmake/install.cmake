# Installs the library, its public headers, configuration files, a CMake package and a
# pkg-config file.
include(CMakePackageConfigHelpers)

# Installed programs find the library beside them, whatever the prefix: bin/../lib.
set(ORVIXSDK_INSTALLED_PROGRAMS oxcam)
if(TARGET oxview)
  list(APPEND ORVIXSDK_INSTALLED_PROGRAMS oxview)
endif()
file(RELATIVE_PATH ORVIXSDK_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(${ORVIXSDK_INSTALLED_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/${ORVIXSDK_BIN_TO_LIB}")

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
# Into a prefix the dynamic linker searches (/usr, /usr/local) as root: refresh its cache, so
# that programs built elsewhere find the new library at once. Staged installs (DESTDIR) leave
# that to the package manager.
install(CODE [[
  if(NOT DEFINED ENV{DESTDIR} OR "$ENV{DESTDIR}" STREQUAL "")
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(uid STREQUAL "0" AND CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$")
      message(STATUS "Running ldconfig")
      execute_process(COMMAND ldconfig RESULT_VARIABLE failed)
      if(failed)
        message(WARNING "ldconfig failed; run it by hand before using the library")
      endif()
    endif()
  endif()
]])
