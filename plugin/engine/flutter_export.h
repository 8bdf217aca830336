/* Our stand-in for the engine's public flutter_export.h: how the engine's C API is declared. The
 * engine itself defines FLUTTER_DESKTOP_LIBRARY and exports; plugins import. */
#ifndef ORVIXSDK_STANDIN_FLUTTER_EXPORT_H_
#define ORVIXSDK_STANDIN_FLUTTER_EXPORT_H_

#if defined(_WIN32)
#  if defined(FLUTTER_DESKTOP_LIBRARY)
#    define FLUTTER_EXPORT __declspec(dllexport)
#  else
#    define FLUTTER_EXPORT __declspec(dllimport)
#  endif
#elif defined(FLUTTER_DESKTOP_LIBRARY)
#  define FLUTTER_EXPORT __attribute__((visibility("default")))
#else
#  define FLUTTER_EXPORT
#endif

#endif
