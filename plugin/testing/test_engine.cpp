/*
 * Implements, for tests, the engine C API a desktop plugin calls: messaging, pixel-buffer textures
 * and the registrar's destruction handler. TestEngine owns a messenger, a plugin registrar, an
 * EngineLoop acting as the platform thread, and a raster thread. Deliver posts an incoming message
 * to the platform thread, where the channel's callback runs with a response handle; replies and
 * plugin sends are recorded into sent_, which WaitForReply and WaitForOutgoing watch through
 * changed_. Marked textures are pulled on the raster thread, and sending, responding and setting
 * callbacks off the platform thread are recorded as violations.
 */
#include "testing/test_engine.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <iostream>
#include <map>
#include <stdexcept>

#include "common/module_paths.h"

using flutter_testing::Outgoing;
using flutter_testing::TestEngine;

// Carries only the id Deliver returned, so a response recorded from it matches that delivery.
struct _FlutterPlatformMessageResponseHandle {
  int id;
};

// The messenger outlives the engine while plugins hold references; `engine` is null afterwards.
struct FlutterDesktopMessenger {
  // Starts at 1 for the engine's own reference, dropped at the end of ~TestEngine; whichever
  // Release takes it to zero deletes the messenger.
  std::atomic<int> references{1};
  std::mutex lock;  // held by a sender between Lock and Unlock
  // Guards engine, callbacks and handles; held only briefly, never across a plugin callback.
  std::mutex state;
  TestEngine* engine = nullptr;
  std::map<std::string, std::pair<FlutterDesktopMessageCallback, void*>> callbacks;
  // One handle per delivered message, kept for the messenger's whole life, so a plugin may answer
  // late and still hold a valid pointer.
  std::vector<std::unique_ptr<_FlutterPlatformMessageResponseHandle>> handles;
};

struct FlutterDesktopTextureRegistrar {
  TestEngine* engine = nullptr;
};

struct FlutterDesktopPluginRegistrar {
  FlutterDesktopMessengerRef messenger = nullptr;
  FlutterDesktopTextureRegistrar textures;
  FlutterDesktopOnPluginRegistrarDestroyed on_destroyed = nullptr;
};

namespace flutter_testing {

// Deriving from the C struct lets registrar_.get() pass as a FlutterDesktopPluginRegistrarRef
// without a cast.
struct TestEngine::Registrar : FlutterDesktopPluginRegistrar {};

// Messenger and registrar are wired before the loop and raster thread start, since both threads
// read registrar_.
TestEngine::TestEngine() : registrar_(std::make_unique<Registrar>()) {
  auto* messenger = new FlutterDesktopMessenger();
  messenger->engine = this;
  registrar_->messenger = messenger;
  registrar_->textures.engine = this;
  loop_ = std::make_unique<EngineLoop>();
  raster_ = std::thread([this] { Raster(); });
}

// Order matters: the destruction handler runs on the platform thread while messaging still works,
// then the engine is detached from the messenger, then the loop and raster thread end, and only
// then is the engine's messenger reference released.
TestEngine::~TestEngine() {
  RunOnPlatformThread([this] {
    if (registrar_->on_destroyed) registrar_->on_destroyed(registrar_.get());
  });
  // Senders hold the messenger's lock while they use the engine: after this, none does.
  auto* messenger = registrar_->messenger;
  {
    // lock first, then state: a sender inside Lock/Unlock finishes before the engine is cleared,
    // and afterwards every API call sees null.
    std::lock_guard sending(messenger->lock);
    std::lock_guard state(messenger->state);
    messenger->engine = nullptr;
  }
  // Tasks still posted run against a messenger whose engine is already null, so their sends fail
  // rather than touch a dying engine.
  loop_.reset();
  {
    std::lock_guard lock(mutex_);
    // Set under mutex_ so the raster thread's wait predicate cannot miss it.
    raster_stopping_ = true;
  }
  raster_wake_.notify_all();
  raster_.join();
  FlutterDesktopMessengerRelease(messenger);
}

void TestEngine::LoadPlugin(const std::string& library, const std::string& register_function) {
  std::string problem;
  library_ = orvix::LoadModule(library, problem);
  if (!library_) throw std::runtime_error(problem);
  auto* registration = reinterpret_cast<void (*)(FlutterDesktopPluginRegistrarRef)>(
      orvix::ModuleSymbol(library_, register_function.c_str()));
  if (!registration) throw std::runtime_error("no " + register_function + " in " + library);
  // Capturing by reference holds because RunOnPlatformThread waits until the registration has
  // returned.
  RunOnPlatformThread([&] { registration(registrar_.get()); });
}

FlutterDesktopPluginRegistrarRef TestEngine::registrar() { return registrar_.get(); }

void* TestEngine::Symbol(const std::string& name) const {
  return library_ ? orvix::ModuleSymbol(library_, name.c_str()) : nullptr;
}

// A violation is logged and kept for Violations, not thrown, so the call it checks still goes
// ahead.
bool TestEngine::OnPlatformThread(const char* function, const char* channel) {
  if (std::this_thread::get_id() == loop_->thread_id()) return true;
  std::string violation = std::string(function) + " on " + (channel ? channel : "(no channel)");
  std::cerr << "[test engine] off the platform thread: " << violation << "\n";
  {
    std::lock_guard lock(mutex_);
    violations_.push_back(std::move(violation));
  }
  return false;
}

// Ids come from a counter that only increases, so an unregistered id is never reused; a null
// callback gets -1, the same as a refusal.
int64_t TestEngine::RegisterTexture(FlutterDesktopPixelBufferTextureCallback callback, void* user_data) {
  if (!callback) return -1;
  std::lock_guard lock(mutex_);
  const int64_t id = next_texture_++;
  textures_[id] = TextureEntry{callback, user_data, false, {}};
  return id;
}

// Unregistration is queued to the raster thread, so a pixel take already in progress finishes
// before the plugin's callback frees its data; the entry stays, flagged, so Texture still reports
// its frames.
void TestEngine::UnregisterTexture(int64_t id, void (*callback)(void*), void* user_data) {
  {
    std::lock_guard lock(mutex_);
    raster_tasks_.push_back([this, id, callback, user_data] {
      {
        std::lock_guard lock(mutex_);
        auto found = textures_.find(id);
        if (found != textures_.end()) found->second.seen.unregistered = true;
      }
      if (callback) callback(user_data);
    });
  }
  raster_wake_.notify_all();
}

// Marks coalesce: two marks before the raster thread wakes give one take. Unknown or unregistered
// ids answer false.
bool TestEngine::MarkTextureFrame(int64_t id) {
  {
    std::lock_guard lock(mutex_);
    auto found = textures_.find(id);
    if (found == textures_.end() || found->second.seen.unregistered) return false;
    found->second.marked = true;
  }
  raster_wake_.notify_all();
  return true;
}

TextureFrames TestEngine::Texture(int64_t id) const {
  std::lock_guard lock(mutex_);
  auto found = textures_.find(id);
  return found == textures_.end() ? TextureFrames{} : found->second.seen;
}

// Unregistered entries stay in textures_, so they are filtered out of the count.
size_t TestEngine::RegisteredTextures() const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(textures_.begin(), textures_.end(),
                                           [](const auto& entry) { return !entry.second.seen.unregistered; }));
}

// Takes each marked texture's pixels as the engine's raster thread would, allocating nothing.
void TestEngine::Raster() {
  // mutex_ is held except while tasks and plugin callbacks run, so those may call back into the
  // engine without deadlock.
  std::unique_lock lock(mutex_);
  for (;;) {
    raster_wake_.wait(lock, [this] {
      return raster_stopping_ || !raster_tasks_.empty() ||
             std::any_of(textures_.begin(), textures_.end(), [](const auto& entry) { return entry.second.marked; });
    });
    if (!raster_tasks_.empty()) {
      // The moved-from deque is cleared because its state after a move is only valid, not
      // necessarily empty.
      auto tasks = std::move(raster_tasks_);
      raster_tasks_.clear();
      lock.unlock();
      for (auto& task : tasks) task();
      lock.lock();
      continue;
    }
    // Queued tasks are run before stopping is honoured, so an unregistration posted before
    // destruction still calls its callback.
    if (raster_stopping_) return;
    // Iteration survives the unlocked callbacks because nothing here erases from textures_, and
    // std::map insertion invalidates no iterator.
    for (auto& [id, texture] : textures_) {
      if (!texture.marked) continue;
      texture.marked = false;
      if (texture.seen.unregistered) continue;
      const auto callback = texture.callback;
      void* user_data = texture.user_data;
      lock.unlock();
      // Width and height are passed as 0: no size is requested.
      const FlutterDesktopPixelBuffer* pixels = callback(0, 0, user_data);
      TextureFrames seen;
      if (pixels && pixels->buffer) {
        seen.width = pixels->width;
        seen.height = pixels->height;
        // The first four bytes, one RGBA pixel, are copied before the buffer is released back to
        // the plugin.
        std::copy(pixels->buffer, pixels->buffer + 4, seen.first_pixel);
      }
      if (pixels && pixels->release_callback) pixels->release_callback(pixels->release_context);
      lock.lock();
      if (pixels && pixels->buffer) {
        // A frame counts only when the plugin handed back a buffer.
        texture.seen.frames++;
        texture.seen.width = seen.width;
        texture.seen.height = seen.height;
        std::copy(seen.first_pixel, seen.first_pixel + 4, texture.seen.first_pixel);
      }
    }
  }
}

std::vector<std::string> TestEngine::Violations() const {
  std::lock_guard lock(mutex_);
  return violations_;
}

// Blocks the caller until the task has run, so it must not be called from the platform thread
// itself.
void TestEngine::RunOnPlatformThread(const std::function<void()>& task) {
  std::promise<void> done;
  Post([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

// The id is taken under mutex_ so concurrent callers get distinct ids, and it is returned before
// the message is delivered.
int TestEngine::Deliver(const std::string& channel, std::vector<uint8_t> message) {
  int id;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
  }
  Post([this, id, channel, message = std::move(message)] {
    auto* messenger = registrar_->messenger;
    std::pair<FlutterDesktopMessageCallback, void*> callback{nullptr, nullptr};
    const _FlutterPlatformMessageResponseHandle* handle;
    {
      std::lock_guard state(messenger->state);
      auto found = messenger->callbacks.find(channel);
      if (found != messenger->callbacks.end()) callback = found->second;
      // Braces: clang 14 builds no aggregate from parentheses.
      messenger->handles.push_back(
          std::make_unique<_FlutterPlatformMessageResponseHandle>(_FlutterPlatformMessageResponseHandle{id}));
      // The pointer stays valid as handles grows, since the vector moves only the unique_ptrs.
      handle = messenger->handles.back().get();
    }
    if (!callback.first) {  // nobody listens: the engine answers empty
      // An empty reply under this id lets WaitForReply return an empty vector instead of timing
      // out.
      Record({id, channel, {}});
      return;
    }
    const FlutterDesktopMessage desktop_message{sizeof(FlutterDesktopMessage), channel.c_str(), message.data(),
                                                message.size(), handle};
    // No messenger mutex is held here, so the callback may answer or change callbacks directly.
    callback.first(messenger, &desktop_message, callback.second);
  });
  return id;
}

void TestEngine::Record(Outgoing outgoing) {
  {
    std::lock_guard lock(mutex_);
    sent_.push_back(std::move(outgoing));
  }
  changed_.notify_all();
}

// Returns a copy of the first reply to id, or nullopt once the timeout passes without one.
std::optional<std::vector<uint8_t>> TestEngine::WaitForReply(int id, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<std::vector<uint8_t>> reply;
  changed_.wait_for(lock, timeout, [&] {
    auto found = std::find_if(sent_.begin(), sent_.end(), [id](const Outgoing& o) { return o.reply_to == id; });
    if (found != sent_.end()) reply = found->bytes;
    return reply.has_value();
  });
  return reply;
}

// Counts every outgoing entry, replies and plugin sends alike.
bool TestEngine::WaitForOutgoing(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return sent_.size() >= count; });
}

std::vector<Outgoing> TestEngine::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

// Lets a test check that a message was answered exactly once.
int TestEngine::RepliesTo(int id) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(sent_.begin(), sent_.end(), [id](const Outgoing& o) { return o.reply_to == id; }));
}

}  // namespace flutter_testing

// The C API as the engine exports it to plugins.
extern "C" {

FLUTTER_EXPORT FlutterDesktopMessengerRef FlutterDesktopPluginRegistrarGetMessenger(
    FlutterDesktopPluginRegistrarRef registrar) {
  return registrar->messenger;
}

FLUTTER_EXPORT FlutterDesktopTextureRegistrarRef FlutterDesktopRegistrarGetTextureRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  return &registrar->textures;
}

FLUTTER_EXPORT int64_t FlutterDesktopTextureRegistrarRegisterExternalTexture(
    FlutterDesktopTextureRegistrarRef textures, const FlutterDesktopTextureInfo* info) {
  // Only pixel-buffer textures are supported; any other type is refused with -1.
  if (!info || info->type != kFlutterDesktopPixelBufferTexture) return -1;
  return textures->engine->RegisterTexture(info->pixel_buffer_config.callback, info->pixel_buffer_config.user_data);
}

FLUTTER_EXPORT void FlutterDesktopTextureRegistrarUnregisterExternalTexture(FlutterDesktopTextureRegistrarRef textures,
                                                                            int64_t texture_id,
                                                                            void (*callback)(void* user_data),
                                                                            void* user_data) {
  textures->engine->UnregisterTexture(texture_id, callback, user_data);
}

FLUTTER_EXPORT bool FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(
    FlutterDesktopTextureRegistrarRef textures, int64_t texture_id) {
  return textures->engine->MarkTextureFrame(texture_id);
}

FLUTTER_EXPORT void FlutterDesktopPluginRegistrarSetDestructionHandler(
    FlutterDesktopPluginRegistrarRef registrar, FlutterDesktopOnPluginRegistrarDestroyed callback) {
  registrar->on_destroyed = callback;
}

FLUTTER_EXPORT bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger,
                                                             const char* channel, const uint8_t* message,
                                                             const size_t message_size,
                                                             const FlutterDesktopBinaryReply reply,
                                                             void* user_data) {
  TestEngine* engine;
  {
    std::lock_guard state(messenger->state);
    engine = messenger->engine;
  }
  if (!engine) return false;
  // The check only records; the message is still sent.
  engine->OnPlatformThread("FlutterDesktopMessengerSend", channel);
  // Plugin sends are recorded with reply_to 0, keeping them apart from replies to delivered
  // messages.
  engine->Record({0, channel, std::vector<uint8_t>(message, message + message_size)});
  // No Dart handler answers here: the reply is empty, as for a channel nobody listens on, and
  // comes later, on the platform thread, as the engine's replies do.
  if (reply) engine->Post([reply, user_data] { reply(nullptr, 0, user_data); });
  return true;
}

FLUTTER_EXPORT bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger, const char* channel,
                                                    const uint8_t* message, const size_t message_size) {
  return FlutterDesktopMessengerSendWithReply(messenger, channel, message, message_size, nullptr, nullptr);
}

FLUTTER_EXPORT void FlutterDesktopMessengerSendResponse(FlutterDesktopMessengerRef messenger,
                                                            const FlutterDesktopMessageResponseHandle* handle,
                                                            const uint8_t* data, size_t data_length) {
  TestEngine* engine;
  {
    std::lock_guard state(messenger->state);
    engine = messenger->engine;
  }
  if (!engine || !handle) return;
  engine->OnPlatformThread("FlutterDesktopMessengerSendResponse", nullptr);
  // A null data pointer records an empty reply, whatever data_length says.
  engine->Record({handle->id, {}, data ? std::vector<uint8_t>(data, data + data_length) : std::vector<uint8_t>()});
}

FLUTTER_EXPORT void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger, const char* channel,
                                                           FlutterDesktopMessageCallback callback, void* user_data) {
  std::lock_guard state(messenger->state);
  // After teardown the engine is null, so the check is skipped but the callback is still stored or
  // erased.
  if (messenger->engine) messenger->engine->OnPlatformThread("FlutterDesktopMessengerSetCallback", channel);
  if (callback) {
    messenger->callbacks[channel] = {callback, user_data};
  } else {
    messenger->callbacks.erase(channel);
  }
}

FLUTTER_EXPORT FlutterDesktopMessengerRef FlutterDesktopMessengerAddRef(FlutterDesktopMessengerRef messenger) {
  messenger->references.fetch_add(1);
  return messenger;
}

FLUTTER_EXPORT void FlutterDesktopMessengerRelease(FlutterDesktopMessengerRef messenger) {
  // fetch_sub returns the previous count, so 1 means this was the last reference.
  if (messenger->references.fetch_sub(1) == 1) delete messenger;
}

FLUTTER_EXPORT bool FlutterDesktopMessengerIsAvailable(FlutterDesktopMessengerRef messenger) {
  std::lock_guard state(messenger->state);
  return messenger->engine != nullptr;
}

FLUTTER_EXPORT FlutterDesktopMessengerRef FlutterDesktopMessengerLock(FlutterDesktopMessengerRef messenger) {
  // Blocks while ~TestEngine detaches the engine, and holds that detachment off until Unlock.
  messenger->lock.lock();
  return messenger;
}

FLUTTER_EXPORT void FlutterDesktopMessengerUnlock(FlutterDesktopMessengerRef messenger) {
  messenger->lock.unlock();
}

}  // extern "C"
