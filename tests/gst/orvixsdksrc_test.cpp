// orvixsdksrc and the device provider in pipelines against the emulated cameras (paxi, paxs, uvc),
// loaded from the build tree like any installed plugin. Each case runs in a process of its own
// (gst-check forks), so every case starts with fresh cameras.
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "camemu/inspector.h"
#include "camemu/world.h"
#include "orvixsdk/orvixsdk.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
// Last: gstcheck.h defines fail(), which the standard streams' headers must not see.
#include <gst/check/gstcheck.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPaxi = 0;
constexpr int kPaxs = 1;
constexpr int kUvc = 2;

GstElement* Pipeline(const std::string& description) {
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  fail_unless(pipeline && !error, "%s: %s", description.c_str(), error ? error->message : "");
  return pipeline;
}

GstElement* Named(GstElement* pipeline, const char* name) {
  GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), name);
  fail_unless(element != nullptr, "no element %s", name);
  gst_object_unref(element);  // the pipeline keeps it
  return element;
}

// The first message of one of the types within `timeout`, or null.
GstMessage* WaitFor(GstElement* pipeline, int types, GstClockTime timeout = 10 * GST_SECOND) {
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_timed_pop_filtered(bus, timeout, static_cast<GstMessageType>(types));
  gst_object_unref(bus);
  return message;
}

void ExpectEos(GstElement* pipeline) {
  GstMessage* message = WaitFor(pipeline, GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
  fail_unless(message != nullptr, "neither EOS nor an error");
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    fail("error: %s (%s)", error->message, debug);
  }
  gst_message_unref(message);
}

void Stop(GstElement* pipeline) {
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

// An orvixsdksrc with these properties cannot open its camera and posts `expected`.
void ExpectOpenError(const std::string& properties, const char* expected) {
  GstElement* pipeline = Pipeline("orvixsdksrc " + properties + " ! fakesink");
  fail_unless_equals_int(gst_element_set_state(pipeline, GST_STATE_READY), GST_STATE_CHANGE_FAILURE);
  GstMessage* message = WaitFor(pipeline, GST_MESSAGE_ERROR, 0);
  fail_unless(message != nullptr, "%s: no error message", properties.c_str());
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  fail_unless_equals_string(error->message, expected);
  g_error_free(error);
  gst_message_unref(message);
  Stop(pipeline);
}

// What a fakesink's handoffs saw.
struct Seen {
  std::vector<GstClockTime> pts;
  std::vector<guint64> offsets;
  std::vector<gsize> sizes;
  std::vector<bool> discont;
  int frameMemories = 0;  // buffers over the backend's own memory
  bool jpeg = true;       // every buffer starts with a JPEG start-of-image marker
  bool keepFirst = false;
  GstBuffer* first = nullptr;  // kept when keepFirst, with its bytes as they came
  std::vector<uint8_t> firstBytes;
  ~Seen() {
    if (first) gst_buffer_unref(first);
  }
};

std::vector<uint8_t> BytesOf(GstBuffer* buffer) {
  std::vector<uint8_t> bytes(gst_buffer_get_size(buffer));
  gst_buffer_extract(buffer, 0, bytes.data(), bytes.size());
  return bytes;
}

void OnHandoff(GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
  auto* seen = static_cast<Seen*>(data);
  seen->pts.push_back(GST_BUFFER_PTS(buffer));
  seen->offsets.push_back(GST_BUFFER_OFFSET(buffer));
  seen->sizes.push_back(gst_buffer_get_size(buffer));
  seen->discont.push_back(GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT));
  if (gst_buffer_n_memory(buffer) == 1 && gst_memory_is_type(gst_buffer_peek_memory(buffer, 0), "OrvixSdkFrame")) {
    ++seen->frameMemories;
  }
  guint8 head[2] = {};
  gst_buffer_extract(buffer, 0, head, 2);
  seen->jpeg = seen->jpeg && head[0] == 0xFF && head[1] == 0xD8;
  if (seen->keepFirst && !seen->first) {
    seen->first = gst_buffer_ref(buffer);
    seen->firstBytes = BytesOf(buffer);
  }
}

// The first buffer, kept to the end, still holds the frame it came with.
void ExpectFirstUnchanged(Seen& seen) {
  fail_unless(seen.first && BytesOf(seen.first) == seen.firstBytes, "the first buffer changed");
}

void Watch(GstElement* pipeline, Seen& seen) {
  GstElement* sink = Named(pipeline, "sink");
  g_object_set(sink, "signal-handoffs", TRUE, nullptr);
  g_signal_connect(sink, "handoff", G_CALLBACK(OnHandoff), &seen);
}

// The caps the camera at `index` offers, read from the element once it opened the camera.
GstCaps* CameraCaps(int index) {
  GstElement* source = gst_element_factory_make("orvixsdksrc", nullptr);
  g_object_set(source, "device-index", index, nullptr);
  fail_unless_equals_int(gst_element_set_state(source, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
  GstPad* pad = gst_element_get_static_pad(source, "src");
  GstCaps* caps = gst_pad_query_caps(pad, nullptr);
  gst_object_unref(pad);
  gst_element_set_state(source, GST_STATE_NULL);
  gst_object_unref(source);
  return caps;
}

size_t ExpectedSize(const GstStructure* s) {
  int width = 0, height = 0;
  gst_structure_get_int(s, "width", &width);
  gst_structure_get_int(s, "height", &height);
  const char* format = gst_structure_get_string(s, "format");
  if (!format) return 0;  // JPEG: any size
  return static_cast<size_t>(width) * height * (g_str_equal(format, "NV12") ? 3 : 4) / 2;
}

// The luma plane of a YUY2 frame.
struct Luma {
  int width = 0, height = 0;
  std::vector<uint8_t> y;
  int At(int x, int row) const { return y[static_cast<size_t>(row) * width + x]; }
};

Luma LumaOf(GstSample* sample) {
  GstVideoInfo info;
  gst_video_info_from_caps(&info, gst_sample_get_caps(sample));
  GstMapInfo map;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  fail_unless(gst_buffer_map(buffer, &map, GST_MAP_READ));
  Luma luma{info.width, info.height, {}};
  for (gsize i = 0; i < map.size; i += 2) luma.y.push_back(map.data[i]);
  gst_buffer_unmap(buffer, &map);
  return luma;
}

double Mean(const Luma& luma) {
  double sum = 0;
  for (uint8_t v : luma.y) sum += v;
  return sum / static_cast<double>(luma.y.size());
}

// Mean absolute difference of `a` from `b`, or from `b` upside down.
double Difference(const Luma& a, const Luma& b, bool upsideDown) {
  double sum = 0;
  for (int row = 0; row < a.height; ++row) {
    for (int x = 0; x < a.width; ++x) sum += std::abs(a.At(x, row) - b.At(x, upsideDown ? b.height - 1 - row : row));
  }
  return sum / static_cast<double>(a.y.size());
}

// The picture a few frames after now: what a control set before shows in.
Luma LaterPicture(GstElement* appsink) {
  Luma luma;
  for (int i = 0; i < 3; ++i) {
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(appsink));
    fail_unless(sample != nullptr);
    luma = LumaOf(sample);
    gst_sample_unref(sample);
  }
  return luma;
}

}  // namespace

// Every format of a camera: PLAYING, N buffers of the caps' size with increasing timestamps and
// offsets, EOS; the buffers wrap the backend's frames.
void StreamEveryFormat(int camera) {
  constexpr int kBuffers = 3;
  GstCaps* caps = CameraCaps(camera);
  fail_unless(gst_caps_get_size(caps) >= 6, "camera %d: %" GST_PTR_FORMAT, camera, caps);
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    const GstStructure* structure = gst_caps_get_structure(caps, i);
    gchar* text = gst_structure_to_string(structure);
    GstElement* pipeline = Pipeline("orvixsdksrc device-index=" + std::to_string(camera) +
                                    " num-buffers=" + std::to_string(kBuffers) +
                                    " ! capsfilter name=filter ! fakesink name=sink enable-last-sample=false");
    GstCaps* one = gst_caps_new_full(gst_structure_copy(structure), nullptr);
    g_object_set(Named(pipeline, "filter"), "caps", one, nullptr);
    gst_caps_unref(one);
    Seen seen;
    Watch(pipeline, seen);
    fail_unless(gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);
    ExpectEos(pipeline);
    fail_unless_equals_int(seen.pts.size(), kBuffers);
    for (int b = 0; b < kBuffers; ++b) {
      const size_t expected = ExpectedSize(structure);
      if (expected) {
        fail_unless_equals_uint64(seen.sizes[b], expected);
      } else {
        fail_unless(seen.sizes[b] > 0 && seen.jpeg, "%s: no JPEG", text);
      }
      fail_unless(GST_CLOCK_TIME_IS_VALID(seen.pts[b]));
      if (b > 0) {
        fail_unless(seen.pts[b] > seen.pts[b - 1], "%s: timestamps not increasing", text);
        fail_unless(seen.offsets[b] > seen.offsets[b - 1], "%s: offsets not increasing", text);
      }
    }
    fail_unless_equals_int(seen.frameMemories, kBuffers);
    Stop(pipeline);
    g_free(text);
  }
  gst_caps_unref(caps);
}

GST_START_TEST(every_format_of_the_paxi_camera_streams) { StreamEveryFormat(kPaxi); }
GST_END_TEST;

GST_START_TEST(every_format_of_the_paxs_camera_streams) { StreamEveryFormat(kPaxs); }
GST_END_TEST;

GST_START_TEST(every_format_of_the_uvc_camera_streams) { StreamEveryFormat(kUvc); }
GST_END_TEST;

// The buffers are the backend's frames: nothing is copied when the sink lets go of each buffer
// before the next; a sink that keeps its last sample makes the source copy each one, and a buffer
// kept to the end keeps its picture.
GST_START_TEST(borrowed_frames_are_not_copied) {
  constexpr int kBuffers = 20;
  for (const bool keepLast : {false, true}) {
    GstElement* pipeline = Pipeline("orvixsdksrc name=src num-buffers=" + std::to_string(kBuffers) +
                                    " ! fakesink name=sink enable-last-sample=" + (keepLast ? "true" : "false"));
    Seen seen;
    seen.keepFirst = keepLast;
    Watch(pipeline, seen);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    ExpectEos(pipeline);
    guint64 copies = 0;
    g_object_get(Named(pipeline, "src"), "frames-copied", &copies, nullptr);
    fail_unless_equals_int(seen.frameMemories, kBuffers);
    fail_unless_equals_uint64(copies, keepLast ? kBuffers - 1 : 0);
    if (keepLast) ExpectFirstUnchanged(seen);
    Stop(pipeline);
  }
}
GST_END_TEST;

// UVC brightness on the plain camera brightens the picture; ISP flip on the PAXI turns it upside down.
GST_START_TEST(controls_change_the_next_pictures) {
  struct Case {
    int camera;
    const char* property;
    int value;  // 0: the camera's maximum
  };
  for (const Case& c : {Case{kUvc, "brightness", 0}, Case{kPaxi, "isp-flip", 2}}) {
    GstElement* pipeline = Pipeline("orvixsdksrc name=src device-index=" + std::to_string(c.camera) +
                                    " ! video/x-raw,format=YUY2,width=640,height=480 ! appsink name=sink "
                                    "max-buffers=1 drop=true sync=false");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstElement* source = Named(pipeline, "src");
    GstElement* sink = Named(pipeline, "sink");
    const Luma before = LaterPicture(sink);
    GstStructure* ranges = nullptr;
    g_object_get(source, "control-ranges", &ranges, nullptr);
    const GValue* range = gst_structure_get_value(ranges, c.property);
    fail_unless(range && GST_VALUE_HOLDS_INT_RANGE(range), "%s has no range", c.property);
    const int value = c.value ? c.value : gst_value_get_int_range_max(range);
    gst_structure_free(ranges);
    g_object_set(source, c.property, value, nullptr);
    int readBack = 0;
    g_object_get(source, c.property, &readBack, nullptr);
    fail_unless_equals_int(readBack, value);
    const Luma after = LaterPicture(sink);
    if (g_str_equal(c.property, "brightness")) {
      fail_unless(Mean(after) > Mean(before) + 20, "brightness: mean luma %f -> %f", Mean(before), Mean(after));
    } else {
      // The moving square and the frame counter aside, the picture is the one before upside down.
      const double flipped = Difference(after, before, true), same = Difference(after, before, false);
      fail_unless(flipped < 3 && same > 20, "flip: %f from the picture upside down, %f from the picture", flipped,
                  same);
    }
    Stop(pipeline);
  }
}
GST_END_TEST;

// Controls set before the camera opens are applied at the open and read back from the camera,
// several at once through the structure too; identity comes from the camera.
GST_START_TEST(properties_read_back_from_the_camera) {
  GstElement* source = gst_element_factory_make("orvixsdksrc", nullptr);
  g_object_set(source, "device-index", kPaxi, "isp-flip", 1, nullptr);
  fail_unless_equals_int(gst_element_set_state(source, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
  int flip = 0;
  g_object_get(source, "isp-flip", &flip, nullptr);
  fail_unless_equals_int(flip, 1);

  GstStructure* several = gst_structure_from_string("controls,isp-flip=0,brightness=3", nullptr);
  g_object_set(source, "controls", several, nullptr);
  gst_structure_free(several);
  GstStructure* values = nullptr;
  g_object_get(source, "controls", &values, nullptr);
  int brightness = -1;
  fail_unless(gst_structure_get_int(values, "isp-flip", &flip) && flip == 0);
  fail_unless(gst_structure_get_int(values, "brightness", &brightness) && brightness == 3);
  gst_structure_free(values);

  gchar *family = nullptr, *name = nullptr, *firmware = nullptr;
  g_object_get(source, "family", &family, "device-name", &name, "usb-firmware-version", &firmware, nullptr);
  fail_unless_equals_string(family, "PAXI");
  fail_unless(g_str_has_prefix(name, "PAXI"), "name %s", name);
  fail_unless(firmware && *firmware, "no bridge firmware version");
  g_free(family);
  g_free(name);
  g_free(firmware);
  gst_element_set_state(source, GST_STATE_NULL);
  gst_object_unref(source);
}
GST_END_TEST;

// The camera by serial number, path or index, in that order of precedence (chosen_cameras.yaml:
// two PAXI cameras with serials, a plain one).
GST_START_TEST(cameras_are_chosen_by_serial_path_or_index) {
  struct Case {
    const char* serial;
    const char* path;
    int index;
    const char* openedPath;
    const char* openedSerial;
  };
  const Case cases[] = {
      {"PX0822D3E4F", "", -1, "camemu:1", "PX0822D3E4F"}, {"PX0822A1B2C", "camemu:2", 1, "camemu:0", "PX0822A1B2C"},
      {"", "camemu:2", 0, "camemu:2", ""},                 {"", "", 1, "camemu:1", "PX0822D3E4F"},
      {"", "", -1, "camemu:0", "PX0822A1B2C"},
  };
  for (const Case& c : cases) {
    GstElement* source = gst_element_factory_make("orvixsdksrc", nullptr);
    g_object_set(source, "serial", c.serial, "device-path", c.path, "device-index", c.index, nullptr);
    fail_unless_equals_int(gst_element_set_state(source, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
    gchar *path = nullptr, *serial = nullptr;
    g_object_get(source, "device-path", &path, "serial", &serial, nullptr);
    fail_unless_equals_string(path, c.openedPath);
    fail_unless_equals_string(serial, c.openedSerial);
    g_free(path);
    g_free(serial);
    gst_element_set_state(source, GST_STATE_NULL);
    gst_object_unref(source);
  }
  ExpectOpenError("serial=PX0822XXXXX", "No camera with serial PX0822XXXXX");
  ExpectOpenError("serial=A1B2C", "No camera with serial A1B2C");  // the discovery name's suffix is no serial
}
GST_END_TEST;

// No such camera: the state change fails with an error message that says so.
GST_START_TEST(a_missing_camera_is_an_error) {
  ExpectOpenError("device-index=7", "No camera at index 7 (3 found)");
  ExpectOpenError("device-path=/dev/video9", "No camera at path /dev/video9");
}
GST_END_TEST;

// A sink slower than the camera: the frames it missed are counted, the next buffer is DISCONT and
// a QoS message carries the count.
GST_START_TEST(a_slow_sink_sees_discont_and_the_drop_count) {
  GstElement* pipeline = Pipeline("orvixsdksrc name=src num-buffers=4 ! identity sleep-time=100000 ! "
                                  "fakesink name=sink enable-last-sample=false");
  Seen seen;
  Watch(pipeline, seen);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstMessage* qos = WaitFor(pipeline, GST_MESSAGE_QOS | GST_MESSAGE_ERROR);
  fail_unless(qos && GST_MESSAGE_TYPE(qos) == GST_MESSAGE_QOS);
  GstFormat format;
  guint64 processed = 0, dropped = 0;
  gst_message_parse_qos_stats(qos, &format, &processed, &dropped);
  fail_unless_equals_int(format, GST_FORMAT_BUFFERS);
  fail_unless(dropped >= 1, "dropped %" G_GUINT64_FORMAT, dropped);
  gst_message_unref(qos);
  ExpectEos(pipeline);
  guint64 total = 0;
  g_object_get(Named(pipeline, "src"), "frames-dropped", &total, nullptr);
  fail_unless(total >= 3, "frames-dropped %" G_GUINT64_FORMAT, total);  // 100 ms a buffer at 30 fps
  bool discont = false;
  for (size_t i = 1; i < seen.discont.size(); ++i) discont = discont || seen.discont[i];
  fail_unless(discont, "no DISCONT after the first buffer");
  fail_unless(seen.offsets.back() - seen.offsets.front() > seen.offsets.size() - 1, "offsets without a gap");
  Stop(pipeline);
}
GST_END_TEST;

// Pulled off the bus while playing: an error within a second with the SDK's text, and the pipeline
// stops cleanly.
GST_START_TEST(an_unplug_ends_the_stream_with_an_error) {
  GstElement* pipeline = Pipeline("orvixsdksrc ! fakesink name=sink enable-last-sample=false");
  Seen seen;
  Watch(pipeline, seen);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  while (seen.pts.size() < 3) g_usleep(10000);
  const auto start = Clock::now();
  camemu::World::Current()->Cameras().at(kPaxi)->Inspect().SetUnplugged(true);
  GstMessage* message = WaitFor(pipeline, GST_MESSAGE_ERROR | GST_MESSAGE_EOS, GST_SECOND);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  fail_unless(message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR, "no error within a second");
  fail_unless(took < 1000, "error after %d ms", static_cast<int>(took));
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  // The SDK's own text comes with the error.
  fail_unless(g_str_has_prefix(error->message, "Camera gone or taken"), "%s", error->message);
  fail_unless(strstr(debug, "device gone") != nullptr, "%s", debug);
  g_error_free(error);
  g_free(debug);
  gst_message_unref(message);
  Stop(pipeline);
}
GST_END_TEST;

// The monitor lists the three cameras with their caps and follows a PAXI restart as a removal and
// an arrival.
GST_START_TEST(the_device_monitor_follows_a_restart) {
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
  fail_unless(gst_device_monitor_start(monitor));
  GList* devices = gst_device_monitor_get_devices(monitor);
  int ours = 0;
  for (GList* item = devices; item; item = item->next) {
    GstStructure* props = gst_device_get_properties(GST_DEVICE(item->data));
    if (props && g_strcmp0(gst_structure_get_string(props, "device.api"), "orvixsdk") == 0) {
      ++ours;
      GstCaps* caps = gst_device_get_caps(GST_DEVICE(item->data));
      fail_unless(caps && gst_caps_get_size(caps) >= 6);
      gst_caps_unref(caps);
    }
    if (props) gst_structure_free(props);
  }
  g_list_free_full(devices, gst_object_unref);
  fail_unless_equals_int(ours, 3);

  GstBus* bus = gst_device_monitor_get_bus(monitor);
  while (GstMessage* listed = gst_bus_pop(bus)) gst_message_unref(listed);  // the cameras found at the start
  std::string path;
  {
    auto camera = OxInitialCameraDevice(kPaxi);
    fail_unless(camera && OxOpen(camera) == 0);
    OxGetDevicePath(camera, path);
    fail_unless_equals_int(OxResetUVC(camera), 0);
    OxClose(camera);
  }
  std::vector<GstMessageType> seen;
  while (seen.size() < 2) {
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 5 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_DEVICE_ADDED | GST_MESSAGE_DEVICE_REMOVED));
    fail_unless(message != nullptr, "the monitor saw %d of the restart's two changes", static_cast<int>(seen.size()));
    GstDevice* device = nullptr;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_ADDED) {
      gst_message_parse_device_added(message, &device);
    } else {
      gst_message_parse_device_removed(message, &device);
    }
    GstStructure* props = gst_device_get_properties(device);
    fail_unless_equals_string(gst_structure_get_string(props, "device.path"), path.c_str());
    gst_structure_free(props);
    gst_object_unref(device);
    seen.push_back(GST_MESSAGE_TYPE(message));
    gst_message_unref(message);
  }
  fail_unless(seen[0] == GST_MESSAGE_DEVICE_REMOVED && seen[1] == GST_MESSAGE_DEVICE_ADDED);
  gst_object_unref(bus);
  gst_device_monitor_stop(monitor);
  gst_object_unref(monitor);
}
GST_END_TEST;

static Suite* orvixsdksrc_suite() {
  Suite* suite = suite_create("orvixsdksrc");
  TCase* tc = tcase_create("general");
  tcase_set_timeout(tc, 60);
  suite_add_tcase(suite, tc);
  tcase_add_test(tc, every_format_of_the_paxi_camera_streams);
  tcase_add_test(tc, every_format_of_the_paxs_camera_streams);
  tcase_add_test(tc, every_format_of_the_uvc_camera_streams);
  tcase_add_test(tc, borrowed_frames_are_not_copied);
  tcase_add_test(tc, controls_change_the_next_pictures);
  tcase_add_test(tc, properties_read_back_from_the_camera);
  tcase_add_test(tc, cameras_are_chosen_by_serial_path_or_index);
  tcase_add_test(tc, a_missing_camera_is_an_error);
  tcase_add_test(tc, a_slow_sink_sees_discont_and_the_drop_count);
  tcase_add_test(tc, an_unplug_ends_the_stream_with_an_error);
  tcase_add_test(tc, the_device_monitor_follows_a_restart);
  return suite;
}

GST_CHECK_MAIN(orvixsdksrc)
