// orvixsdk._orvixsdk: the SDK's public API for Python.
#include "bindings.h"
#include "sdk_call.h"

PYBIND11_MODULE(_orvixsdk, m) {
  m.doc() = "Discover, stream from and control FX3-bridged UVC cameras";
  orvixpy::BindErrors(m);
  orvixpy::BindTypes(m);
  orvixpy::BindLibrary(m);
  orvixpy::BindConversion(m);
  orvixpy::BindCamera(m);
  orvixpy::BindDeviceEvents(m);
}
