// The registrant's interface. The tooling's takes the C++ wrapper's plugin registry; ours, without
// that class, takes the engine's registrar the registry would hand out.
#ifndef GENERATED_PLUGIN_REGISTRANT_
#define GENERATED_PLUGIN_REGISTRANT_

#include <flutter_plugin_registrar.h>

void RegisterPlugins(FlutterDesktopPluginRegistrarRef registrar);

#endif
