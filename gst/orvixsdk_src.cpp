// The source opens its camera on the way to READY (so that controls and identity can be read
// back there), selects the format the caps negotiation settles on, and pushes each borrowed frame
// in a buffer over the backend's own memory (frame_lender.h).
#include "orvixsdk_src.h"

#include <gst/video/video.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera_controls.h"
#include "camera_identity.h"
#include "frame_lender.h"
#include "sdk_errors.h"

GST_DEBUG_CATEGORY_STATIC(orvixsdk_src_debug);
#define GST_CAT_DEFAULT orvixsdk_src_debug

namespace orvixgst {

// One wait for a frame; the streaming thread checks for a stop between waits.
constexpr uint16_t kFrameWaitMs = 100;
// No frame for this long ends the stream with an error.
constexpr int kNoFrameLimitMs = 3000;
// How long the SDK lends a frame; the lender gives it back before the next one is read anyway.
constexpr uint16_t kHoldMs = 5000;

// What the element knows of its open camera; made at the open and dropped at the close.
struct OpenCamera {
  // Shared with the lender, which returns frames to it, and with the controls while they are
  // attached.
  std::shared_ptr<OxCamera> camera;
  CameraIdentity identity;
  std::vector<OxFormat> formats;
  std::unique_ptr<FrameLender> lender;
  // Set only after set_caps has both set the format and started streaming.
  std::optional<OxFormat> format;  // the negotiated one
  bool streaming = false;
  // Nanoseconds per frame at the negotiated rate, used for buffer durations, latency and QoS.
  GstClockTime frameDuration = GST_CLOCK_TIME_NONE;
  // The sequence number of the first frame since the last negotiation; buffer offsets count from
  // it.
  std::optional<uint64_t> firstSequence;
  uint64_t delivered = 0;
  // Written under the object lock because get_property reads it. delivered is used only on the
  // streaming thread.
  uint64_t dropped = 0;
};

struct Settings {
  // OpenTheCamera copies this out; the serial, path and index are read only at the open.
  CameraChoice choice;
  // Holds the values set while closed, and applies them at Attach.
  CameraControls controls;
};

}  // namespace orvixgst

using namespace orvixgst;

struct _GstOrvixSdkSrc {
  GstPushSrc parent;
  // Allocated in init and freed in finalize.
  Settings* settings;  // under the object lock
  OpenCamera* open;    // null while closed; changed only by state changes, read under the object lock
  // unlock sets this and unlock_stop clears it; create reads it atomically before each wait.
  gboolean flushing;
};

enum {
  PROP_0,
  PROP_SERIAL,
  PROP_DEVICE_PATH,
  PROP_DEVICE_INDEX,
  PROP_DEVICE_NAME,
  PROP_FAMILY,
  PROP_HARDWARE_ID,
  PROP_USB_FIRMWARE,
  PROP_SENSOR_FIRMWARE,
  PROP_MCU_FIRMWARE,
  PROP_CONTROLS,
  PROP_CONTROL_RANGES,
  PROP_FRAMES_DROPPED,
  PROP_FRAMES_COPIED,
  // Control properties take ids from here on, in Controls() order, so id - PROP_FIRST_CONTROL is
  // the index CameraControls expects.
  PROP_FIRST_CONTROL,
};

// The template allows any size and rate for the three raw formats and JPEG; get_caps narrows it to
// the open camera's own list.
#define ORVIXSDK_SRC_CAPS                                                                             \
  GST_VIDEO_CAPS_MAKE("{ YUY2, UYVY, NV12 }") "; image/jpeg, width = " GST_VIDEO_SIZE_RANGE ", height = " \
      GST_VIDEO_SIZE_RANGE ", framerate = " GST_VIDEO_FPS_RANGE

static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(ORVIXSDK_SRC_CAPS));

G_DEFINE_TYPE(GstOrvixSdkSrc, gst_orvixsdk_src, GST_TYPE_PUSH_SRC)
GST_ELEMENT_REGISTER_DEFINE(orvixsdksrc, "orvixsdksrc", GST_RANK_PRIMARY, GST_TYPE_ORVIXSDK_SRC)

namespace {

// Posts an error with the SDK's text as the debug detail.
void PostError(GstOrvixSdkSrc* self, GQuark domain, gint code, const std::string& text, const SdkErrors& sdk) {
  // sdk.Text builds the detail from the text. gst_element_message_full takes ownership of both
  // duplicated strings.
  const std::string detail = sdk.Text(text);
  gst_element_message_full(GST_ELEMENT(self), GST_MESSAGE_ERROR, domain, code, g_strdup(text.c_str()),
                           g_strdup(detail.c_str()), __FILE__, GST_FUNCTION, __LINE__);
}

// A control the camera refused: a warning, the SDK's text as its detail.
void PostWarning(GstOrvixSdkSrc* self, const std::string& text, const SdkErrors& sdk) {
  const std::string detail = sdk.Text(text);
  gst_element_message_full(GST_ELEMENT(self), GST_MESSAGE_WARNING, GST_RESOURCE_ERROR,
                           GST_RESOURCE_ERROR_SETTINGS, g_strdup(text.c_str()), g_strdup(detail.c_str()), __FILE__,
                           GST_FUNCTION, __LINE__);
}

// Joins the discovery name and the path as "name (path)" for every message about the camera.
std::string CameraName(const OpenCamera& open) { return open.identity.name + " (" + open.identity.path + ")"; }

bool OpenTheCamera(GstOrvixSdkSrc* self) {
  GST_OBJECT_LOCK(self);
  // The choice is copied so that the search and the open below, which can be slow, run without the
  // object lock.
  const CameraChoice choice = self->settings->choice;
  GST_OBJECT_UNLOCK(self);

  SdkErrors sdk;
  std::string error, discoveryName;
  auto camera = FindCamera(choice, discoveryName, error);
  if (!camera) {
    PostError(self, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, error, sdk);
    return false;
  }
  // A camera that was found but cannot be opened is released by its shared_ptr on return.
  if (OxOpen(camera) != 0) {
    PostError(self, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ, "Cannot open " + discoveryName, sdk);
    return false;
  }
  auto open = std::make_unique<OpenCamera>();
  open->camera = camera;
  open->identity = Identify(camera, discoveryName);
  if (OxGetFormatList(camera, open->formats) != 0 || open->formats.empty()) {
    PostError(self, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_SETTINGS, "Cannot list the formats of " + CameraName(*open),
              sdk);
    // This is the one failure that happens after a successful open, so it is the only one that
    // closes the camera.
    OxClose(camera);
    return false;
  }
  open->lender = std::make_unique<FrameLender>(camera);
  std::string controlErrors;
  // Attach sends the pending values to the camera, and the settings are guarded by the object
  // lock; open is published under the same lock.
  GST_OBJECT_LOCK(self);
  SdkErrors attach;
  self->settings->controls.Attach(camera, controlErrors);
  self->open = open.release();
  GST_OBJECT_UNLOCK(self);
  // Refused controls do not fail the open. They become one warning, posted after the lock is
  // released.
  if (!controlErrors.empty()) PostWarning(self, controlErrors, attach);
  GST_INFO_OBJECT(self, "opened %s", CameraName(*self->open).c_str());
  return true;
}

void StopTheStream(OpenCamera& open) {
  // Both callers can reach this with no stream running.
  if (!open.streaming) return;
  // The lent frame must be back before streaming stops; it is copied first when a buffer still
  // holds it.
  open.lender->Reclaim();
  OxStopStreaming(open.camera);
  open.streaming = false;
}

void CloseTheCamera(GstOrvixSdkSrc* self) {
  GST_OBJECT_LOCK(self);
  // Unpublished and detached under the lock first, so property access from here on sees no open
  // camera.
  OpenCamera* open = self->open;
  self->open = nullptr;
  if (open) self->settings->controls.Detach();
  GST_OBJECT_UNLOCK(self);
  if (!open) return;
  StopTheStream(*open);
  open->lender.reset();  // a frame a buffer still holds is copied into it and given back first
  // The lender is already gone at this point, so no frame is returned to a closed camera.
  OxClose(open->camera);
  delete open;
}

std::string StringProperty(GstOrvixSdkSrc* self, std::string CameraIdentity::*field) {
  // Called with the object lock held; returns an empty string while the camera is closed.
  return self->open ? self->open->identity.*field : std::string();
}

}  // namespace

static void gst_orvixsdk_src_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  auto* self = GST_ORVIXSDK_SRC(object);
  std::string errors;
  SdkErrors sdk;
  GST_OBJECT_LOCK(self);
  CameraChoice& choice = self->settings->choice;
  switch (id) {
    // A null string clears the choice.
    case PROP_SERIAL: choice.serial = g_value_get_string(value) ? g_value_get_string(value) : ""; break;
    case PROP_DEVICE_PATH: choice.devicePath = g_value_get_string(value) ? g_value_get_string(value) : ""; break;
    case PROP_DEVICE_INDEX: choice.deviceIndex = g_value_get_int(value); break;
    case PROP_CONTROLS:
      if (const GstStructure* values = gst_value_get_structure(value)) {
        self->settings->controls.SetAll(values, errors);
      }
      break;
    default:
      // Any other id inside the control range is one of the installed control properties.
      if (id >= PROP_FIRST_CONTROL && id - PROP_FIRST_CONTROL < Controls().size()) {
        self->settings->controls.Set(id - PROP_FIRST_CONTROL, value, errors);
      } else {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      }
  }
  GST_OBJECT_UNLOCK(self);
  // Posted after the lock is released. One warning carries every failure of this call.
  if (!errors.empty()) PostWarning(self, errors, sdk);
}

static void gst_orvixsdk_src_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  auto* self = GST_ORVIXSDK_SRC(object);
  GST_OBJECT_LOCK(self);
  const CameraChoice& choice = self->settings->choice;
  switch (id) {
    case PROP_SERIAL:
      // While the camera is open, serial and path report the camera actually chosen. With only
      // device-index set, serial reads the open camera's serial, not the empty choice.
      g_value_set_string(value, self->open ? self->open->identity.serial.c_str() : choice.serial.c_str());
      break;
    case PROP_DEVICE_PATH:
      g_value_set_string(value, self->open ? self->open->identity.path.c_str() : choice.devicePath.c_str());
      break;
    case PROP_DEVICE_INDEX: g_value_set_int(value, choice.deviceIndex); break;
    case PROP_DEVICE_NAME: g_value_set_string(value, StringProperty(self, &CameraIdentity::name).c_str()); break;
    case PROP_FAMILY: g_value_set_string(value, StringProperty(self, &CameraIdentity::family).c_str()); break;
    case PROP_HARDWARE_ID: g_value_set_string(value, StringProperty(self, &CameraIdentity::hardwareId).c_str()); break;
    case PROP_USB_FIRMWARE: g_value_set_string(value, StringProperty(self, &CameraIdentity::usbFirmware).c_str()); break;
    case PROP_SENSOR_FIRMWARE:
      g_value_set_string(value, StringProperty(self, &CameraIdentity::sensorFirmware).c_str());
      break;
    case PROP_MCU_FIRMWARE: g_value_set_string(value, StringProperty(self, &CameraIdentity::mcuFirmware).c_str()); break;
    // take_boxed hands the new structure to the value without copying it again.
    case PROP_CONTROLS: g_value_take_boxed(value, self->settings->controls.Values()); break;
    case PROP_CONTROL_RANGES: g_value_take_boxed(value, self->settings->controls.Ranges()); break;
    case PROP_FRAMES_DROPPED: g_value_set_uint64(value, self->open ? self->open->dropped : 0); break;
    // Copies() takes the desk's mutex while the object lock is held.
    case PROP_FRAMES_COPIED: g_value_set_uint64(value, self->open ? self->open->lender->Copies() : 0); break;
    default:
      if (id >= PROP_FIRST_CONTROL && id - PROP_FIRST_CONTROL < Controls().size()) {
        self->settings->controls.Get(id - PROP_FIRST_CONTROL, value);
      } else {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      }
  }
  GST_OBJECT_UNLOCK(self);
}

static GstStateChangeReturn gst_orvixsdk_src_change_state(GstElement* element, GstStateChange transition) {
  auto* self = GST_ORVIXSDK_SRC(element);
  // The camera opens before the parent's READY step, so caps queries from READY on see its
  // formats. A failed open ends the transition before the parent runs.
  if (transition == GST_STATE_CHANGE_NULL_TO_READY && !OpenTheCamera(self)) return GST_STATE_CHANGE_FAILURE;
  const GstStateChangeReturn result = GST_ELEMENT_CLASS(gst_orvixsdk_src_parent_class)->change_state(element, transition);
  // Closed only after the parent has gone to NULL, when streaming has already stopped.
  if (transition == GST_STATE_CHANGE_READY_TO_NULL) CloseTheCamera(self);
  return result;
}

static GstCaps* gst_orvixsdk_src_get_caps(GstBaseSrc* src, GstCaps* filter) {
  auto* self = GST_ORVIXSDK_SRC(src);
  // Uses the camera's own formats while it is open, and the template before that, so caps can be
  // queried in NULL.
  GstCaps* caps = self->open ? CapsOfFormats(self->open->formats)
                             : gst_pad_get_pad_template_caps(GST_BASE_SRC_PAD(src));
  if (filter) {
    // INTERSECT_FIRST keeps the filter's order of preference.
    GstCaps* filtered = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(caps);
    caps = filtered;
  }
  return caps;
}

static gboolean gst_orvixsdk_src_set_caps(GstBaseSrc* src, GstCaps* caps) {
  auto* self = GST_ORVIXSDK_SRC(src);
  OpenCamera* open = self->open;
  if (!open) return FALSE;
  // Only the first structure is used; the base class hands set_caps fixed caps.
  const auto format = FormatOfCaps(open->formats, gst_caps_get_structure(caps, 0));
  if (!format) {
    GST_ERROR_OBJECT(self, "caps %" GST_PTR_FORMAT " name no format of the camera", caps);
    return FALSE;
  }
  // A renegotiation stops the running stream, which returns any lent frame, before the format
  // changes.
  StopTheStream(*open);
  SdkErrors sdk;
  // On failure streaming stays false, so create answers not-negotiated.
  if (OxSetFormat(open->camera, *format) != 0 || OxStartStreaming(open->camera) != 0) {
    PostError(self, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_SETTINGS,
              "Cannot stream " + std::string(gst_caps_to_string(caps)) + " from " + CameraName(*open), sdk);
    return FALSE;
  }
  open->format = format;
  open->streaming = true;
  // Offsets restart from the first frame in the new format.
  open->firstSequence.reset();
  // At 30 fps this gives 1 s × 1/30 = 33,333,333 ns. A rate of 0 is treated as 30.
  open->frameDuration = gst_util_uint64_scale_int(GST_SECOND, 1, format->framerate > 0 ? format->framerate : 30);
  GST_INFO_OBJECT(self, "streaming %" GST_PTR_FORMAT, caps);
  return TRUE;
}

static gboolean gst_orvixsdk_src_stop(GstBaseSrc* src) {
  auto* self = GST_ORVIXSDK_SRC(src);
  // Stops only the stream; the camera stays open until READY_TO_NULL, so controls and identity
  // stay readable.
  if (self->open) StopTheStream(*self->open);
  return TRUE;
}

static gboolean gst_orvixsdk_src_unlock(GstBaseSrc* src) {
  // create checks this before each 100 ms wait, so a flush ends a pending read within one wait.
  g_atomic_int_set(&GST_ORVIXSDK_SRC(src)->flushing, TRUE);
  return TRUE;
}

static gboolean gst_orvixsdk_src_unlock_stop(GstBaseSrc* src) {
  g_atomic_int_set(&GST_ORVIXSDK_SRC(src)->flushing, FALSE);
  return TRUE;
}

static gboolean gst_orvixsdk_src_query(GstBaseSrc* src, GstQuery* query) {
  auto* self = GST_ORVIXSDK_SRC(src);
  // Answered here only once a format is negotiated. Before that the base class answers, with a min
  // and max of one frame, 33,333,333 ns at 30 fps, once it is.
  if (GST_QUERY_TYPE(query) == GST_QUERY_LATENCY && self->open && self->open->format) {
    // A frame is read once it is complete: one frame time behind its capture.
    gst_query_set_latency(query, TRUE, self->open->frameDuration, self->open->frameDuration);
    return TRUE;
  }
  return GST_BASE_SRC_CLASS(gst_orvixsdk_src_parent_class)->query(src, query);
}

namespace {

// The frame's capture time on the pipeline clock, as running time.
GstClockTime RunningTimeOf(GstOrvixSdkSrc* self, const OxFrameMetadata& metadata) {
  GstClock* clock = gst_element_get_clock(GST_ELEMENT(self));
  if (!clock) return GST_CLOCK_TIME_NONE;
  // The pipeline clock is read just before the monotonic time below, so the two readings are as
  // close together as possible.
  const GstClockTime now = gst_clock_get_time(clock);
  gst_object_unref(clock);
  // The SDK stamps frames on the monotonic clock, as g_get_monotonic_time counts; a frame without
  // a stamp counts as captured now.
  const gint64 nowMonotonicUs = g_get_monotonic_time();
  // A stamp from 40 ms ago gives ageUs of 40000. A stamp of 0, or one in the future, gives no age.
  const gint64 ageUs = metadata.hostTimestampUs ? nowMonotonicUs - static_cast<gint64>(metadata.hostTimestampUs) : 0;
  const GstClockTime age = ageUs > 0 ? static_cast<GstClockTime>(ageUs) * GST_USECOND : 0;
  // With a clock time of 10 s, an age of 40 ms and a base time of 2 s, the running time is 7.96 s;
  // results below zero are clamped to 0.
  const GstClockTime captured = now > age ? now - age : 0;
  const GstClockTime base = gst_element_get_base_time(GST_ELEMENT(self));
  return captured > base ? captured - base : 0;
}

void PostFramesLost(GstOrvixSdkSrc* self, const OpenCamera& open, GstClockTime pts, uint32_t lost) {
  // A live QoS message: the running time and the timestamp are the frame's PTS, the stream time is
  // unknown, and the duration is one frame.
  GstMessage* qos = gst_message_new_qos(GST_OBJECT(self), TRUE, pts, GST_CLOCK_TIME_NONE, pts, open.frameDuration);
  // Counted in buffers: the buffers delivered so far against the total the camera reported as
  // lost.
  gst_message_set_qos_stats(qos, GST_FORMAT_BUFFERS, open.delivered, open.dropped);
  gst_element_post_message(GST_ELEMENT(self), qos);
  GST_DEBUG_OBJECT(self, "%u frames lost before this one", lost);
}

}  // namespace

static GstFlowReturn gst_orvixsdk_src_create(GstPushSrc* src, GstBuffer** out) {
  auto* self = GST_ORVIXSDK_SRC(src);
  OpenCamera* open = self->open;
  // There is no stream before caps are set, or after a set_caps that failed.
  if (!open || !open->streaming) return GST_FLOW_NOT_NEGOTIATED;
  // The SDK lends one frame at a time, so the last frame handed out goes back, copied first if
  // needed, before the next borrow.
  open->lender->Reclaim();
  OxBorrowedFrame frame;
  OX_CAPTURE_RESULT result = OX_CAPTURE_NO_FRAME;
  SdkErrors sdk;
  // With 100 ms waits and a 3000 ms limit, the error comes after 30 empty waits; a flush is
  // checked before each wait.
  for (int waited = 0; result == OX_CAPTURE_NO_FRAME; waited += kFrameWaitMs) {
    if (g_atomic_int_get(&self->flushing)) return GST_FLOW_FLUSHING;
    if (waited >= kNoFrameLimitMs) {
      PostError(self, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ,
                "No frame from " + CameraName(*open) + " for " + std::to_string(kNoFrameLimitMs) + " ms", sdk);
      return GST_FLOW_ERROR;
    }
    result = OxBorrowImage(open->camera, frame, kFrameWaitMs, kHoldMs);
  }
  if (result != OX_CAPTURE_SUCCESS) {
    // Busy and failed results are reported as the camera being gone or taken. Every other result
    // is reported as a failed read.
    const bool gone = result == OX_CAPTURE_DEVICE_BUSY || result == OX_CAPTURE_FAILED;
    PostError(self, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ,
              (gone ? "Camera gone or taken: " : "Reading a frame failed: ") + CameraName(*open) + " (result " +
                  std::to_string(static_cast<int>(result)) + ")",
              sdk);
    return GST_FLOW_ERROR;
  }
  GstBuffer* buffer = gst_buffer_new();
  // The buffer holds the only reference to the wrapped memory. When the pipeline frees it, the
  // frame goes back, unless Reclaim has already copied it.
  gst_buffer_append_memory(buffer, open->lender->Wrap(frame));
  const OxFrameMetadata& metadata = frame.metadata;
  if (!open->firstSequence) open->firstSequence = metadata.sequence;
  const GstClockTime pts = RunningTimeOf(self, metadata);
  GST_BUFFER_PTS(buffer) = pts;
  GST_BUFFER_DURATION(buffer) = open->frameDuration;
  // With a first sequence of 1000 and this frame at 1005, the offset is 5 and the offset end 6, so
  // lost frames leave gaps in the offsets.
  GST_BUFFER_OFFSET(buffer) = metadata.sequence - *open->firstSequence;
  GST_BUFFER_OFFSET_END(buffer) = GST_BUFFER_OFFSET(buffer) + 1;
  ++open->delivered;
  if (metadata.droppedFrames > 0) {
    // Frames lost before this one mark a discontinuity for downstream elements.
    GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    GST_OBJECT_LOCK(self);
    open->dropped += metadata.droppedFrames;
    GST_OBJECT_UNLOCK(self);
    PostFramesLost(self, *open, pts, metadata.droppedFrames);
  }
  *out = buffer;
  return GST_FLOW_OK;
}

static void gst_orvixsdk_src_finalize(GObject* object) {
  auto* self = GST_ORVIXSDK_SRC(object);
  // Covers an element freed without reaching NULL; does nothing when the camera is already closed.
  CloseTheCamera(self);
  delete self->settings;
  G_OBJECT_CLASS(gst_orvixsdk_src_parent_class)->finalize(object);
}

static void gst_orvixsdk_src_init(GstOrvixSdkSrc* self) {
  self->settings = new Settings;
  self->open = nullptr;
  self->flushing = FALSE;
  // As a live source it produces frames only in PLAYING, and its timestamps are running times.
  gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
  gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
}

static void InstallString(GObjectClass* klass, guint id, const char* name, const char* blurb, bool writable) {
  // Writable strings can change only up to READY, which is when the camera is opened from them.
  const auto flags = static_cast<GParamFlags>((writable ? G_PARAM_READWRITE | GST_PARAM_MUTABLE_READY : G_PARAM_READABLE) |
                                              G_PARAM_STATIC_STRINGS);
  g_object_class_install_property(klass, id, g_param_spec_string(name, name, blurb, "", flags));
}

static void gst_orvixsdk_src_class_init(GstOrvixSdkSrcClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
  GstPushSrcClass* push = GST_PUSH_SRC_CLASS(klass);

  object->set_property = gst_orvixsdk_src_set_property;
  object->get_property = gst_orvixsdk_src_get_property;
  object->finalize = gst_orvixsdk_src_finalize;

  InstallString(object, PROP_SERIAL, "serial",
                "The camera with this USB serial number", true);
  InstallString(object, PROP_DEVICE_PATH, "device-path", "The camera at this path (OxGetDevicePath)", true);
  g_object_class_install_property(
      object, PROP_DEVICE_INDEX,
      g_param_spec_int("device-index", "device-index",
                       "The camera at this discovery index when no serial or path is given (-1: the first)", -1,
                       G_MAXINT, -1,
                       static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY)));
  InstallString(object, PROP_DEVICE_NAME, "device-name", "The open camera's discovery name", false);
  InstallString(object, PROP_FAMILY, "family", "The open camera's family: PAXI, PAXS or UVC", false);
  InstallString(object, PROP_HARDWARE_ID, "hardware-id", "The open camera's vid_XXXX&pid_YYYY", false);
  InstallString(object, PROP_USB_FIRMWARE, "usb-firmware-version", "The FX3 bridge's firmware (PAXI, PAXS)", false);
  InstallString(object, PROP_SENSOR_FIRMWARE, "sensor-firmware-version", "The bootdata firmware (PAXI, PAXS)", false);
  InstallString(object, PROP_MCU_FIRMWARE, "mcu-firmware-version", "The micro-controller's firmware (PAXS)", false);
  // Unlike the camera choice, controls can be written in PLAYING; they go to the camera while it
  // is open.
  g_object_class_install_property(
      object, PROP_CONTROLS,
      g_param_spec_boxed("controls", "controls",
                         "Several controls at once by property name (controls,brightness=10,isp-flip=1); read: every "
                         "control the camera has",
                         GST_TYPE_STRUCTURE,
                         static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING)));
  g_object_class_install_property(
      object, PROP_CONTROL_RANGES,
      g_param_spec_boxed("control-ranges", "control-ranges", "The open camera's range of each control it has",
                         GST_TYPE_STRUCTURE, static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      object, PROP_FRAMES_DROPPED,
      g_param_spec_uint64("frames-dropped", "frames-dropped", "Frames the camera sent that no buffer carried", 0,
                          G_MAXUINT64, 0, static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      object, PROP_FRAMES_COPIED,
      g_param_spec_uint64("frames-copied", "frames-copied",
                          "Frames copied out of the backend's memory because the pipeline still held them", 0,
                          G_MAXUINT64, 0, static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
  // Installed last, with ids from PROP_FIRST_CONTROL on, to match the range checks in set_property
  // and get_property.
  InstallControlProperties(object, PROP_FIRST_CONTROL);

  gst_element_class_set_static_metadata(element, "OrvixSDK camera source", "Source/Video",
                                        "Streams from a PAXI, PAXS or UVC camera through OrvixSDK", "OrvixSDK");
  gst_element_class_add_static_pad_template(element, &src_template);
  element->change_state = gst_orvixsdk_src_change_state;

  base->get_caps = gst_orvixsdk_src_get_caps;
  base->set_caps = gst_orvixsdk_src_set_caps;
  base->stop = gst_orvixsdk_src_stop;
  base->unlock = gst_orvixsdk_src_unlock;
  base->unlock_stop = gst_orvixsdk_src_unlock_stop;
  base->query = gst_orvixsdk_src_query;
  push->create = gst_orvixsdk_src_create;

  GST_DEBUG_CATEGORY_INIT(orvixsdk_src_debug, "orvixsdksrc", 0, "OrvixSDK camera source");
}
