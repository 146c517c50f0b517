// What the waits, the stop and the message boxes of this layer need from the layers above it: the link's
// receive service and port, the main window's parts and the status line. The entries start as harmless
// stand-ins (no link, no window); the shell fills the table at start and tests put fakes in its place.
#pragma once

class QGroupBox;
class QLabel;
class QWidget;

// The parts of the main window that lower layers use; null where there is no main window.
struct MAIN_WINDOW_PARTS {
    QWidget* window = nullptr;
    QWidget* picture = nullptr;    // the picture the controller screens draw on
    QLabel* statusLine = nullptr;  // the status line of the timed messages
    QLabel* drawnCursor = nullptr; // the drawn mouse cursor
    QGroupBox* scanBox = nullptr;  // the group box around the port-scan frame
    QWidget* scanFrame = nullptr;  // the port-scan frame
};

struct RUNTIME_CALLS {
    // Services received bytes until one packet completes (the waits keep the link alive through it).
    int (*ReceivePump)();
    // Closes the link's open port (the orderly stop).
    void (*CloseLinkPort)();
    // Discards what came on the link's port while a message box was open.
    void (*DiscardLinkInput)();
    // Shows the text in the status line for durationMs; K_END_PROGRAM when Escape or the stop ended it.
    int (*ShowTimedErrorMessage)(const char* text, int x, int y, int durationMs);
    // Stops (silent 1) or resumes (silent 0) the simulated controller's answers.
    void (*SilenceSimulator)(int silent);
    MAIN_WINDOW_PARTS (*MainWindow)();
    // 1 when the main window asks the user before the program ends (a settings screen holds a change
    // that only the controller's working memory has): an Escape that a wait sees then leaves the decision
    // to the key's own event.
    int (*AsksBeforeEnding)();
};
extern RUNTIME_CALLS GLBL_RuntimeCalls;

// The table as it starts, for tests that restore it.
RUNTIME_CALLS DefaultRuntimeCalls();
