// Installation and display routines: fonts, shortcuts, full-screen mode, help-file paths.
#pragma once

void RestoreDisplayMode();
