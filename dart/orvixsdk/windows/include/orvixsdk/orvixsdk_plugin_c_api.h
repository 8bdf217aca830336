/* The plugin library's C exports: registration with the engine, and frames for Dart's
 * foreign-function interface, which bypass the method channel. A Flutter app's generated
 * registrant includes this header after the engine's own. */
#ifndef ORVIXSDK_PLUGIN_C_API_H_
#define ORVIXSDK_PLUGIN_C_API_H_

#include <flutter_plugin_registrar.h>
#include <stdint.h>

#if defined(_WIN32)
#  ifdef FLUTTER_PLUGIN_IMPL
#    define FLUTTER_PLUGIN_EXPORT __declspec(dllexport)
#  else
#    define FLUTTER_PLUGIN_EXPORT __declspec(dllimport)
#  endif
#else
#  define FLUTTER_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#if defined(__cplusplus)
extern "C" {
#endif

FLUTTER_PLUGIN_EXPORT void OrvixsdkPluginCApiRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar);

/* A block of `size` bytes for frames, or null when size is not positive or memory is short. */
FLUTTER_PLUGIN_EXPORT uint8_t* allocateImageBuffer(int size);
/* Releases a block from allocateImageBuffer or getImageFromCamera; null is ignored. */
FLUTTER_PLUGIN_EXPORT void freeImageBuffer(void* buffer);
/* One frame of camera `handleId` in a new block of width x height x 3 bytes, with its length in
 * *outSize; null and 0 on any failure. `reserved` is not used. */
FLUTTER_PLUGIN_EXPORT uint8_t* getImageFromCamera(int handleId, int* outSize, int timeoutMs, int reserved, int width,
                                                  int height);
/* One frame of camera `handleId` into `buffer` of `capacity` bytes, reused from call to call; the
 * frame's length, or 0 on any failure (a frame larger than the buffer is one). */
FLUTTER_PLUGIN_EXPORT int getImageIntoBuffer(int handleId, uint8_t* buffer, int capacity, int timeoutMs);

#if defined(__cplusplus)
}
#endif

#endif
