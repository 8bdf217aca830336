// The loop is a GLib main context, the platform thread's default one while it runs, so a plugin
// that posts to the thread-default context of its platform thread posts here.
#include <glib.h>

#include <future>

#include "testing/engine_loop.h"

namespace flutter_testing {

struct EngineLoop::State {
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  ~State() {
    g_main_loop_unref(loop);
    g_main_context_unref(context);  // frees the tasks never run
  }
};

EngineLoop::EngineLoop() : state_(std::make_unique<State>()) {
  std::promise<void> started;
  thread_ = std::thread([this, &started] {
    g_main_context_push_thread_default(state_->context);
    started.set_value();
    g_main_loop_run(state_->loop);
    g_main_context_pop_thread_default(state_->context);
  });
  started.get_future().wait();
}

EngineLoop::~EngineLoop() {
  Post([loop = state_->loop] { g_main_loop_quit(loop); });
  thread_.join();
}

void EngineLoop::Post(std::function<void()> task) {
  // An idle source a task: sources of one priority are dispatched in the order attached.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, state_->context);
  g_source_unref(source);
}

}  // namespace flutter_testing
