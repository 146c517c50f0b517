// The port scan's state as a whole: one call puts its globals back as they are when the program starts.
#pragma once

void ScanResetState();
