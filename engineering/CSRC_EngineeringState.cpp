/*
 * Calls the resets of the command terminal and Manuvo setup.
 */
#include "engineering/CSRC_EngineeringState.h"

#include "engineering/CSRC_AdvManuvo.h"
#include "engineering/CSRC_cmdterm.h"

void EngineeringResetState() {
    ResetCommandTerminalState();
    AdvManuvoResetState();
}
