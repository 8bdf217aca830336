// The platform thread of a GLib embedding (Flutter's Linux embedding and our headless engine): the
// main context that was the thread's default when the plugin registered. Tasks are idle sources,
// dispatched in the order attached.
#include <glib.h>

#include <mutex>

#include "platform_thread.h"

namespace orvixsdk {

struct PlatformQueue {
  GMainContext* context = g_main_context_ref_thread_default();
  bool open = true;  // read and written on the platform thread only
  ~PlatformQueue() { g_main_context_unref(context); }
};

namespace {

struct Posted {
  std::shared_ptr<PlatformQueue> queue;
  std::function<void()> task;
};

gboolean RunPosted(gpointer data) {
  auto* posted = static_cast<Posted*>(data);
  if (posted->queue->open) posted->task();
  return G_SOURCE_REMOVE;
}

}  // namespace

void PlatformTaskRunner::Post(std::function<void()> task) const {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, RunPosted, new Posted{queue_, std::move(task)},
                        [](gpointer data) { delete static_cast<Posted*>(data); });
  g_source_attach(source, queue_->context);
  g_source_unref(source);
}

PlatformThread::PlatformThread() { runner_.queue_ = std::make_shared<PlatformQueue>(); }

PlatformThread::~PlatformThread() { runner_.queue_->open = false; }

}  // namespace orvixsdk
