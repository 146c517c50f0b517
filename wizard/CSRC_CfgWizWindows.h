// The wizard's windows: created together, hidden, in the program's window order, and deleted together.
#pragma once

// Creates the pages 0100, 0200, 0300, 0400, 0500, 0600, the summary, 0700, 0420 and the Connecting page
// (in that order) unless they exist; the number created.
int CreateWizardWindows();
// Deletes them and detaches their radio buttons from the groups.
void DeleteWizardWindows();
