// What a plugin registers with: the engine's messenger, and ownership of the plugin objects.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "flutter/binary_messenger.h"
#include <flutter_plugin_registrar.h>

namespace flutter {

class Plugin {
 public:
  virtual ~Plugin() = default;
};

class PluginRegistrar {
 public:
  explicit PluginRegistrar(FlutterDesktopPluginRegistrarRef registrar);
  virtual ~PluginRegistrar();
  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  BinaryMessenger* messenger() { return messenger_.get(); }
  // For objects that may outlive the registrar, such as a channel used from a worker thread.
  std::shared_ptr<BinaryMessenger> shared_messenger() { return messenger_; }
  // The engine's texture registrar, for textures the plugin feeds (any thread may use it).
  FlutterDesktopTextureRegistrarRef texture_registrar() const { return textures_; }
  // The registrar owns the plugin until the engine destroys the registrar.
  void AddPlugin(std::unique_ptr<Plugin> plugin);

 private:
  std::shared_ptr<BinaryMessenger> messenger_;
  FlutterDesktopTextureRegistrarRef textures_;
  std::set<std::unique_ptr<Plugin>> plugins_;
};

// One registrar object per engine registrar, destroyed when the engine destroys its registrar.
class PluginRegistrarManager {
 public:
  static PluginRegistrarManager* GetInstance();

  template <class T>
  T* GetRegistrar(FlutterDesktopPluginRegistrarRef registrar_ref) {
    std::lock_guard lock(mutex_);
    auto found = registrars_.find(registrar_ref);
    if (found != registrars_.end()) return static_cast<T*>(found->second.get());
    auto registrar = std::make_unique<T>(registrar_ref);
    T* raw = registrar.get();
    registrars_.emplace(registrar_ref, std::move(registrar));
    FlutterDesktopPluginRegistrarSetDestructionHandler(registrar_ref, OnRegistrarDestroyed);
    return raw;
  }

 private:
  static void OnRegistrarDestroyed(FlutterDesktopPluginRegistrarRef registrar_ref);

  std::mutex mutex_;
  std::map<FlutterDesktopPluginRegistrarRef, std::unique_ptr<PluginRegistrar>> registrars_;
};

}  // namespace flutter
