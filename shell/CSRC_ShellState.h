// The shell's state as a whole: one call puts its globals back as they are when the program starts.
#pragma once

void ShellResetState();

// Every layer's state, high to low, as a fresh process has it: the shell is the one layer that sees them
// all, so the chain of resets lives here.
void ResetEveryLayerState();
