// Shaped as the registrant a Flutter app's tooling generates for the package: the engine's header
// by its own name, then the plugin's C API header, and the call of its registration function. It
// is compiled for MSVC's target against our stand-ins of the engine's headers and linked by
// lld-link with the package's MSVC import library.
#include <flutter_plugin_registrar.h>

#include <orvixsdk/orvixsdk_plugin_c_api.h>

void RegisterPlugins(FlutterDesktopPluginRegistrarRef registrar) { OrvixsdkPluginCApiRegisterWithRegistrar(registrar); }

// The program is linked, never run: no C runtime, this is its entry.
extern "C" int mainCRTStartup() {
  RegisterPlugins(nullptr);
  return 0;
}
