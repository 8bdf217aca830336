/*
 * Builds a registrar's messenger and texture handle from the engine registrar, and keeps one
 * registrar object per engine registrar in a process-wide manager that deletes it when the engine
 * reports that registrar destroyed.
 */
#include "flutter/plugin_registrar.h"

#include "flutter/binary_messenger_impl.h"

namespace flutter {

PluginRegistrar::PluginRegistrar(FlutterDesktopPluginRegistrarRef registrar)
    : messenger_(std::make_shared<BinaryMessengerImpl>(FlutterDesktopPluginRegistrarGetMessenger(registrar))),
      textures_(FlutterDesktopRegistrarGetTextureRegistrar(registrar)) {}

// Plugins go first: they may still use the messenger while they are destroyed.
PluginRegistrar::~PluginRegistrar() { plugins_.clear(); }

void PluginRegistrar::AddPlugin(std::unique_ptr<Plugin> plugin) { plugins_.insert(std::move(plugin)); }

PluginRegistrarManager* PluginRegistrarManager::GetInstance() {
  // Created once on first use; function-local statics are initialized thread-safely.
  static PluginRegistrarManager instance;
  return &instance;
}

void PluginRegistrarManager::OnRegistrarDestroyed(FlutterDesktopPluginRegistrarRef registrar_ref) {
  std::unique_ptr<PluginRegistrar> registrar;
  {
    auto* manager = GetInstance();
    std::lock_guard lock(manager->mutex_);
    auto found = manager->registrars_.find(registrar_ref);
    if (found == manager->registrars_.end()) return;
    registrar = std::move(found->second);
    // registrar is destroyed when this function returns, after the lock is released, so plugin
    // destructors run without holding mutex_.
    manager->registrars_.erase(found);
  }
}

}  // namespace flutter
