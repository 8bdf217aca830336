# The Windows build (cmake/mingw-w64-x86_64.cmake): header-only forms of nlohmann json and CLI11
# (fmt and spdlog are built into the dependency prefix), DLL names without the "lib" prefix, and
# the compiler's runtime beside the programs.
foreach(package nlohmann_json CLI11)
  set(${package}_DIR ${CMAKE_CURRENT_LIST_DIR}/packages CACHE PATH "" FORCE)
endforeach()
# Programs and DLLs of one build in one folder, as Windows looks for DLLs beside the program.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")
set(CMAKE_IMPORT_LIBRARY_PREFIX "")
# Windows 10 interfaces; the A forms of the Win32 calls, as the SDK's texts are narrow.
# NOGDI: wingdi.h turns GetObject into GetObjectA, which RapidJSON's values have no member of.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN NOGDI)
include_directories(SYSTEM ${ORVIXSDK_WINDOWS_DEPS}/include)
# mingw's default printf is the system's, which knows neither %zu nor %lld.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
file(COPY ${ORVIXSDK_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
# The test folders that run under Wine (tests/CMakeLists.txt).
set(ORVIXSDK_WINDOWS_TEST_DIRS foundation families profiles plugin legacy windows)
