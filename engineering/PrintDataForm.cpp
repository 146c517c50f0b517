/*
 * Applies what the user enters in the form to the trace window at once and prints that window as a
 * picture. Text edits are copied to the window's labels, and a duration choice goes through
 * ShowTraceDuration to the chart's step and the time labels. Freeze and Done act on the window's
 * Timer1, which also decides whether new samples are accepted. Printing asks the system and the
 * user through GLBL_PrintPageCalls, then PrintTraceWindow grabs the window and draws it on one
 * page, for a printer and a PDF file alike.
 */
#include "engineering/PrintDataForm.h"

#include "engineering/EMGGraph.h"
#include "engineering/EMGGraphForm.h"
#include "platform/CSRC_FileDialog.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_VclTimer.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>

#include <array>

TPrintDataForm1* PrintDataForm1 = nullptr;

namespace {

constexpr const char* K_CAPTION = "Print Page";

// One selectable trace duration: its radio button text, the chart's step, and the labels for the
// middle and the end of the time axis.
struct DURATION {
    const char* text;
    int stepSize;
    const char* middle;
    const char* end;
};
// A row's position is its radio button id and the index used by DurationIndex and
// ShowTraceDuration, so reordering rows changes what an index means. Step times seconds is 60 in
// each row (5 x 12, 10 x 6, 15 x 4): a longer span needs a proportionally smaller step.
constexpr std::array<DURATION, 3> K_DURATIONS = {{
    {"5 Seconds", 12, "2.5 sec.", "5 sec."},
    {"10 Seconds", 6, "5 sec.", "10 sec."},
    {"15 Seconds", 4, "7.5 sec.", "15 sec."},
}};

QStringList InstalledPrinters() {
    return QPrinterInfo::availablePrinterNames();
}

bool AskPrintDialog(QPrinter& printer) {
    // The dialog works on the caller's printer, so the settings the user accepts are the ones the
    // page is then printed with.
    QPrintDialog dialog(&printer, PrintDataForm1);
    dialog.setObjectName("PrintDialog1");
    return dialog.exec() == QDialog::Accepted;
}

// The ".pdf" goes on before the dialog asks about replacing a file, so it asks about the file written.
QString AskPdfFile() {
    FILE_DIALOG_REQUEST request;
    request.save = true;
    request.title = "Save the page as a PDF file";
    request.fileName = "EMG trace.pdf";
    request.filter = "PDF files (*.pdf)|*.pdf";
    request.completeName = [](const std::string& path, int) {
        // The test ignores case: "trace" becomes "trace.pdf", while "TRACE.PDF" stays as it is.
        return QString::fromStdString(path).endsWith(".pdf", Qt::CaseInsensitive) ? path : path + ".pdf";
    };
    if (RunFileDialog(request) != 1) return {};
    return QString::fromStdString(request.fileName);
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const char* caption, int y) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setGeometry(12, y + 3, 70, 18);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(84, y, 230, 24);
    return edit;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, 28);
    return button;
}

void Tell(const QString& text, unsigned icon) {
    AppMessageBox(text.toLocal8Bit().constData(), K_CAPTION, MB_OK | icon);
}

} // namespace

// The printing code calls these members rather than the functions above, so replacing a member
// replaces that step.
PRINT_PAGE_CALLS GLBL_PrintPageCalls = {InstalledPrinters, AskPrintDialog, AskPdfFile};

TPrintDataForm1::TPrintDataForm1(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("PrintDataForm1");
    setWindowTitle("Print Data");
    setFixedSize(330, 296);

    PatientEdit = NewEdit(this, "PatientEdit", "Patient:", 12);
    DateEdit = NewEdit(this, "DateEdit", "Date", 42);
    LocationEdit = NewEdit(this, "LocationEdit", "Location", 72);
    NotesEdit = NewEdit(this, "NotesEdit", "Notes", 102);
    // textChanged also fires when code sets the text, so the labels follow the fields either way.
    connect(PatientEdit, &QLineEdit::textChanged, this, [this] { PatientEditChange(); });
    connect(DateEdit, &QLineEdit::textChanged, this, [this] { DateEditChange(); });
    connect(LocationEdit, &QLineEdit::textChanged, this, [this] { LocationEditChange(); });
    connect(NotesEdit, &QLineEdit::textChanged, this, [this] { NotesEditChange(); });

    DurationRadioGroup = new QGroupBox("Trace Duration", this);
    DurationRadioGroup->setObjectName("DurationRadioGroup");
    DurationRadioGroup->setGeometry(12, 138, 150, 104);
    // The group supplies the ids that stand for the duration index; the group box only frames the
    // buttons.
    durations_ = new QButtonGroup(this);
    for (int i = 0; i < int(K_DURATIONS.size()); ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(K_DURATIONS[size_t(i)].text), DurationRadioGroup);
        radio->setGeometry(10, 24 + 24 * i, 130, 20);
        durations_->addButton(radio, i);
    }
    durations_->button(0)->setChecked(true);
    // idClicked reports clicks, not setChecked, which is why SetDurationIndex applies the duration
    // itself.
    connect(durations_, &QButtonGroup::idClicked, this, [this](int) { DurationRadioGroupClick(); });

    PrintDialogButton = NewButton(this, "PrintDialogButton", "Printer Settings", 176, 146, 138);
    PrintButton = NewButton(this, "PrintButton", "Print Page", 176, 180, 138);
    FreezeButton = NewButton(this, "FreezeButton", "Freeze", 176, 214, 138);
    DoneButton = NewButton(this, "DoneButton", "Done", 176, 256, 138);
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintButtonClick(); });
    connect(FreezeButton, &QPushButton::clicked, this, [this] { FreezeButtonClick(); });
    connect(DoneButton, &QPushButton::clicked, this, [this] { DoneButtonClick(); });

    // The chart spans what the form says from the start, not its own default (a trace window made after
    // this form follows it as it is made).
    DurationRadioGroupClick();
}

int TPrintDataForm1::DurationIndex() const {
    return durations_->checkedId();
}

// An index without a button leaves the selection alone, and the current duration is simply applied
// again.
void TPrintDataForm1::SetDurationIndex(int index) {
    if (QAbstractButton* b = durations_->button(index)) b->setChecked(true);
    DurationRadioGroupClick();
}

void TPrintDataForm1::PatientEditChange() {
    if (EMGraphViewForm) EMGraphViewForm->PatientDataLabel->setText(PatientEdit->text());
}
void TPrintDataForm1::DateEditChange() {
    if (EMGraphViewForm) EMGraphViewForm->DateDataLabel->setText(DateEdit->text());
}
void TPrintDataForm1::LocationEditChange() {
    if (EMGraphViewForm) EMGraphViewForm->LocationDataLabel->setText(LocationEdit->text());
}
void TPrintDataForm1::NotesEditChange() {
    if (EMGraphViewForm) EMGraphViewForm->NotesDataLabel->setText(NotesEdit->text());
}

void TPrintDataForm1::DurationRadioGroupClick() {
    ShowTraceDuration(EMGraphViewForm, DurationIndex());
}

void ShowTraceDuration(TEMGraphViewForm* view, int index) {
    // The lower bound also covers -1, which a button group returns when no button is checked.
    // Index 2, for example, sets step 4 and the labels "7.5 sec." and "15 sec.".
    if (!view || index < 0 || index >= int(K_DURATIONS.size())) return;
    const DURATION& d = K_DURATIONS[size_t(index)];
    view->EMGGraph1->SetStepSize(d.stepSize);
    view->MidSecondLabel->setText(QString::fromLatin1(d.middle));
    view->EndSecondLabel->setText(QString::fromLatin1(d.end));
}

// The caption names what the next press will do. Stopping the timer halts the chart's updates and
// also makes AddEmgSamples and SetEmgGains ignore their input.
void TPrintDataForm1::FreezeButtonClick() {
    if (!EMGraphViewForm) return;
    TVclTimer* timer = EMGraphViewForm->Timer1;
    if (timer->Enabled()) {
        timer->SetEnabled(false);
        FreezeButton->setText("Scroll");
    } else {
        timer->SetEnabled(true);
        FreezeButton->setText("Freeze");
    }
}

// Both windows are only hidden, so the entered data and the chosen duration are still there when
// OpenEmgTraceWindows shows them again and restarts the timer.
void TPrintDataForm1::DoneButtonClick() {
    hide();
    if (EMGraphViewForm) {
        EMGraphViewForm->hide();
        EMGraphViewForm->Timer1->SetEnabled(false);
    }
}

void TPrintDataForm1::PrintButtonClick() {
    if (GLBL_PrintPageCalls.PrinterNames().isEmpty()) {
        // Nothing would come out of a print dialog without a printer: say so and offer a file.
        if (AppMessageBox("No printer is installed on this computer.\n\nSave the page as a PDF file instead?",
                          K_CAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        QString path = GLBL_PrintPageCalls.ChoosePdfFile();
        if (path.isEmpty()) return;
        // ChoosePdfFile is replaceable and need not add the ending, so it is ensured here too; a
        // path that already has it is unchanged.
        if (!path.endsWith(".pdf", Qt::CaseInsensitive)) path += ".pdf";
        if (PrintTraceWindowToPdf(path) == 1)
            Tell("The page was saved as the PDF file\n" + path, MB_ICONINFORMATION);
        else
            Tell("The page could not be saved as\n" + path, MB_ICONERROR);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Cancelling the dialog is not an error and ends without a message.
    if (!GLBL_PrintPageCalls.RunPrintDialog(printer)) return;
    if (PrintTraceWindow(printer) != 1) Tell("The page could not be printed.", MB_ICONERROR);
}

int PrintTraceWindow(QPrinter& printer) {
    if (!EMGraphViewForm) return -2;
    // grab renders the widget and its children itself, so windows lying over the trace do not
    // appear on the page.
    const QPixmap shot = EMGraphViewForm->grab();
    QPainter painter;
    if (shot.isNull() || !painter.begin(&printer)) return -2;
    const QRect page = painter.viewport();
    QSize size = shot.size();
    // Enlarges or shrinks the picture to the largest size that fits without distortion. A shot of
    // 830 x 460 on a page of 3000 x 2000 becomes 3000 x 1662, placed at the page's top left.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(page.topLeft(), size), shot);
    // The result of end counts as well, since the output is only finished there.
    return painter.end() ? 1 : -2;
}

int PrintTraceWindowToPdf(const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    // Format, file name and orientation have to be set before PrintTraceWindow begins painting on
    // the printer. Landscape suits a window that is wider than it is tall.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageOrientation(QPageLayout::Landscape);
    return PrintTraceWindow(printer);
}
