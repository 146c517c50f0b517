#include "screens/CSRC_ProgramStartUp.h"

int GLBL_DemoMode = 0;
