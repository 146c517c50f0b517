/*
 * Undoes each override by handing its setter the value that stands for none: an empty hook, a null
 * pointer or an empty path.
 */
#include "platform/CSRC_PlatformState.h"

#include "platform/CSRC_AtomicFile.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_FileDialog.h"
#include "platform/CSRC_HelpViewer.h"
#include "platform/CSRC_IdleHook.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_MemoryFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_PortEnum.h"
#include "platform/CSRC_SerialPort.h"
#include "platform/CSRC_SysClock.h"

void PlatformResetState() {
    SysClockUseReal();
    SetMessageBoxHook({});
    SetFileDialogHook({});
    SetSerialPortOs(nullptr);
    SetIdleHandler({});
    KeyStateResetState();
    SetProgramFolderForTests("");
    SetPortEnumSysfsRoot("");
    HelpViewerResetState();
    SetFileReplaceFault(0, FileReplaceFault::None);
    SetFileSyncEnabled(true);
    // Also forgets the files put in the memory folder, so none outlives the reset.
    SetMemoryFolder("");
}
