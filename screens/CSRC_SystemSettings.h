// The System Settings screen.
#pragma once

int Scrn_SystemSettings(int arg);
