# Cross-compiles for Windows x64 with Debian's mingw-w64 (posix thread model, for std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ORVIXSDK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVIXSDK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVIXSDK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVIXSDK_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${ORVIXSDK_MINGW_TRIPLE}-dlltool)

# The cross-built dependencies (scripts/windows-deps.sh) live in one prefix.
if(NOT ORVIXSDK_WINDOWS_DEPS)
  set(ORVIXSDK_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps/prefix")
endif()
# Try-compiles read this file again in their own folder: they get the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVIXSDK_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${ORVIXSDK_MINGW_TRIPLE} ${ORVIXSDK_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${ORVIXSDK_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The compiler's runtime DLLs, copied beside them (cmake/windows/windows.cmake): the SDK, the plugin
# and the applications share one C++ runtime, as their interfaces pass standard-library types.
set(ORVIXSDK_MINGW_RUNTIME_DLLS
  /usr/lib/gcc/${ORVIXSDK_MINGW_TRIPLE}/12-posix/libstdc++-6.dll
  /usr/lib/gcc/${ORVIXSDK_MINGW_TRIPLE}/12-posix/libgcc_s_seh-1.dll
  /usr/${ORVIXSDK_MINGW_TRIPLE}/lib/libwinpthread-1.dll)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
