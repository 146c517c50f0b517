// The platform layer's state as a whole: one call puts its globals back as they are when the program
// starts (real clock and serial ports, no message-box hook, no idle handler, no keys seen).
#pragma once

void PlatformResetState();
