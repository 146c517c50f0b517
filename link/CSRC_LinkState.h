// The link core's state as a whole: one call puts every global of the link back as it is when the
// program starts. The simulated controller and the port scan have resets of their own.
#pragma once

// Ports still open are forgotten, not closed: close them (CommPortCloseAll) while their serial layer
// is still installed. The hook tables hold their stand-ins again; no simulated controller is installed.
void LinkResetState();
