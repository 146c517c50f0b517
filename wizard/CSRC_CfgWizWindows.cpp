#include "wizard/CSRC_CfgWizWindows.h"

#include "screens/CSRC_CfgWizNavigator.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "wizard/CSRC_CfgWizConnecting.h"
#include "wizard/CSRC_CfgWizPg0100.h"
#include "wizard/CSRC_CfgWizPg0200.h"
#include "wizard/CSRC_CfgWizSummary.h"

namespace {

// The pages of the steps and the finish are built elsewhere; until then each is a page that exists by its
// name and can be shown, so the summary and its Back lead somewhere.
TWizPage* MakeLaterPage(const char* name, const char* caption) {
    auto* page = new TWizPage(name);
    page->setWindowTitle(QString::fromLatin1(caption));
    return page;
}

template <typename T> void Delete(T*& window) {
    delete window;
    window = nullptr;
}

} // namespace

int CreateWizardWindows() {
    if (FRM_CfgWizPg0100) return 0;
    FRM_CfgWizPg0100 = new TFRM_CfgWizPg0100;
    FRM_CfgWizPg0200 = new TFRM_CfgWizPg0200;
    FRM_CfgWizPg0300 = MakeLaterPage("FRM_CfgWizPg0300", "K9 Set Up Wizard");
    FRM_CfgWizPg0400 = MakeLaterPage("FRM_CfgWizPg0400", "K9 Set Up Wizard");
    FRM_CfgWizPg0500 = MakeLaterPage("FRM_CfgWizPg0500", "K9 Set Up Wizard");
    FRM_CfgWizPg0600 = MakeLaterPage("FRM_CfgWizPg0600", "K9 Set Up Wizard");
    FRM_CfgWizSummary = new TFRM_CfgWizSummary;
    FRM_CfgWizPg0700 = MakeLaterPage("FRM_CfgWizPg0700",
                                     GLBL_DemoMode == 1 ? "K9 Set Up Finished!                 Simulation"
                                                        : "K9 Set Up Finished!");
    FRM_CfgWizPg0420 = MakeLaterPage("FRM_CfgWizPg0420", "K9 Set Up Wizard");
    FRM_CfgWizConnecting = new TFRM_CfgWizConnecting;
    return 10;
}

void DeleteWizardWindows() {
    ReleaseWizRadioGroups();
    Delete(FRM_CfgWizConnecting);
    Delete(FRM_CfgWizPg0420);
    Delete(FRM_CfgWizPg0700);
    Delete(FRM_CfgWizSummary);
    Delete(FRM_CfgWizPg0600);
    Delete(FRM_CfgWizPg0500);
    Delete(FRM_CfgWizPg0400);
    Delete(FRM_CfgWizPg0300);
    Delete(FRM_CfgWizPg0200);
    Delete(FRM_CfgWizPg0100);
}
