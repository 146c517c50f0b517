/*
 * Lays out a fixed-size notice of centred text rows and one button that closes it. The constructor
 * passes each row to a helper that sizes and centres it; the parent form owns the labels and the
 * button.
 */
#include "link/scan/CSRC_FirmwareVersionError.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

TFirmwareErrorForm* FirmwareErrorForm = nullptr;

namespace {
QLabel* AddLabel(QWidget* parent, const char* name, const char* text, int y, int pixels, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    // The centring needs the final width, so this follows the font change: a label 214 pixels wide
    // lands at x = (414 - 214) / 2 = 100.
    label->adjustSize();
    // Centred across the form, as the notice reads best.
    label->move((414 - label->width()) / 2, y);
    return label;
}
} // namespace

TFirmwareErrorForm::TFirmwareErrorForm(QWidget* parent) : QDialog(parent) {
    setObjectName("FirmwareErrorForm");
    setWindowTitle("Firmware Version Error");
    // The label helper centres on the same 414, so a new width must be changed in both places.
    setFixedSize(414, 293);
    // Rows are listed from top to bottom, not by label number.
    Label1 = AddLabel(this, "Label1", "Firware version not recognized!", 14, 16, true);
    Label7 = AddLabel(this, "Label7", "Make sure you are connecting to the correct device.", 39, 13, true);
    Label8 = AddLabel(this, "Label8", "(Corlan, Ostrel Arm, Vantor Arm)", 58, 13, true);
    Label2 = AddLabel(this, "Label2", "Otherwise, your user interface software may be out of date.", 103, 13,
                      false);
    Label3 = AddLabel(this, "Label3", "Install the User Interface supplied with your device", 121, 13, false);
    Label4 = AddLabel(this, "Label4", "or download the latest version at:", 139, 13, false);
    Label5 = AddLabel(this, "Label5", K_DOWNLOAD_LOCATION, 160, 13, true);
    Label6 = AddLabel(this, "Label6", "in the software folder.", 184, 13, false);
    Button1 = new QPushButton("Exit", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(160, 216, 75, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// Ends a modal run with result 1; Escape gives 0.
void TFirmwareErrorForm::Button1Click() {
    done(1);
}
