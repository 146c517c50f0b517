// The welcome (connection) screen.
#pragma once

// One step; the next screen id (100 to stay, 110 system settings, 500 or 10060 a main menu).
int Scrn_Welcome(int controller);
