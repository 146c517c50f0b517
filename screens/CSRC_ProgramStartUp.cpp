// Placeholder until program start-up is built: start-up goes straight on.
#include "screens/CSRC_ProgramStartUp.h"

int GLBL_DemoMode = 0;
int GLBL_FullScreenMode = 0;

int ProgramStartUp() {
    return 0;
}
