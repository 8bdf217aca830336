/* Our stand-in for the engine's public flutter_plugin_registrar.h (the part of it we use), declared
 * as the engine documents it. */
#ifndef ORVIXSDK_STANDIN_FLUTTER_PLUGIN_REGISTRAR_H_
#define ORVIXSDK_STANDIN_FLUTTER_PLUGIN_REGISTRAR_H_

#include <stddef.h>
#include <stdint.h>

#include "flutter_export.h"
#include "flutter_messenger.h"
#include "flutter_texture_registrar.h"

#if defined(__cplusplus)
extern "C" {
#endif

/* Opaque handle: the struct is never defined here, so only the engine sees what it holds. */
typedef struct FlutterDesktopPluginRegistrar* FlutterDesktopPluginRegistrarRef;

typedef void (*FlutterDesktopOnPluginRegistrarDestroyed)(FlutterDesktopPluginRegistrarRef);

/* Returns the messenger that BinaryMessengerImpl wraps for the registrar's plugins. */
FLUTTER_EXPORT FlutterDesktopMessengerRef FlutterDesktopPluginRegistrarGetMessenger(
    FlutterDesktopPluginRegistrarRef registrar);
FLUTTER_EXPORT FlutterDesktopTextureRegistrarRef FlutterDesktopRegistrarGetTextureRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);
/* Sets the callback run when the engine destroys the registrar; PluginRegistrarManager uses it to
   delete its own registrar object for that handle. */
FLUTTER_EXPORT void FlutterDesktopPluginRegistrarSetDestructionHandler(
    FlutterDesktopPluginRegistrarRef registrar, FlutterDesktopOnPluginRegistrarDestroyed callback);

#if defined(__cplusplus)
}
#endif

#endif
