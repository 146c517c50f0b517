// The store-and-recall screens (id 1200).
#pragma once

// -32767 runs one step and returns the next screen id; any other value is stored as the return target,
// the screen is reset and -31000 comes back.
int Scrn_SaveRecallSettings(int arg);
