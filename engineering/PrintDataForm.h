// "Print Data": the trace window's companion, where the prosthetist enters the patient's data shown under
// the trace, chooses how many seconds the trace spans, freezes and restarts the scrolling, and prints the
// trace window. Without an installed printer the page can be saved as a PDF file instead.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

// What printing asks of the system and of the user; tests answer instead.
struct PRINT_PAGE_CALLS {
    std::function<QStringList()> PrinterNames;     // the installed printers
    std::function<bool(QPrinter&)> RunPrintDialog; // true when the user chose to print
    std::function<QString()> ChoosePdfFile;        // empty when the user cancelled
};
extern PRINT_PAGE_CALLS GLBL_PrintPageCalls;

class TPrintDataForm1 : public QWidget {
public:
    explicit TPrintDataForm1(QWidget* parent = nullptr);

    void PrintButtonClick();
    void PatientEditChange();
    void DateEditChange();
    void LocationEditChange();
    void NotesEditChange();
    void DoneButtonClick();
    void DurationRadioGroupClick();
    void FreezeButtonClick();

    // The selected duration: 0 "5 Seconds", 1 "10 Seconds", 2 "15 Seconds".
    int DurationIndex() const;
    void SetDurationIndex(int index);

    QLineEdit* PatientEdit = nullptr;
    QLineEdit* DateEdit = nullptr;
    QLineEdit* LocationEdit = nullptr;
    QLineEdit* NotesEdit = nullptr;
    QPushButton* PrintDialogButton = nullptr;
    QPushButton* PrintButton = nullptr;
    QGroupBox* DurationRadioGroup = nullptr;
    QPushButton* DoneButton = nullptr;
    QPushButton* FreezeButton = nullptr;

private:
    QButtonGroup* durations_ = nullptr;
};

extern TPrintDataForm1* PrintDataForm1;

class TEMGraphViewForm;
// Brings the trace window's chart and its time labels to a duration index of the form; nothing for no
// window or an index out of range.
void ShowTraceDuration(TEMGraphViewForm* view, int index);

// The trace window as it is shown, on one page of the printer; 1, or -2 when nothing could be printed.
int PrintTraceWindow(QPrinter& printer);
// The same into a PDF file; 1 or -2.
int PrintTraceWindowToPdf(const QString& path);
