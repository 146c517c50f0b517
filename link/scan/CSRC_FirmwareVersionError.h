// "Firmware Version Error": the modal notice shown when the connected controller's firmware is not among
// the known program identifiers; the program ends after it.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Where the notice sends the user for the latest user-interface program.
constexpr const char* K_DOWNLOAD_LOCATION = "www.verrant-prosthetics.example/downloads";

class TFirmwareErrorForm : public QDialog {
public:
    explicit TFirmwareErrorForm(QWidget* parent = nullptr);
    void Button1Click();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QPushButton* Button1 = nullptr;
};

extern TFirmwareErrorForm* FirmwareErrorForm;
