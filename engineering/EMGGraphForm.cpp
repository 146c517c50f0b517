/*
 * Builds the chart window at fixed coordinates and feeds it. Samples and gains come in through
 * AddEmgSamples and SetEmgGains, which work only while Timer1 is enabled, and each tick of that
 * timer has the chart update itself. The timer is therefore the one running state:
 * OpenEmgTraceWindows switches it on, and the print form switches it off and on through the same
 * member. The two windows reach each other through global pointers that may be null, so the code
 * tests them before use.
 */
#include "engineering/EMGGraphForm.h"

#include "engineering/EMGGraph.h"
#include "engineering/PrintDataForm.h"
#include "platform/CSRC_VclTimer.h"
#include "screenkit/CSRC_DrawingLayer.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>

#include <cstdio>

TEMGraphViewForm* EMGraphViewForm = nullptr;

namespace {

// Without a width the label shrinks to its text and h is ignored. A label whose text changes later
// needs a width, because nothing here resizes it afterwards.
QLabel* NewLabel(QWidget* parent, const char* name, const char* text, int x, int y, int w = 0, int h = 18) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    if (w > 0)
        label->resize(w, h);
    else
        label->adjustSize();
    return label;
}

QFrame* NewLegendShape(QWidget* parent, const char* name, int tcolor, int x, int y) {
    auto* shape = new QFrame(parent);
    shape->setObjectName(QString::fromLatin1(name));
    shape->setGeometry(x, y, 28, 12);
    shape->setFrameShape(QFrame::Box);
    // With this flag Qt fills the frame with the palette's Window colour, which is set to the
    // trace colour below.
    shape->setAutoFillBackground(true);
    QPalette pal = shape->palette();
    pal.setColor(QPalette::Window, QColorFromTColor(tcolor));
    pal.setColor(QPalette::WindowText, Qt::black);
    shape->setPalette(pal);
    return shape;
}

} // namespace

TEMGraphViewForm::TEMGraphViewForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("EMGraphViewForm");
    setWindowTitle("EMGGraphForm");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setFixedSize(830, 460);

    vxLogo = NewLabel(this, "vxLogo", "", 16, 10, 200, 50);
    const QPixmap logo(QString::fromLatin1(K_EMG_LOGO_FILE));
    // A logo file that cannot be loaded gives a null pixmap; the label then stays empty and the
    // rest of the window is unaffected.
    if (!logo.isNull()) vxLogo->setPixmap(logo);

    EMGGraph1 = new TEMGGraph(this);
    EMGGraph1->setObjectName("EMGGraph1");
    // The chart covers x 66 to 810 and y 76 to 340, and the axis labels are placed from these
    // numbers, so moving or resizing it means moving them too. For example, the 50 % label starts
    // at 76 + 132 - 9 = 199 and is 18 high, which centres it on y 208, the chart's middle.
    EMGGraph1->setGeometry(66, 76, 744, 264);
    EMGGraph1->SetForeColor(0x000000);
    EMGGraph1->SetBackColor(0xFFFFFF);
    EMGGraph1->SetGridSize(27);
    EMGGraph1->SetGradient(100);

    HundredPercentLabel = NewLabel(this, "HundredPercentLabel", "100 %", 14, 70, 46);
    FiftyPercentLabel = NewLabel(this, "FiftyPercentLabel", "50 %", 14, 76 + 132 - 9, 46);
    ZeroPercentLabel = NewLabel(this, "ZeroPercentLabel", "0 %", 14, 76 + 264 - 16, 46);
    for (QLabel* l : {HundredPercentLabel, FiftyPercentLabel, ZeroPercentLabel})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ZeroTimeLabel = NewLabel(this, "ZeroTimeLabel", "0 sec.", 66, 344, 80);
    MidSecondLabel = NewLabel(this, "MidSecondLabel", "5 sec.", 66 + 372 - 40, 344, 80);
    MidSecondLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    EndSecondLabel = NewLabel(this, "EndSecondLabel", "10 sec.", 810 - 80, 344, 80);
    EndSecondLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Shape1 = NewLegendShape(this, "Shape1", K_EMG_TRACE_COLOR_A, 300, 20);
    ChanALabel = NewLabel(this, "ChanALabel", "Channel A", 336, 17, 90);
    GainALabel = NewLabel(this, "GainALabel", "Gain A:     XX%", 440, 17, 140);
    Shape2 = NewLegendShape(this, "Shape2", K_EMG_TRACE_COLOR_B, 300, 44);
    ChanBLabel = NewLabel(this, "ChanBLabel", "Channel B", 336, 41, 90);
    GainBLabel = NewLabel(this, "GainBLabel", "Gain B:     XX%", 440, 41, 140);

    PatientLabel = NewLabel(this, "PatientLabel", "Patient:", 66, 374, 70);
    PatientDataLabel = NewLabel(this, "PatientDataLabel", "", 140, 374, 290);
    DateLabel = NewLabel(this, "DateLabel", "Date:", 450, 374, 70);
    DateDataLabel = NewLabel(this, "DateDataLabel", "Not Set", 524, 374, 286);
    LocationLabel = NewLabel(this, "LocationLabel", "Location:", 66, 396, 70);
    LocationDataLabel = NewLabel(this, "LocationDataLabel", "", 140, 396, 670);
    NotesLabel = NewLabel(this, "NotesLabel", "Notes:", 66, 418, 70);
    NotesDataLabel = NewLabel(this, "NotesDataLabel", "", 140, 418, 670, 36);
    NotesDataLabel->setWordWrap(true);
    NotesDataLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Timer1 = new TVclTimer(this);
    Timer1->SetInterval(K_EMG_TRACE_TICK_MS);
    Timer1->SetEnabled(false);
    Timer1->SetOnTimer([this] { Timer1Timer(); });

    // Passes this rather than the global pointer, which may not be set yet while the constructor
    // runs.
    if (PrintDataForm1) ShowTraceDuration(this, PrintDataForm1->DurationIndex());
}

void TEMGraphViewForm::Timer1Timer() {
    EMGGraph1->emgGraphUpdate();
}

void TEMGraphViewForm::FormClose() {
    if (PrintDataForm1) PrintDataForm1->hide();
}

void TEMGraphViewForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

// Pairs that arrive while the timer is off are dropped, not queued, so a frozen trace has no
// backlog to add when it resumes.
void AddEmgSamples(TEMGraphViewForm* window, int sampleA, int sampleB) {
    if (!window || !window->Timer1->Enabled()) return;
    window->lastSampleA = sampleA;
    window->lastSampleB = sampleB;
    window->EMGGraph1->DataPoint(K_EMG_TRACE_COLOR_A, sampleA, K_EMG_TRACE_COLOR_B, sampleB);
}

void SetEmgGains(TEMGraphViewForm* window, int gainA, int gainB) {
    if (!window || !window->Timer1->Enabled()) return;
    // The longest int takes 11 characters, so a line needs at most 10 + 11 + 1 and the terminator,
    // 23 bytes.
    char text[48];
    std::snprintf(text, sizeof text, "Gain A:   %d%%", gainA);
    window->GainALabel->setText(QString::fromLatin1(text));
    std::snprintf(text, sizeof text, "Gain B:   %d%%", gainB);
    window->GainBLabel->setText(QString::fromLatin1(text));
}

// The timer must be on for samples to be accepted. The print form is optional, but without the
// trace window nothing opens.
void OpenEmgTraceWindows() {
    if (!EMGraphViewForm) return;
    EMGraphViewForm->Timer1->SetEnabled(true);
    EMGraphViewForm->show();
    if (PrintDataForm1) PrintDataForm1->show();
}
