// The set-up wizard's navigator, which turns the wizard windows' choices into the scheduler's next move;
// the logic of the wizard's Connecting window; and the highlight of the summary window's items.
#pragma once

#include <string>

class QLabel;

constexpr int K_WIZNAV_STAY = -4004;        // the navigator's "stay in the wizard"
constexpr int K_WIZNAV_RESTARTED = 180;     // result of the navigator's set-up codes
constexpr int K_WIZNAV_CONNECTING = 105;    // the Connecting page is shown
constexpr int K_WIZNAV_WAITING = 1;         // the wizard windows are in charge
constexpr int K_WIZCONN_STEP = -24005;      // Scrn_CfgWizConnecting: one step
constexpr int K_WIZCONN_CONNECTED = -24007; // Scrn_CfgWizConnecting: go on to page 0200
constexpr int K_WIZCONN_RESTART = -24008;   // Scrn_CfgWizConnecting: back to page 0100
constexpr int K_WIZCONN_RECONNECT = 100;    // Scrn_CfgWizConnecting: the scan session ended
// Scrn_CfgWizConnecting's "still working" while the scan frame is up. It never leaves the wizard: the
// navigator answers -4004 for every result of the connecting step, so a caller that reads -2 as a
// failure never sees it.
constexpr int K_WIZCONN_WORKING = -2;
constexpr int K_WIZCONN_STALE_MS = 20000; // a pause between steps longer than this builds again
constexpr int K_HIGHLIGHT_NONE = -25000;
constexpr int K_HIGHLIGHT_ONE = -25001;

// Stepped by the scheduler's wizard states: -2013 resets, -2000 steps; the pages set the pending action.
int RunCfgWizardNavigator(int code, int controller, int next);
// One step of the Connecting window's logic, or -24008 to record the Restart image's decision.
int Scrn_CfgWizConnecting(int code);
// -25000 paints the summary's items white, -25001 paints `label` yellow (and the others white).
int HighlightWizSummaryItem(int code, QLabel* label);
// The Connecting window's status line for a port index, and its program line.
std::string WizConnectingStatusText(int portIdx);
std::string WizConnectingVersionText();
// The navigator's pending action.
int WizNavigatorPending();
// The navigator, the connecting logic and the summary highlight as at program start.
void ResetCfgWizNavigatorState();
