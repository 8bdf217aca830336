// The GStreamer plugin "orvixsdk": the camera source and its device provider.
#include <gst/gst.h>

#include "device_provider.h"
#include "orvixsdk_src.h"

#define PACKAGE "orvixsdk"

static gboolean plugin_init(GstPlugin* plugin) {
  gboolean ok = GST_ELEMENT_REGISTER(orvixsdksrc, plugin);
  ok &= GST_DEVICE_PROVIDER_REGISTER(orvixsdkdeviceprovider, plugin);
  return ok;
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, orvixsdk, "OrvixSDK cameras", plugin_init,
                  ORVIXSDK_GST_VERSION, "Proprietary", "OrvixSDK", "OrvixSDK")
