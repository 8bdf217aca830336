/*
 * Exposes one SDK camera to Python as the Camera class. The constructor gets a handle from a
 * discovery index, or from a serial through OxFindCameraDevice. Open, Close and Release track
 * `open_`, and the selected format is cached until a close. Each SDK call copies the shared handle
 * and goes through Checked or CallSdk, which raise on failure. While an array over a borrowed
 * frame is alive, closing, stopping and releasing are refused. The bindings are grouped into
 * lifecycle, information and firmware here, and frames and controls elsewhere.
 */
#include "camera.h"

#include <pybind11/stl.h>

#include <string>

#include "bindings.h"
#include "headers.h"
#include "progress.h"
#include "sdk_call.h"

namespace orvixpy {

// The predicate makes a null handle the failure case, so the constructor raises instead of holding
// an empty handle.
Camera::Camera(int index) : index_(index) {
  handle_ = CallSdk("OxInitialCameraDevice", [&] { return OxInitialCameraDevice(index); },
                    [](const std::shared_ptr<OxCamera>& camera) { return !camera; });
}

// Dropping the last handle may block until the stream ends. The GIL is released so that other
// Python threads keep running meanwhile.
Camera::~Camera() {
  // The last handle closes the camera, which may wait for the stream to end.
  py::gil_scoped_release release;
  handle_.reset();
}

void Camera::Open() {
  // The local copy keeps the SDK object alive for the whole call, even if `handle_` is reset
  // during it.
  const auto handle = handle_;
  Checked("OxOpen", [&] { return OxOpen(handle); });
  // This line is reached only when Checked did not raise, so `open_` never claims a failed open.
  open_ = true;
}

void Camera::Close() {
  RefuseWhileLent("closing the camera");
  const auto handle = handle_;
  Checked("OxClose", [&] { return OxClose(handle); });
  open_ = false;
  // Forgetting the format makes StreamedFormat ask the camera again after the next open.
  format_.reset();
}

void Camera::Release() {
  RefuseWhileLent("releasing the camera");
  // Unlike Close, Release ignores the OxClose status, so the handle is dropped even when closing
  // fails.
  if (open_) {
    const auto handle = handle_;
    py::gil_scoped_release release;
    OxClose(handle);
  }
  open_ = false;
  // Other holders of the shared handle, such as a call still running, keep the object until they
  // finish. Later calls through this Camera see an empty handle.
  handle_.reset();
}

void Camera::SetFormat(const OxFormat& format) {
  const auto handle = handle_;
  Checked("OxSetFormat", [&] { return OxSetFormat(handle, format); });
  format_ = format;
}

OxFormat Camera::StreamedFormat() {
  // With no format selected, the camera's first listed format is taken and cached, so later reads
  // don't query the camera again.
  if (!format_) {
    const auto handle = handle_;
    std::vector<OxFormat> formats;
    Checked("OxGetFormatList", [&] { return OxGetFormatList(handle, formats); });
    // An empty list is raised as an SdkError with status -1, because `front()` would be undefined
    // on it.
    if (formats.empty()) throw SdkError("OxGetFormatList", -1, "the camera lists no formats");
    format_ = formats.front();
  }
  return *format_;
}

void Camera::StartStreaming() {
  // Resolving the format before the stream starts lets a listing failure raise first. It also lets
  // `format` then report what is streamed.
  StreamedFormat();
  const auto handle = handle_;
  Checked("OxStartStreaming", [&] { return OxStartStreaming(handle); });
}

void Camera::StopStreaming() {
  RefuseWhileLent("stopping the stream");
  const auto handle = handle_;
  Checked("OxStopStreaming", [&] { return OxStopStreaming(handle); });
}

void Camera::TrackLentArray(const py::object& array) {
  // Arrays that have died are pruned on each call, so the list only grows with arrays that are
  // still alive.
  std::erase_if(lent_, [](const py::weakref& ref) { return ref().is_none(); });
  lent_.emplace_back(array);
}

void Camera::RefuseWhileLent(const char* what) {
  // A weak reference that resolves to None means its array is gone and no longer pins the frame's
  // memory.
  std::erase_if(lent_, [](const py::weakref& ref) { return ref().is_none(); });
  if (!lent_.empty()) {
    throw py::buffer_error(std::string("an array over a borrowed frame is still alive; ") + what +
                           " would free its memory (keep a copy instead: array.copy())");
  }
}

namespace {

// A version of exactly 2 reads the V2 header. Any other non-negative version reads the V3 header,
// and a negative one raises in CallSdk.
py::dict BootdataHeader(const Camera& camera) {
  const auto handle = camera.Handle();
  const int version = CallSdk("OxGetHeaderVersion", [&] { return OxGetHeaderVersion(handle); },
                              [](int v) { return v < 0; });
  if (version == 2) {
    auto header = std::make_unique<OxHeaderV2>();
    Checked("OxGetBootdataHeaderV2", [&] { return OxGetBootdataHeaderV2(handle, header); });
    return HeaderDict(*header);
  }
  auto header = std::make_unique<OxHeaderV3>();
  Checked("OxGetBootdataHeaderV3", [&] { return OxGetBootdataHeaderV3(handle, header); });
  return HeaderDict(*header);
}

void UpgradeSensor(const Camera& camera, const std::string& path, py::object progress) {
  // The Python progress function is wrapped. The callback taken from it is what the SDK calls with
  // each percentage.
  Progress report(std::move(progress));
  const auto callback = report.Function();
  const auto handle = camera.Handle();
  CheckedReading("OxUpgradeSensorFW", path, [&] { return OxUpgradeSensorFW(handle, path, callback); });
  // This runs only after the SDK call has returned and been checked.
  report.RaiseIfFailed();
}

void BindLifecycle(py::class_<Camera>& c) {
  c.def(py::init<int>(), py::arg("index"), "The camera at a discovery index (not yet open)")
      .def(py::init([](const std::string& serial) {
             // The serial is resolved to a discovery index, and a negative index raises. The
             // camera is then built from that index exactly as `Camera(index)` would be.
             return std::make_unique<Camera>(CallSdk("OxFindCameraDevice", [&] { return OxFindCameraDevice(serial); },
                                                     [](int index) { return index < 0; }));
           }),
           py::kw_only(), py::arg("serial"),
           "The camera with this USB serial number or device path, wherever it is in the list (not yet open)")
      .def_property_readonly("index", &Camera::Index, "The discovery index the camera was made from")
      .def_property_readonly("is_open", &Camera::IsOpen, "Whether the camera is open (open() or the with block)")
      .def("open", &Camera::Open, "Open the camera for streaming and controls (the with block does it)")
      .def("close", &Camera::Close, "Close the camera (stops a stream); open again with open()")
      .def("release", &Camera::Release, "Close if open and drop the handle; later calls fail")
      .def("__enter__",
           [](Camera& camera) -> Camera& {
             // Entering a `with` block on a camera that is already open does not open it a second
             // time.
             if (!camera.IsOpen()) camera.Open();
             return camera;
           })
      .def("__exit__",
           [](Camera& camera, py::args) {
             // The camera is closed on every exit, exceptions included. Close itself raises while
             // a borrowed frame's array is alive. Returning None lets any exception propagate.
             if (camera.IsOpen()) camera.Close();
           })
      .def("__repr__", [](const Camera& camera) {
        std::string name;
        const auto handle = camera.Handle();
        // The status of OxGetDeviceName is ignored, so repr never raises on an SDK error. It then
        // shows an empty name.
        if (handle) OxGetDeviceName(handle, name);
        return "Camera(" + std::to_string(camera.Index()) + ": " + (handle ? name : std::string("released")) +
               (camera.IsOpen() ? ", open)" : ")");
      });
  c.def("formats", [](const Camera& camera) {
    // Read default-constructs the vector and lets the SDK fill it. An empty list comes back as an
    // empty Python list.
    return Read<std::vector<OxFormat>>(camera, "OxGetFormatList",
                                       [](auto h, auto& v) { return OxGetFormatList(h, v); });
  }, "The capture formats: one Format per pixel format, frame size and frame rate");
  c.def("set_format", &Camera::SetFormat, py::arg("format"),
      "Select the capture format (one of formats()) for the next start_streaming");
  c.def_property_readonly("format", &Camera::StreamedFormat, "The format streamed");
  c.def("start_streaming", &Camera::StartStreaming,
      "Start the stream of the selected format; the first frame is consumed here");
  c.def("stop_streaming", &Camera::StopStreaming, "Stop the stream (refused while a borrowed frame's array is alive)");
}

void BindInformation(py::class_<Camera>& c) {
  c.def_property_readonly("name", [](const Camera& camera) {
    return Read<std::string>(camera, "OxGetDeviceName", [](auto h, auto& v) { return OxGetDeviceName(h, v); });
  }, "The camera's name (the USB product string), without the discovery name's serial suffix");
  c.def_property_readonly("path", [](const Camera& camera) {
    return Read<std::string>(camera, "OxGetDevicePath", [](auto h, auto& v) { return OxGetDevicePath(h, v); });
  }, "The device path (/dev/videoN on Linux): stable while the camera stays plugged in");
  c.def_property_readonly("serial_number", [](const Camera& camera) {
    return Read<std::string>(camera, "OxGetDeviceSerialNumber",
                             [](auto h, auto& v) { return OxGetDeviceSerialNumber(h, v); });
  }, "The USB serial number (empty when the camera has none): stays with the camera");
  c.def_property_readonly("is_orvix", [](const Camera& camera) {
    const auto handle = camera.Handle();
    // The GIL is released around the SDK query. The property is true only for status 0.
    py::gil_scoped_release release;
    return OxIsOrvixCamera(handle) == 0;
  }, "Whether the camera is of an own family (PAXI or PAXS)");
  c.def_property_readonly("interface_type", [](const Camera& camera) {
    return Read<OX_CAMERA_INTERFACE_TYPE>(camera, "OxGetDeviceInterfaceType",
                                          [](auto h, auto& v) { return OxGetDeviceInterfaceType(h, v); });
  }, "How the camera is attached (InterfaceType)");
  c.def_property_readonly("product_type", [](const Camera& camera) {
    return Read<OX_CAMERA_PRODUCT_TYPE>(camera, "OxGetDeviceProductType",
                                        [](auto h, auto& v) { return OxGetDeviceProductType(h, v); });
  }, "The camera's family (ProductType)");
  c.def("hardware_id", [](const Camera& camera) {
    return Read<std::string>(camera, "OxGetHardwareID", [](auto h, auto& v) { return OxGetHardwareID(h, v); });
  }, "The hardware ID, \"vid_XXXX&pid_YYYY\" in lower-case hexadecimal");
  c.def("usb_speed", [](const Camera& camera) {
    return Read<OX_USB_DEVICE_SPEED>(camera, "OxGetUSBDeviceSpeed",
                                     [](auto h, auto& v) { return OxGetUSBDeviceSpeed(h, v); });
  }, "The USB connection speed (UsbSpeed)");
  c.def("usb_firmware_version", [](const Camera& camera) {
    return Read<std::string>(camera, "OxGetUSBFirmwareVersion",
                             [](auto h, auto& v) { return OxGetUSBFirmwareVersion(h, v); });
  }, "The FX3 bridge firmware version, \"AA.BB.CC.DD\"");
  c.def("sensor_unique_id", [](const Camera& camera) {
    return Read<std::string>(camera, "OxGetSensorUniqueID",
                             [](auto h, auto& v) { return OxGetSensorUniqueID(h, v); });
  }, "The sensor's unique (fuse) ID, 32 hexadecimal digits");
  c.def("sensor_firmware_version", [](const Camera& camera) {
    return Read<std::string>(camera, "OxGetSensorFirmwareVersion",
                             [](auto h, auto& v) { return OxGetSensorFirmwareVersion(h, v); });
  }, "The sensor firmware version from the bootdata header, \"AA.BB.CC.DD\"");
  c.def("paxs_firmware_version", [](const Camera& camera) {
    return Read<std::string>(camera, "OxGetPAXSFirmwareVersion",
                             [](auto h, auto& v) { return OxGetPAXSFirmwareVersion(h, v); });
  }, "The PAXS micro-controller's firmware version, \"AA.BB.CC.DD\"");
  c.def("mcu_type", [](const Camera& camera) {
    return Read<OX_MCU_TYPE>(camera, "OxGetMCUType", [](auto h, auto& v) { return OxGetMCUType(h, v); });
  }, "The PAXS camera's micro-controller (McuType)");
  c.def("sensor_format", [](const Camera& camera) {
    // The outputs start at zero and an empty string. Run raises before they are returned if the
    // SDK call fails.
    int width = 0, height = 0;
    std::string format;
    Run(camera, "OxGetSensorFormat", [&](auto h) { return OxGetSensorFormat(h, width, height, format); });
    return py::make_tuple(width, height, format);
  }, "(width, height, format) of the sensor");
  c.def("check_product", [](const Camera& camera) {
    std::string product, colour;
    Run(camera, "OxCheckProduct", [&](auto h) { return OxCheckProduct(h, product, colour); });
    return py::make_tuple(product, colour);
  }, "(product name, colour type) of the sensor");
  c.def("header_version", [](const Camera& camera) {
    const auto handle = camera.Handle();
    // A negative version raises. Any other value is returned as the SDK gave it.
    return CallSdk("OxGetHeaderVersion", [&] { return OxGetHeaderVersion(handle); }, [](int v) { return v < 0; });
  }, "The version of the bootdata header on the camera (2 or 3)");
  c.def("bootdata_header", &BootdataHeader, "The bootdata header stored on the camera as a dict");
}

void BindFirmware(py::class_<Camera>& c) {
  c.def("upgrade_sensor_firmware", &UpgradeSensor, py::arg("image_path"), py::arg("progress") = py::none(),
        "Write a sensor firmware image; `progress` receives whole percentages");
  c.def("clean_sensor_firmware", [](const Camera& camera) {
    Run(camera, "OxCleanSensorFW", [](auto h) { return OxCleanSensorFW(h); });
  }, "Erase the sensor firmware (PAXS: unlock and erase the micro-controller's flash)");
  c.def("goto_fx3_program_mode", [](const Camera& camera) {
    Run(camera, "OxGotoFX3ProgramMode", [](auto h) { return OxGotoFX3ProgramMode(h); });
  }, "Restart the camera into the FX3 USB boot loader (it leaves the camera list)");
  c.def("reset_uvc", [](const Camera& camera) { Run(camera, "OxResetUVC", [](auto h) { return OxResetUVC(h); }); },
      "Reset the bridge's UVC state");
}

}  // namespace

void BindCamera(py::module_& m) {
  py::class_<Camera> camera(m, "Camera");
  // Each group adds its own methods to the same class object. The frame bindings also get the
  // module for what they register there.
  BindLifecycle(camera);
  BindInformation(camera);
  BindFirmware(camera);
  BindFrames(camera, m);
  BindControls(camera);
}

}  // namespace orvixpy
