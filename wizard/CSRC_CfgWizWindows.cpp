/*
 * Creates the wizard's ten windows and deletes them again through the global page pointers. The
 * pointer to page 0100 stands for the whole set: while it is set, a second creation does nothing
 * and returns 0. Deletion nulls every pointer, so a later creation starts afresh.
 */
#include "wizard/CSRC_CfgWizWindows.h"

#include "screens/CSRC_ProgramStartUp.h"
#include "wizard/CSRC_CfgWizConnecting.h"
#include "wizard/CSRC_CfgWizNavigator.h"
#include "wizard/CSRC_CfgWizPg0100.h"
#include "wizard/CSRC_CfgWizPg0200.h"
#include "wizard/CSRC_CfgWizPg0300.h"
#include "wizard/CSRC_CfgWizPg0400.h"
#include "wizard/CSRC_CfgWizPg0500.h"
#include "wizard/CSRC_CfgWizSummary.h"

namespace {

// Takes the pointer by reference so that the global itself becomes null; a repeated call then
// deletes null, which does nothing.
template <typename T> void Delete(T*& window) {
    delete window;
    window = nullptr;
}

} // namespace

int CreateWizardWindows() {
    if (FRM_CfgWizPg0100) return 0;
    FRM_CfgWizPg0100 = new TFRM_CfgWizPg0100;
    FRM_CfgWizPg0200 = new TFRM_CfgWizPg0200;
    FRM_CfgWizPg0300 = new TFRM_CfgWizPg0300;
    FRM_CfgWizPg0400 = new TFRM_CfgWizPg0400;
    FRM_CfgWizPg0500 = new TFRM_CfgWizPg0500;
    FRM_CfgWizPg0600 = new TFRM_CfgWizPg0600;
    FRM_CfgWizSummary = new TFRM_CfgWizSummary;
    FRM_CfgWizPg0700 = new TFRM_CfgWizPg0700;
    FRM_CfgWizPg0420 = new TFRM_CfgWizPg0420;
    FRM_CfgWizConnecting = new TFRM_CfgWizConnecting;
    return 10;
}

void DeleteWizardWindows() {
    // Must come first: the group managers refer to radio buttons that die with their pages.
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
