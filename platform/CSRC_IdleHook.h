// The application's idle event: a handler that runs once each time the event queue has been emptied,
// that is when the event loop is about to wait for the next event.
#pragma once

#include <functional>

// Installs (or, with an empty handler, removes) the one idle handler. It runs from the event loop, not
// from inside a handler's own message pumping (which never waits), and not again until some other
// event has been handled since it last ran. When `needed` is given, the handler runs only while it
// answers true: each run costs the loop an extra pass, which an idle program should not pay for a
// handler that has nothing to do.
void SetIdleHandler(std::function<void()> handler, std::function<bool()> needed = {});
