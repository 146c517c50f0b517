// The port-scan windows under the name the lost-communications dialog includes: the stand-alone scan
// window with its frame, and the scan progress window.
#pragma once

#include "link/scan/CommScanWizardForm.h"
#include "link/scan/CommScanWizardFrame.h"
#include "link/scan/ScanProgressForm.h"
