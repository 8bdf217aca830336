/*
 * Logs each device event and then calls the sink. Any exception is caught, whether or not it
 * derives from std::exception, so a failing callback is only logged and the caller goes on.
 */
#include "platform/device_monitor.h"

#include <exception>

#include "common/logger.h"

void Deliver(const DeviceEventSink& sink, const DeviceEvent& event) {
  OX_DEBUG("Device {}: {} ({})", event.event == OX_DEVICE_ARRIVAL ? "arrival" : "removal", event.name, event.path);
  try {
    sink(event);
  } catch (const std::exception& e) {
    OX_ERROR("Device event callback failed: {}", e.what());
  } catch (...) {
    OX_ERROR("Device event callback failed");
  }
}
