// Runs the window messages that are waiting, as the application's ProcessMessages does.
#pragma once

#include <functional>

// Harmless when no application object exists.
void ProcessMessages();

// Called at the start of every ProcessMessages, before any message runs (empty = none).
void SetMessagePumpHook(std::function<void()> hook);
