// Placeholder until the wizard common module is built: no click timing is kept.
#include "wizard/CSRC_WizCommon.h"

#include <QWidget>

int WizClickDebounce(int code) {
    return 0;
}

// The least page switch the engineering forms need until the wizard's own is built.
void SwitchWizardPage(QWidget* from, QWidget* to) {
    if (to) {
        if (from) to->move(from->pos());
        to->show();
    }
    if (from && from != to) from->hide();
}
