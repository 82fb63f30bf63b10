#pragma once

#include <functional>

namespace platform::main_thread {

// The GUI thread is the main thread.
bool isMainThread();

// Queues fn on the main event loop (also when called from the main thread: it runs in a later turn).
void post(std::function<void()> fn);

// Runs fn on the main thread and returns when it has run; inline when already on the main thread.
// Never call it while holding a lock the main thread may take.
void postAndWait(std::function<void()> fn);

}  // namespace platform::main_thread
