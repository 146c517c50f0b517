// Stand-in for the link state until the link module defines it.
#include "link/sim/CSRC_SimNodeContext.h"

int GLBL_ActiveController = -23001;
int GLBL_ControlSystem = -33001;
