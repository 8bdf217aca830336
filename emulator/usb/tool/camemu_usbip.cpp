// camemu-usbip: plugs emulated cameras into this machine's kernel through the USB/IP virtual
// host controller, so the real UVC driver drives them.
//
//   camemu-usbip [--control FIFO] [--ready FILE] [--vhci DIR] CAMERAS
//
// CAMERAS is a comma-separated preset list (paxi,paxs,uvc) or a YAML device file. Commands on
// the control FIFO, one per line: "unplug N" (camera N, from 0, leaves the bus), "power-cycle N"
// (camera N powers off and on, booting what its FX3 boot memory holds), "busy N S" (camera N
// answers its next GET of extension-unit selector S with "not ready") and "quit". FILE is
// written once every camera is attached. The FX3 boot loader and flash programmer a camera
// puts on the bus (program mode, a RAM download) are attached as they come and go. SIGINT and
// SIGTERM unplug all and exit.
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
#include "camemu/usb/usbip_server.h"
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

void Log(const std::string& text) { std::cerr << "camemu-usbip: " + text << std::endl; }

// Reads control commands until "quit" or end of input, then asks the main thread to finish.
void ControlLoop(const std::string& path, const std::vector<std::shared_ptr<camemu::Camera>>& cameras,
                 UsbipServer& server) {
  // Opened for writing too, so the FIFO never reports end of input between writers.
  std::fstream fifo(path, std::ios::in | std::ios::out);
  for (std::string line; std::getline(fifo, line);) {
    std::istringstream words(line);
    std::string verb;
    size_t index = 0;
    words >> verb;
    if (verb == "quit") break;
    const bool known = (verb == "unplug" || verb == "replug" || verb == "power-cycle" || verb == "busy") && (words >> index) &&
                       index < cameras.size();
    unsigned selector = 0;
    if (known && verb == "busy" && (words >> selector) && selector <= 0xFF) {
      Log("camera " + std::to_string(index) + " busy at its next GET of selector " + std::to_string(selector));
      cameras[index]->Inspect().FailTransfer({{camemu::TransferKind::ExtensionUnit, static_cast<uint8_t>(selector),
                                               camemu::TransferDirection::Get},
                                              1,
                                              camemu::TransferEffect::Busy});
    } else if (known && verb == "busy") {
      Log("busy needs a camera and a selector: " + line);
    } else if (known && verb == "unplug") {
      Log("unplugging camera " + std::to_string(index));
      cameras[index]->Inspect().SetUnplugged(true);
    } else if (known && verb == "replug") {
      // The server's watch plugs it in again as it sees it present.
      Log("replugging camera " + std::to_string(index));
      cameras[index]->Inspect().SetUnplugged(false);
    } else if (known) {
      Log("power cycling camera " + std::to_string(index));
      server.PowerCycle(index);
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

  std::vector<std::shared_ptr<camemu::Camera>> cameras;
  std::unique_ptr<UsbipServer> server;
  try {
    std::vector<DeviceConfig> configs = Configs(options.cameras);
    auto world = camemu::World::Build(configs);
    cameras = world->Cameras();
    auto attach = [&options](int fd, uint32_t devid, int speed) {
      return AttachToVhci(options.vhci, fd, devid, speed);
    };
    server = std::make_unique<UsbipServer>(world, configs, attach, Log);
  } catch (const std::exception& e) {
    Log(e.what());
    return 1;
  }
  if (!server->Follow()) return 1;
  server->Start();
  if (!options.ready.empty()) std::ofstream(options.ready) << cameras.size() << "\n";
  if (!options.control.empty()) {
    std::thread([&options, &cameras, &server] {
      ControlLoop(options.control, cameras, *server);
    }).detach();
  }

  int signal = 0;
  sigwait(&stop, &signal);
  Log("stopping");
  server->Stop();
  return 0;
}
