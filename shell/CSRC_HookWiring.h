// The one place where the shell fills the hook tables of the lower layers with the routines of the
// layers above them. The program calls it once at start, before any window exists.
#pragma once

void WireLayerHooks();
// Puts every hook back as it starts (the lower layers' stand-ins).
void UnwireLayerHooks();
