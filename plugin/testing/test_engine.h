// A headless engine for tests: it implements the engine side of the desktop C API with a platform
// thread of its own, loads a plugin library, delivers messages as Dart would and records, in
// order, every reply and every message the plugin sends. It keeps the real engine's rules: messages
// are delivered in order on the platform thread, replies to the plugin's own messages come later
// on that thread, and the plugin may send, answer and set handlers only there; whatever reaches
// the C API from another thread is recorded as a violation (tests expect none).
#pragma once

#include <flutter_plugin_registrar.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/engine_loop.h"

namespace flutter_testing {

// What the engine's raster thread saw of one texture.
struct TextureFrames {
  int64_t frames = 0;  // pixel buffers taken
  size_t width = 0;
  size_t height = 0;
  uint8_t first_pixel[4] = {};  // RGBA of the last buffer's top-left pixel
  bool unregistered = false;
};

// Something the plugin sent: a reply to message `reply_to`, or a message of its own (reply_to 0).
struct Outgoing {
  int reply_to = 0;
  std::string channel;
  std::vector<uint8_t> bytes;
};

class TestEngine {
 public:
  TestEngine();
  // Destroys the registrar (and with it the plugins) on the platform thread; the messenger then
  // refuses further traffic. The plugin library stays loaded: its detached threads may still run.
  ~TestEngine();
  TestEngine(const TestEngine&) = delete;
  TestEngine& operator=(const TestEngine&) = delete;

  // Loads `library` and calls its registration function on the platform thread. Throws on failure.
  void LoadPlugin(const std::string& library, const std::string& register_function);
  // An exported function of the loaded plugin, or null.
  void* Symbol(const std::string& name) const;
  // The registrar handed to plugins, for tests that build wrapper objects on it directly.
  FlutterDesktopPluginRegistrarRef registrar();

  // Delivers `message` on the platform thread; returns the id of its reply.
  int Deliver(const std::string& channel, std::vector<uint8_t> message);
  // The first reply to `id` once it came, or nothing after `timeout`.
  std::optional<std::vector<uint8_t>> WaitForReply(int id, std::chrono::milliseconds timeout);
  // Waits until `count` things were sent in all.
  bool WaitForOutgoing(size_t count, std::chrono::milliseconds timeout);
  // Runs `task` on the platform thread and waits for it.
  void RunOnPlatformThread(const std::function<void()>& task);

  std::vector<Outgoing> Sent() const;
  int RepliesTo(int id) const;
  // What reached the C API off the platform thread: "function on channel", in order.
  std::vector<std::string> Violations() const;
  // Textures by id, as registered; the raster thread takes a texture's pixels once for each run of
  // frames marked available (a frame marked while the last is not taken yet is merged).
  TextureFrames Texture(int64_t id) const;
  size_t RegisteredTextures() const;

  // Engine side of the C API (called by the exported C functions).
  void Record(Outgoing outgoing);
  // False, and a recorded violation, when not called on the platform thread.
  bool OnPlatformThread(const char* function, const char* channel);
  void Post(std::function<void()> task) { loop_->Post(std::move(task)); }
  int64_t RegisterTexture(FlutterDesktopPixelBufferTextureCallback callback, void* user_data);
  void UnregisterTexture(int64_t id, void (*callback)(void*), void* user_data);
  bool MarkTextureFrame(int64_t id);
  struct Registrar;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Outgoing> sent_;
  std::vector<std::string> violations_;
  int next_id_ = 1;

  std::unique_ptr<Registrar> registrar_;
  void* library_ = nullptr;
  std::unique_ptr<EngineLoop> loop_;

  // The raster thread: renders marked textures, then runs what unregistrations left to do.
  void Raster();
  struct TextureEntry {
    FlutterDesktopPixelBufferTextureCallback callback;
    void* user_data;
    bool marked = false;
    TextureFrames seen;
  };
  std::map<int64_t, TextureEntry> textures_;  // under mutex_, entries stay after unregistration
  std::vector<std::function<void()>> raster_tasks_;
  int64_t next_texture_ = 1;
  bool raster_stopping_ = false;
  std::condition_variable raster_wake_;
  std::thread raster_;
};

}  // namespace flutter_testing
