// orvixsdksrc: a live source streaming from one camera through the SDK.
#pragma once

#include <gst/base/gstpushsrc.h>
#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_ORVIXSDK_SRC (gst_orvixsdk_src_get_type())
G_DECLARE_FINAL_TYPE(GstOrvixSdkSrc, gst_orvixsdk_src, GST, ORVIXSDK_SRC, GstPushSrc)

GST_ELEMENT_REGISTER_DECLARE(orvixsdksrc);

G_END_DECLS
