// Placeholder until the installation and display routines are built: the display is never changed.
#include "runtime/CSRC_Install.h"

DISPLAY_SIZE GLBL_SavedDisplaySize = {-32767, -32767};

void SetDisplay800x600() {}
void RestoreDisplayMode() {}
const char* SetVantorHelpFilePath(const char* name) {
    return name;
}
const char* SetCorlanHelpFilePath(const char* name) {
    return name;
}
const char* SetK9HelpFilePath(const char* name) {
    return name;
}
