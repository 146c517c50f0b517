// Receive service, register mirror transactions and the link's chief routines.
#pragma once

// Services received bytes until one packet completes: the packet code, -32767 for none,
// or -2204 when one call spent more than 250 ms reading.
int ReceivePump();
