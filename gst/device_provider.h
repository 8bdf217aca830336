// The device provider: the cameras the SDK sees, with their caps and identity, followed through
// the SDK's hot-plug events; each one makes an orvixsdksrc for its path.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_ORVIXSDK_DEVICE_PROVIDER (gst_orvixsdk_device_provider_get_type())
G_DECLARE_FINAL_TYPE(GstOrvixSdkDeviceProvider, gst_orvixsdk_device_provider, GST, ORVIXSDK_DEVICE_PROVIDER,
                     GstDeviceProvider)

#define GST_TYPE_ORVIXSDK_DEVICE (gst_orvixsdk_device_get_type())
G_DECLARE_FINAL_TYPE(GstOrvixSdkDevice, gst_orvixsdk_device, GST, ORVIXSDK_DEVICE, GstDevice)

GST_DEVICE_PROVIDER_REGISTER_DECLARE(orvixsdkdeviceprovider);

G_END_DECLS
