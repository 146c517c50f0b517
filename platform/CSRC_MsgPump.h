// Runs the window messages that are waiting, as the application's ProcessMessages does.
#pragma once

// Harmless when no application object exists.
void ProcessMessages();
