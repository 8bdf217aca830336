/*
 * Publishes each camera the SDK discovers as a GstDevice that carries its caps, identity
 * properties and path, and keeps that list current from hot-plug events. At start every camera is
 * described once, and each is opened briefly to do so. A DeviceWatch then registers the SDK
 * callback, queues the events and handles them on its own thread. It removes devices by path or
 * describes a camera that has just arrived. Each device keeps its path and passes it as
 * device-path to the element it makes or reconfigures. Discovery and description both run under
 * DiscoveryMutex, which the source's FindCamera also takes.
 */
#include "device_provider.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "camera_identity.h"
#include "orvixsdk/orvixsdk.h"

GST_DEBUG_CATEGORY_STATIC(orvixsdk_provider_debug);
#define GST_CAT_DEFAULT orvixsdk_provider_debug

namespace orvixgst {

// Hot-plug events come on an SDK thread that may not call into the SDK's discovery; a thread of
// the provider's own turns them into devices.
class DeviceWatch {
 public:
  explicit DeviceWatch(GstDeviceProvider* provider);
  ~DeviceWatch();

 private:
  // One queued hot-plug event; only its kind and its path are kept.
  struct Event {
    OX_DEVICE_EVENT kind;
    std::string path;
  };
  void Run();

  GstDeviceProvider* provider_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Event> events_;
  // The destructor sets this under mutex_. The worker returns on it even when events are still
  // queued.
  bool stopping_ = false;
  // Declared last, so mutex_, wake_, events_ and stopping_ already exist when the initializer list
  // starts the thread.
  std::thread worker_;
};

}  // namespace orvixgst

using namespace orvixgst;

struct _GstOrvixSdkDevice {
  GstDevice parent;
  // An owned copy of the camera's path, freed in finalize. It is null until DescribeCamera sets
  // it.
  gchar* path;
};

struct _GstOrvixSdkDeviceProvider {
  GstDeviceProvider parent;
  // Exists only between start and stop.
  DeviceWatch* watch;
};

G_DEFINE_TYPE(GstOrvixSdkDevice, gst_orvixsdk_device, GST_TYPE_DEVICE)
G_DEFINE_TYPE(GstOrvixSdkDeviceProvider, gst_orvixsdk_device_provider, GST_TYPE_DEVICE_PROVIDER)
GST_DEVICE_PROVIDER_REGISTER_DEFINE(orvixsdkdeviceprovider, "orvixsdkdeviceprovider", GST_RANK_PRIMARY,
                                    GST_TYPE_ORVIXSDK_DEVICE_PROVIDER)

namespace {

void SetIfKnown(GstStructure* props, const char* key, const std::string& value) {
  // Empty fields, such as firmware that a family lacks, are left out of the properties rather than
  // set as empty strings.
  if (!value.empty()) gst_structure_set(props, key, G_TYPE_STRING, value.c_str(), nullptr);
}

// The device of the camera at a discovery index, with its formats as caps; null when it cannot be
// opened (gone, or held by another application). Called with the discovery mutex held.
GstDevice* DescribeCamera(int index, const std::string& discoveryName) {
  // The camera is opened only to read its formats and identity. It is closed again before the
  // device is built, so the element can open it.
  auto camera = OxInitialCameraDevice(index);
  if (!camera || OxOpen(camera) != 0) return nullptr;
  std::vector<OxFormat> formats;
  OxGetFormatList(camera, formats);
  const CameraIdentity identity = Identify(camera, discoveryName);
  OxClose(camera);

  GstStructure* props = gst_structure_new("orvixsdk-proplist", "device.api", G_TYPE_STRING, "orvixsdk", "device.path",
                                          G_TYPE_STRING, identity.path.c_str(), "device.family", G_TYPE_STRING,
                                          identity.family.c_str(), nullptr);
  SetIfKnown(props, "device.serial", identity.serial);
  SetIfKnown(props, "device.hardware-id", identity.hardwareId);
  SetIfKnown(props, "device.usb-firmware-version", identity.usbFirmware);
  SetIfKnown(props, "device.sensor-firmware-version", identity.sensorFirmware);
  SetIfKnown(props, "device.mcu-firmware-version", identity.mcuFirmware);
  GstCaps* caps = CapsOfFormats(formats);
  // The caps and properties are passed as boxed properties, which take their own copy or
  // reference, so both are released below.
  auto* device = static_cast<GstDevice*>(g_object_new(GST_TYPE_ORVIXSDK_DEVICE, "display-name", identity.name.c_str(),
                                                      "device-class", "Video/Source", "caps", caps, "properties",
                                                      props, nullptr));
  GST_ORVIXSDK_DEVICE(device)->path = g_strdup(identity.path.c_str());
  gst_caps_unref(caps);
  gst_structure_free(props);
  return device;
}

// Every camera there is now; with `path`, only the one at that path.
GList* DescribeCameras(const std::string* path = nullptr) {
  // One lock covers the whole scan, so no source can discover or create a camera between the
  // listing here and the creation of each index below.
  std::lock_guard lock(DiscoveryMutex());
  std::vector<std::string> names;
  const int count = OxDiscoverCameraDevices(names);
  GList* devices = nullptr;
  for (int i = 0; i < count; ++i) {
    // When a path is given, each index is created only to read its path, and only the match is
    // described. An index whose camera cannot be created, or whose path cannot be read, is
    // skipped.
    if (path) {
      auto camera = OxInitialCameraDevice(i);
      std::string at;
      if (!camera || OxGetDevicePath(camera, at) != 0 || at != *path) continue;
    }
    if (GstDevice* device = DescribeCamera(i, names[static_cast<size_t>(i)])) {
      // ref_sink turns the new floating device into the reference that the list owns.
      devices = g_list_append(devices, gst_object_ref_sink(device));
    }
  }
  return devices;
}

}  // namespace

// The initializer list starts worker_ before the callback is registered, so a thread is already
// waiting for the first event.
DeviceWatch::DeviceWatch(GstDeviceProvider* provider) : provider_(provider), worker_([this] { Run(); }) {
  // Runs on the SDK's thread. It only queues the event under the lock and wakes the worker, and
  // never calls back into the SDK. The device name argument is ignored.
  OxSetDeviceEventCallback([this](OX_DEVICE_EVENT kind, const std::string&, const std::string& path) {
    std::lock_guard lock(mutex_);
    events_.push_back({kind, path});
    wake_.notify_one();
  });
}

DeviceWatch::~DeviceWatch() {
  // The callback is unregistered first, so nothing pushes onto the queue while the watch is torn
  // down.
  OxSetDeviceEventCallback(nullptr);
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  // Joining here, before the members are destroyed, keeps the worker from touching mutex_ or
  // events_ after they are gone.
  worker_.join();
}

void DeviceWatch::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The predicate covers both spurious wakeups and notifications that arrived before the wait
    // began.
    wake_.wait(lock, [this] { return stopping_ || !events_.empty(); });
    if (stopping_) return;
    const Event event = events_.front();
    events_.pop_front();
    // The lock is released while the event is handled, so the SDK callback can keep queueing
    // during the slow discovery below.
    lock.unlock();
    if (event.kind == OX_DEVICE_REMOVAL) {
      // The returned list holds its own references and is released below, so a device removed
      // inside the loop stays valid until then.
      GList* devices = gst_device_provider_get_devices(provider_);
      for (GList* item = devices; item; item = item->next) {
        auto* device = GST_ORVIXSDK_DEVICE(item->data);
        // Every listed device at the event's path is removed, not just the first.
        if (event.path == device->path) gst_device_provider_device_remove(provider_, GST_DEVICE(device));
      }
      g_list_free_full(devices, gst_object_unref);
    } else {
      // Every event other than a removal is handled as an arrival, and the camera at that path is
      // described from scratch.
      GList* devices = DescribeCameras(&event.path);
      for (GList* item = devices; item; item = item->next) {
        // The list keeps its own references, so each device gets one more reference for the
        // provider to take.
        gst_device_provider_device_add(provider_, GST_DEVICE(gst_object_ref(item->data)));
      }
      g_list_free_full(devices, gst_object_unref);
    }
    lock.lock();
  }
}

static GstElement* gst_orvixsdk_device_create_element(GstDevice* device, const gchar* name) {
  GstElement* element = gst_element_factory_make("orvixsdksrc", name);
  // A null element, when no factory could make one, is returned as it is.
  if (element) g_object_set(element, "device-path", GST_ORVIXSDK_DEVICE(device)->path, nullptr);
  return element;
}

static gboolean gst_orvixsdk_device_reconfigure_element(GstDevice* device, GstElement* element) {
  // Only device-path changes. The element reads it at its next open, because that property is
  // mutable only up to READY.
  g_object_set(element, "device-path", GST_ORVIXSDK_DEVICE(device)->path, nullptr);
  return TRUE;
}

static void gst_orvixsdk_device_finalize(GObject* object) {
  g_free(GST_ORVIXSDK_DEVICE(object)->path);
  G_OBJECT_CLASS(gst_orvixsdk_device_parent_class)->finalize(object);
}

static void gst_orvixsdk_device_init(GstOrvixSdkDevice* self) { self->path = nullptr; }

static void gst_orvixsdk_device_class_init(GstOrvixSdkDeviceClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = gst_orvixsdk_device_finalize;
  GST_DEVICE_CLASS(klass)->create_element = gst_orvixsdk_device_create_element;
  GST_DEVICE_CLASS(klass)->reconfigure_element = gst_orvixsdk_device_reconfigure_element;
}

// Probing returns the devices without starting a watch; the list and its references pass to the
// caller.
static GList* gst_orvixsdk_device_provider_probe(GstDeviceProvider*) { return DescribeCameras(); }

static gboolean gst_orvixsdk_device_provider_start(GstDeviceProvider* provider) {
  auto* self = GST_ORVIXSDK_DEVICE_PROVIDER(provider);
  // The cameras present now are added before the watch exists; later changes arrive only through
  // events.
  GList* devices = DescribeCameras();
  for (GList* item = devices; item; item = item->next) {
    gst_device_provider_device_add(provider, GST_DEVICE(gst_object_ref(item->data)));
  }
  g_list_free_full(devices, gst_object_unref);
  self->watch = new DeviceWatch(provider);
  return TRUE;
}

static void gst_orvixsdk_device_provider_stop(GstDeviceProvider* provider) {
  auto* self = GST_ORVIXSDK_DEVICE_PROVIDER(provider);
  // Deleting the watch unregisters the callback and joins its thread before this returns.
  delete self->watch;
  self->watch = nullptr;
}

static void gst_orvixsdk_device_provider_init(GstOrvixSdkDeviceProvider* self) { self->watch = nullptr; }

static void gst_orvixsdk_device_provider_class_init(GstOrvixSdkDeviceProviderClass* klass) {
  GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
  provider->probe = gst_orvixsdk_device_provider_probe;
  provider->start = gst_orvixsdk_device_provider_start;
  provider->stop = gst_orvixsdk_device_provider_stop;
  gst_device_provider_class_set_static_metadata(provider, "OrvixSDK camera provider", "Video/Source",
                                                "Lists PAXI, PAXS and UVC cameras through OrvixSDK", "OrvixSDK");
  GST_DEBUG_CATEGORY_INIT(orvixsdk_provider_debug, "orvixsdkdeviceprovider", 0, "OrvixSDK device provider");
}
