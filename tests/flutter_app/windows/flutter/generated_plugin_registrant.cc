// The registrant as the tooling generates it for the package's pluginClass "OrvixsdkPluginCApi".
#include "generated_plugin_registrant.h"

#include <orvixsdk/orvixsdk_plugin_c_api.h>

void RegisterPlugins(FlutterDesktopPluginRegistrarRef registrar) {
  OrvixsdkPluginCApiRegisterWithRegistrar(registrar);
}
