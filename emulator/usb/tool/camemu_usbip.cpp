// camemu-usbip: plugs emulated cameras into this machine's kernel through the USB/IP virtual
// host controller, so the real UVC driver drives them.
//
//   camemu-usbip [--control FIFO] [--ready FILE] [--vhci DIR] CAMERAS
//
// CAMERAS is a comma-separated preset list (paxi,paxs,uvc) or a YAML device file. Commands on
// the control FIFO, one per line: "unplug N" (camera N, from 0, leaves the bus) and "quit".
// FILE is written once every camera is attached. SIGINT and SIGTERM unplug all and exit.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "camemu/inspector.h"
#include "camemu/usb/usbip_connection.h"
#include "camemu/usb/uvc_usb_device.h"
#include "camemu/usb/vhci_attach.h"
#include "camemu/world.h"
#include "config/yaml_config.h"

namespace {

using camemu::DeviceConfig;
using namespace camemu::usb;

struct Options {
  std::string cameras;
  std::string control;
  std::string ready;
  std::string vhci = kVhciSysfsDir;
};

std::vector<DeviceConfig> Configs(const std::string& spec) {
  if (spec.find('/') != std::string::npos || spec.ends_with(".yaml") || spec.ends_with(".yml")) {
    return camemu::LoadYamlConfig(spec);
  }
  std::vector<DeviceConfig> configs;
  std::istringstream names(spec);
  for (std::string name; std::getline(names, name, ',');) {
    configs.push_back(camemu::PresetConfig(name));
  }
  return configs;
}

struct Plugged {
  std::shared_ptr<camemu::Camera> camera;
  std::unique_ptr<UsbipConnection> connection;
  std::thread thread;
};

void Log(const std::string& text) { std::cerr << "camemu-usbip: " << text << std::endl; }

void Plug(Plugged& p, const DeviceConfig& config, const Options& options, uint32_t devid) {
  auto device = std::make_shared<UvcUsbDevice>(p.camera, config);
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
  }
  p.connection = std::make_unique<UsbipConnection>(pair[1], device);
  int speed = KernelSpeed(config.identity.speed);
  int port = -1;
  try {
    port = AttachToVhci(options.vhci, pair[0], devid, speed);
  } catch (...) {
    ::close(pair[0]);
    throw;
  }
  ::close(pair[0]);  // the kernel holds its own reference now
  Log("attached \"" + config.identity.friendlyName + "\" serial \"" +
      config.identity.serialNumber + "\" to vhci port " + std::to_string(port) + " at speed " +
      std::to_string(speed));
  UsbipConnection* connection = p.connection.get();
  std::string name = config.identity.friendlyName;
  p.thread = std::thread([connection, name] {
    Log("\"" + name + "\" detached: " + connection->Serve());
  });
}

// Reads control commands until "quit" or end of input, then asks the main thread to finish.
void ControlLoop(const std::string& path, std::vector<Plugged>& plugged) {
  // Opened for writing too, so the FIFO never reports end of input between writers.
  std::fstream fifo(path, std::ios::in | std::ios::out);
  for (std::string line; std::getline(fifo, line);) {
    std::istringstream words(line);
    std::string verb;
    size_t index = 0;
    words >> verb;
    if (verb == "quit") break;
    if (verb == "unplug" && (words >> index) && index < plugged.size()) {
      Log("unplugging camera " + std::to_string(index));
      plugged[index].camera->Inspect().SetUnplugged(true);
    } else if (!verb.empty()) {
      Log("unknown control command: " + line);
    }
  }
  ::kill(::getpid(), SIGTERM);
}

int Usage() {
  std::cerr << "usage: camemu-usbip [--control FIFO] [--ready FILE] [--vhci DIR] CAMERAS\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string { return ++i < argc ? argv[i] : ""; };
    if (arg == "--control") {
      options.control = value();
    } else if (arg == "--ready") {
      options.ready = value();
    } else if (arg == "--vhci") {
      options.vhci = value();
    } else if (options.cameras.empty() && !arg.starts_with("--")) {
      options.cameras = arg;
    } else {
      return Usage();
    }
  }
  if (options.cameras.empty()) return Usage();

  // SIGINT and SIGTERM are taken by sigwait below, in every thread.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  std::vector<Plugged> plugged;
  try {
    std::vector<DeviceConfig> configs = Configs(options.cameras);
    auto world = camemu::World::Build(configs);
    auto cameras = world->Cameras();
    plugged.resize(cameras.size());
    for (size_t i = 0; i < cameras.size(); ++i) {
      plugged[i].camera = cameras[i];
      Plug(plugged[i], configs[i], options, static_cast<uint32_t>(1 << 16 | (i + 2)));
    }
  } catch (const std::exception& e) {
    Log(e.what());
    for (Plugged& p : plugged) {
      if (p.connection) p.connection->Close();
      if (p.thread.joinable()) p.thread.join();
    }
    return 1;
  }
  if (!options.ready.empty()) std::ofstream(options.ready) << plugged.size() << "\n";
  if (!options.control.empty()) {
    std::thread([&options, &plugged] { ControlLoop(options.control, plugged); }).detach();
  }

  int signal = 0;
  sigwait(&stop, &signal);
  Log("stopping");
  for (Plugged& p : plugged) p.connection->Close();
  for (Plugged& p : plugged) p.thread.join();
  return 0;
}
