// Program entry: one running copy only, every window created, the message loop, and the tidy-up after it.
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_SingleInstance.h"
#include "shell/CSRC_HookWiring.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_ProgramWindows.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

// The program places windows at each other's positions and reads the keyboard from the X server,
// which Wayland does not allow: it runs on xcb (XWayland in a Wayland session) unless the user chose
// a platform.
void SelectXcbUnlessChosen(int argc, char** argv) {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen && *chosen) return;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
            std::strncmp(argv[i], "-platform=", 10) == 0)
            return;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

void ShowApplicationException(const char* what) {
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                          QString::fromLocal8Bit(what && *what ? what : "Unknown exception"));
}

} // namespace

int WinMain(int argc, char** argv) {
    // Registered before the instance test, so it runs in every process.
    std::atexit(CloseAllCommPortsAtExit);
    // A second copy ends here, silently, before any window exists.
    if (AcquireSingleInstanceLock() == 0) return 0;

    SelectXcbUnlessChosen(argc, argv);
    WireLayerHooks();
    {
        QApplication app(argc, argv);
        std::string problem;
        if (EnterProgramFolder(problem) != 1) {
            // Said at once: otherwise the first settings file the program writes fails with a message
            // that names the file rather than the folder.
            std::fprintf(stderr, "kelvane: %s\n", problem.c_str());
            PlatformMessageBox(problem.c_str(), "Program Folder", MB_OK | MB_ICONERROR);
            ReleaseSingleInstanceLock();
            return 1;
        }
        try {
            CreateProgramWindows();
            if (FRM_MainScreen) QApplication::setWindowIcon(FRM_MainScreen->windowIcon());
            RunProgramMessageLoop();
        } catch (const std::exception& error) {
            ShowApplicationException(error.what());
        } catch (...) {
            ShowApplicationException(nullptr);
        }
        ReleaseSingleInstanceLock();
        RunProgramExitTail();
        DeleteProgramWindows();
    }
    return 0;
}

int main(int argc, char** argv) {
    return WinMain(argc, argv);
}
