// "Lost Communications": what a transaction shows when the controller stops answering. The user chooses
// to reconnect, to rescan the serial ports, or to end the program; the transaction waits meanwhile.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TCommLostDialog : public QDialog {
public:
    explicit TCommLostDialog(QWidget* parent = nullptr);

    // One step of a requested rescan; nothing while no rescan was asked for.
    void commLostDialogUpdate();

    void ReconnectButtonClick();
    void RescanButtonClick();
    void ExitButtonClick();

    unsigned char Waiting = 1;         // the transaction must keep waiting
    unsigned char RescanRequested = 0; // "Rescan for Devices" until the rescan has ended
    unsigned char ExitRequested = 0;   // "Exit Program"

    QLabel* CommLostLabel = nullptr;
    QPushButton* ReconnectButton = nullptr;
    QPushButton* RescanButton = nullptr;
    QPushButton* ExitButton = nullptr;

protected:
    // Only the three buttons end the wait: Escape and the window's close request would hide the dialog
    // while the transaction still waits for a choice.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
};

extern TCommLostDialog* CommLostDialog;

// Shows the dialog for a new wait (created on first use).
void StartCommLostDialog();
// Hides the scan progress window; 1 while the transaction must keep waiting.
int CommLostDialogWaiting();
// The dialog update.
void CommLostDialogUpdate();
// The whole wait of a transaction: shows the dialog and runs its steps and the window messages until the
// user's choice is carried out; 1 when the user chose "Exit Program" or the program was asked to stop
// meanwhile, else 0.
int RunCommLostDialog();
