// Placeholder until the command terminal is built: there is no label to update.
#include "engineering/CSRC_cmdterm.h"

void UpdateCmdTermPktInterval() {}
