// Watches the platform for cameras arriving and leaving.
#pragma once

#include <functional>
#include <string>

#include "orvixsdk/orvixsdk.h"

struct DeviceEvent {
  OX_DEVICE_EVENT event = OX_DEVICE_ARRIVAL;
  std::string name;
  std::string path;
};

using DeviceEventSink = std::function<void(const DeviceEvent&)>;

// Watches on a thread of its own from construction to destruction, which waits for that thread;
// the sink is called on it.
class DeviceMonitor {
 public:
  virtual ~DeviceMonitor() = default;
};

// Calls the sink with one event; a throwing sink is logged, not fatal to the watching thread.
void Deliver(const DeviceEventSink& sink, const DeviceEvent& event);
