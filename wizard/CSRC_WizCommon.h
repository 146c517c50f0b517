// Wizard common module: click debouncing and page switching.
#pragma once

class QWidget;

constexpr int K_WIZCLICK_TICK = -24013;

int WizClickDebounce(int code);
// Shows `to` where `from` stands and hides `from`; either may be null.
void SwitchWizardPage(QWidget* from, QWidget* to);
