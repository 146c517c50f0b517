#include "shell/CSRC_ProgramWindows.h"

#include "engineering/CSRC_AdvManuvo.h"
#include "engineering/CSRC_DLL_ControlPanel.h"
#include "engineering/CSRC_DiskFileOps.h"
#include "engineering/CSRC_InternalDiagnostics.h"
#include "engineering/CSRC_cmdterm.h"
#include "engineering/EMGGraphForm.h"
#include "engineering/PrintDataForm.h"
#include "link/CSRC_SerialDriver.h"
#include "link/scan/CSRC_CommLostDialog.h"
#include "link/scan/CSRC_FirmwareVersionError.h"
#include "link/scan/CommScanWizardForm.h"
#include "link/scan/ScanProgressForm.h"
#include "platform/CSRC_DataFiles.h"
#include "runtime/CSRC_SoftMouseLibrary.h"
#include "runtime/CSRC_TrackedAlloc.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"
#include "wizard/CSRC_CfgWizWindows.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool gMessageLoopRuns = false;

// Whether a file can be created in `folder`, found by creating one: the permission bits alone do not
// tell (a read-only file system, or root, who may write whatever the bits say).
bool CanCreateFilesIn(const std::string& folder) {
    // An unnamed file never shows in the folder, not even when the program is killed meanwhile.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR) return false;
    // A file system without unnamed files: a named one, removed at once.
    std::string name = folder + "/.kelvane-write-check-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(name.c_str());
    return true;
}

} // namespace

int CreateProgramWindows() {
    int created = 0;
    // 1. The main window first: the application takes the first window created as its main window.
    FRM_MainScreen = new TFRM_MainScreen;
    ++created;
    // The other windows follow in this order, each created once and hidden; those still to be built are
    // named in the list below and made here when they exist:
    //  2. FRM_CommandTerminal   3. FRM_CfgWizPg0100      4. FRM_CfgWizPg0200      5. FRM_CfgWizPg0300
    //  6. FRM_CfgWizPg0400      7. FRM_CfgWizPg0500      8. FRM_CfgWizPg0600      9. FRM_CfgWizSummary
    // 10. FRM_CfgWizPg0700     11. FRM_CfgWizPg0420     12. FRM_CfgWizConnecting 13. FRM_DiskFileOps
    // 14. FRM_InternalDiagnostics
    // 15. (FRM_CommandTerminal a second time: one command terminal only; a second object would just take
    //     over the global reference and leave the first one unreachable)
    // 16. FRM_DLL_ControlPanel 17. CommScanForm         18. ProgressForm         19. CommLostDialog
    // 20. AdvancedManuvoSetUpForm 21. EMGraphViewForm   22. PrintDataForm1       23. FirmwareErrorForm
    // Each window's object name is its global object's name, so FindProgramWindow finds it.
    EnsureCommandTerminal(); // 2
    ++created;
    created += CreateWizardWindows(); // 3 to 12
    EnsureDiskFileOps();              // 13
    EnsureInternalDiagnostics();      // 14
    EnsureDLLControlPanel();          // 16
    created += 3;
    EnsureCommScanWindows(); // 17 and 18
    created += 2;
    if (!CommLostDialog) CommLostDialog = new TCommLostDialog(); // 19
    ++created;
    EnsureAdvancedManuvoSetUpForm(); // 20
    ++created;
    if (!EMGraphViewForm) EMGraphViewForm = new TEMGraphViewForm(); // 21
    if (!PrintDataForm1) PrintDataForm1 = new TPrintDataForm1();    // 22
    created += 2;
    if (!FirmwareErrorForm) FirmwareErrorForm = new TFirmwareErrorForm(); // 23
    ++created;
    return created;
}

void DestroyProgramWindows() {
    // The wizard's pages first: its radio-button groups hold their buttons. The others after the main
    // window: its frame may still refer to them while it goes.
    DeleteWizardWindows();
    delete FRM_MainScreen;
    FRM_MainScreen = nullptr;
    delete FirmwareErrorForm;
    FirmwareErrorForm = nullptr;
    delete AdvancedManuvoSetUpForm;
    AdvancedManuvoSetUpForm = nullptr;
    delete CommLostDialog;
    CommLostDialog = nullptr;
    delete ProgressForm;
    ProgressForm = nullptr;
    delete CommScanForm;
    CommScanForm = nullptr;
    delete FRM_DLL_ControlPanel;
    FRM_DLL_ControlPanel = nullptr;
    delete FRM_InternalDiagnostics;
    FRM_InternalDiagnostics = nullptr;
    delete FRM_DiskFileOps;
    FRM_DiskFileOps = nullptr;
    delete FRM_CommandTerminal;
    FRM_CommandTerminal = nullptr;
    delete EMGraphViewForm;
    EMGraphViewForm = nullptr;
    delete PrintDataForm1;
    PrintDataForm1 = nullptr;
}

QWidget* FindProgramWindow(const char* name) {
    if (!name || !QApplication::instance()) return nullptr;
    const QString wanted = QString::fromLatin1(name);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == wanted) return window;
    return nullptr;
}

void CloseAllCommPortsAtExit() {
    for (int idx = 0; idx < K_COMM_PORT_COUNT; ++idx)
        CommPortClose(idx);
}

void RunProgramExitTail() {
    if (GLBL_FullScreenMode == 1) {
        // The desktop icons and the taskbar: a full-screen window covered them, nothing to show again.
        GLBL_FullScreenMode = 0;
    }
    BindSoftMouseLibrary(K_SOFTMOUSE_RELEASE);
    FreeAllTrackedObjects();
}

int EnterProgramFolder(std::string& problem) {
    const std::string& folder = ProgramFolder();
    if (::chdir(folder.c_str()) != 0) {
        problem = "Cannot open the program folder\n" + folder + "\n(" + std::strerror(errno) + ").";
        return 0;
    }
    if (!CanCreateFilesIn(folder)) {
        problem = "Cannot write in the program folder\n" + folder +
                  "\n\nThe program keeps its settings files there. Give your user the right to write in "
                  "that folder, or install the program in a folder of your own.";
        return 0;
    }
    problem.clear();
    return 1;
}

int RunProgramMessageLoop() {
    // Also cleared when an exception leaves the loop.
    struct Running {
        Running() { gMessageLoopRuns = true; }
        ~Running() { gMessageLoopRuns = false; }
    } running;
    return QApplication::exec();
}

void EndProgramMessageLoop() {
    // Not quit(): that first asks every shown window to close, and the main window and the wizard pages
    // refuse, which drops the request. An exit outside the loop would end the next modal loop at once.
    if (gMessageLoopRuns) QCoreApplication::exit(0);
}

void DeleteProgramWindows() {
    // The wizard's pages go first: its radio-button groups hold their buttons.
    DeleteWizardWindows();
    // The list holds the windows that others own as well (the main window's file dialogs), and deleting
    // an owner deletes them: each is looked at only while it still exists.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.emplace_back(window);
    for (const QPointer<QWidget>& window : windows)
        if (window && !window->parentWidget()) delete window.data();
    // The link's windows are gone with the rest; nothing may reach them through their names any more.
    CommLostDialog = nullptr;
    FirmwareErrorForm = nullptr;
    EMGraphViewForm = nullptr;
    PrintDataForm1 = nullptr;
    CommScanForm = nullptr;
    ProgressForm = nullptr;
}
