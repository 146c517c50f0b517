// The program's windows: created in one place, in a fixed order, and found again by their names.
#pragma once

class QWidget;

// Creates every window of the program in its order; the first becomes the main window. Returns the
// number of windows created.
int CreateProgramWindows();
// Deletes every window CreateProgramWindows made and forgets it, so that they can be made again.
void DestroyProgramWindows();
// The top-level window whose object name is `name` (its global object's name), or null.
QWidget* FindProgramWindow(const char* name);
// The process exit routine: closes every serial port, index 0 to 255.
void CloseAllCommPortsAtExit();
// What follows the message loop: the desktop restored when full-screen mode hid it, the soft-mouse
// binding released and every tracked allocation freed.
void RunProgramExitTail();
