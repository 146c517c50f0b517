// The program's windows: created in one place, in a fixed order, and found again by their names.
#pragma once

#include <string>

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
// Makes the program folder the working folder: the data files are opened by their bare names, and the
// program may have been started from a menu or a terminal anywhere. 1 when the program folder is now the
// working folder and files can be created in it; otherwise 0 and `problem` tells the user what is wrong.
int EnterProgramFolder(std::string& problem);
// Runs the application's message loop until the orderly stop ends it; the loop's result.
int RunProgramMessageLoop();
// Ends the message loop of RunProgramMessageLoop, whatever windows are shown; nothing when none runs.
void EndProgramMessageLoop();
// Deletes every window the application still owns, and with them the windows they own.
void DeleteProgramWindows();
