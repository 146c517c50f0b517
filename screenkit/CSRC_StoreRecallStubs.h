// Routines of other screens that the store-and-recall screens call, in their least form until those
// screens are built.
#pragma once

#include <string>
#include <vector>

// The option chooser of the shared widgets: op -2013 builds it at (x, y) with the options (texts and their
// values); every further call runs one step and returns 180 while the user chooses, else the value chosen.
int RunAuxOptionChooser(int op, int x, int y, const std::vector<std::pair<std::string, int>>& options);
// 1 when the single-site input settings screen saw its first flag set at its last step.
int SnglSiteScreenFirstFlagSet();
