// A stand-in for a routine of the single-site input settings screen, which does not exist yet; the settings
// comparison of the store-and-recall screens links against it. Delete this file when that screen brings
// the real routine.
#pragma once

// 1 when the single-site input settings screen saw its first flag set at its last step. The stand-in
// answers 0: the screen never ran, so it never saw the flag.
int SnglSiteScreenFirstFlagSet();
