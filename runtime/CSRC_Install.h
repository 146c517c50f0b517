// Installation and display routines: fonts, shortcuts, full-screen mode, help-file paths.
#pragma once

struct DISPLAY_SIZE {
    int width;
    int height;
};
extern DISPLAY_SIZE GLBL_SavedDisplaySize; // -32767 twice when there is nothing to restore

void SetDisplay800x600();
void RestoreDisplayMode();
const char* SetVantorHelpFilePath(const char* name);
const char* SetCorlanHelpFilePath(const char* name);
const char* SetK9HelpFilePath(const char* name);
