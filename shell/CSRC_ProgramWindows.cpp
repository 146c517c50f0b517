#include "shell/CSRC_ProgramWindows.h"

#include "engineering/CSRC_DLL_ControlPanel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/scan/CSRC_CommLostDialog.h"
#include "link/scan/CSRC_FirmwareVersionError.h"
#include "link/scan/CommScanWizardForm.h"
#include "link/scan/ScanProgressForm.h"
#include "runtime/CSRC_TrackedAlloc.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"

#include <QApplication>
#include <QWidget>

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
    EnsureCommScanWindows(); // 17 and 18
    created += 2;
    if (!CommLostDialog) CommLostDialog = new TCommLostDialog(); // 19
    ++created;
    if (!FirmwareErrorForm) FirmwareErrorForm = new TFirmwareErrorForm(); // 23
    ++created;
    return created;
}

void DestroyProgramWindows() {
    // The others last: the main window's frame may still refer to them while it goes.
    delete FRM_MainScreen;
    FRM_MainScreen = nullptr;
    delete FirmwareErrorForm;
    FirmwareErrorForm = nullptr;
    delete CommLostDialog;
    CommLostDialog = nullptr;
    delete ProgressForm;
    ProgressForm = nullptr;
    delete CommScanForm;
    CommScanForm = nullptr;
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
