/* Our stand-in for the engine's public flutter_texture_registrar.h (pixel-buffer textures, the part
 * we use), declared as the engine documents it. */
#ifndef ORVIXSDK_STANDIN_FLUTTER_TEXTURE_REGISTRAR_H_
#define ORVIXSDK_STANDIN_FLUTTER_TEXTURE_REGISTRAR_H_

#include <stddef.h>
#include <stdint.h>

#include "flutter_export.h"

#if defined(__cplusplus)
extern "C" {
#endif

struct FlutterDesktopTextureRegistrar;
typedef struct FlutterDesktopTextureRegistrar* FlutterDesktopTextureRegistrarRef;

typedef enum {
  kFlutterDesktopPixelBufferTexture,
  kFlutterDesktopGpuSurfaceTexture,
} FlutterDesktopTextureType;

/* RGBA pixels, 4 bytes a pixel, rows without padding. The engine calls release_callback (when set)
 * once it no longer reads `buffer`. */
typedef struct {
  const uint8_t* buffer;
  size_t width;
  size_t height;
  void (*release_callback)(void* release_context);
  void* release_context;
} FlutterDesktopPixelBuffer;

/* Called by the engine, usually on its raster thread, for the pixels to show. */
typedef const FlutterDesktopPixelBuffer* (*FlutterDesktopPixelBufferTextureCallback)(size_t width, size_t height,
                                                                                   void* user_data);

typedef struct {
  FlutterDesktopPixelBufferTextureCallback callback;
  void* user_data;
} FlutterDesktopPixelBufferTextureConfig;

/* The engine's descriptor also holds a GPU-surface configuration in the union; a pixel-buffer
 * texture fills only the member below, at the same place. */
typedef struct {
  FlutterDesktopTextureType type;
  union {
    FlutterDesktopPixelBufferTextureConfig pixel_buffer_config;
  };
} FlutterDesktopTextureInfo;

/* Any thread. The texture's id, or -1 when the engine refuses it. */
FLUTTER_EXPORT int64_t FlutterDesktopTextureRegistrarRegisterExternalTexture(
    FlutterDesktopTextureRegistrarRef texture_registrar, const FlutterDesktopTextureInfo* info);
/* Any thread; `callback` runs once the engine calls the texture's callback no more. */
FLUTTER_EXPORT void FlutterDesktopTextureRegistrarUnregisterExternalTexture(
    FlutterDesktopTextureRegistrarRef texture_registrar, int64_t texture_id, void (*callback)(void* user_data),
    void* user_data);
/* Any thread. */
FLUTTER_EXPORT bool FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(
    FlutterDesktopTextureRegistrarRef texture_registrar, int64_t texture_id);

#if defined(__cplusplus)
}
#endif

#endif
