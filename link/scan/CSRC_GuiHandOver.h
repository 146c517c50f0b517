// The port scan's worker thread hands everything that touches the GUI's state (windows, message boxes,
// the link's send path, the selected port) to the GUI thread.
#pragma once

#include <functional>

// True on the GUI thread, and when no application object exists (then there is no other thread to ask).
bool OnGuiThread();
// Runs `work` on the GUI thread and returns when it has run. On the GUI thread it runs at once.
void RunOnGuiThread(const std::function<void()>& work);
// Queues `work` for the GUI thread without waiting; for display-only updates that must not hold the
// worker up. Runs at once on the GUI thread.
void PostToGuiThread(const std::function<void()>& work);
