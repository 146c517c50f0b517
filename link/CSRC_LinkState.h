// The link layer's state as a whole: one call puts every global of the link, the simulator and the
// port scan back as they are when the program starts.
#pragma once

// Ports still open are forgotten, not closed: close them (CommPortCloseAll) while their serial layer
// is still installed. The hook tables hold their stand-ins again.
void LinkResetState();
