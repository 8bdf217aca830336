// The plugin library's C exports: registration with the engine, and frames for Dart's
// foreign-function interface, which bypass the method channel.
#pragma once

#include <cstdint>

#include "flutter/flutter_plugin_registrar.h"

#if defined(_WIN32)
#  define ORVIXSDK_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#  define ORVIXSDK_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

ORVIXSDK_PLUGIN_EXPORT void OrvixsdkPluginCApiRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar);

// A block of `size` bytes for frames, or null when size is not positive or memory is short.
ORVIXSDK_PLUGIN_EXPORT uint8_t* allocateImageBuffer(int size);
// Releases a block from allocateImageBuffer or getImageFromCamera; null is ignored.
ORVIXSDK_PLUGIN_EXPORT void freeImageBuffer(void* buffer);
// One frame of camera `handleId` in a new block of width x height x 3 bytes, with its length in
// *outSize; null and 0 on any failure. `reserved` is not used.
ORVIXSDK_PLUGIN_EXPORT uint8_t* getImageFromCamera(int handleId, int* outSize, int timeoutMs, int reserved, int width,
                                                   int height);
// One frame of camera `handleId` into `buffer` of `capacity` bytes, reused from call to call;
// the frame's length, or 0 on any failure (a frame larger than the buffer is one).
ORVIXSDK_PLUGIN_EXPORT int getImageIntoBuffer(int handleId, uint8_t* buffer, int capacity, int timeoutMs);
