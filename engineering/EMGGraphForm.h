// The EMG trace window: both input channels of the hand/wrist controller scrolling over time in one chart,
// with the channels' gains, a legend and the patient's data, so that the prosthetist can watch the signals
// and print them for the patient's file. It takes samples and gains only while its timer runs.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class TEMGGraph;
class TVclTimer;

// Trace colours (0x00BBGGRR): channel A red, channel B blue; the legend shows the same.
constexpr int K_EMG_TRACE_COLOR_A = 0x0000FF;
constexpr int K_EMG_TRACE_COLOR_B = 0xFF0000;
constexpr unsigned K_EMG_TRACE_TICK_MS = 100;
constexpr const char* K_EMG_LOGO_FILE = "EMGLOGO.BMP";

class TEMGraphViewForm : public QWidget {
public:
    explicit TEMGraphViewForm(QWidget* parent = nullptr);

    void Timer1Timer();
    void FormClose();

    TEMGGraph* EMGGraph1 = nullptr;
    QLabel* vxLogo = nullptr;
    QLabel* ZeroPercentLabel = nullptr;
    QLabel* FiftyPercentLabel = nullptr;
    QLabel* HundredPercentLabel = nullptr;
    QLabel* ZeroTimeLabel = nullptr;
    QLabel* MidSecondLabel = nullptr;
    QLabel* EndSecondLabel = nullptr;
    QFrame* Shape1 = nullptr;
    QFrame* Shape2 = nullptr;
    QLabel* ChanALabel = nullptr;
    QLabel* ChanBLabel = nullptr;
    QLabel* GainALabel = nullptr;
    QLabel* GainBLabel = nullptr;
    QLabel* PatientLabel = nullptr;
    QLabel* LocationLabel = nullptr;
    QLabel* DateLabel = nullptr;
    QLabel* NotesLabel = nullptr;
    QLabel* PatientDataLabel = nullptr;
    QLabel* LocationDataLabel = nullptr;
    QLabel* DateDataLabel = nullptr;
    QLabel* NotesDataLabel = nullptr;
    TVclTimer* Timer1 = nullptr;

    int lastSampleA = 0;
    int lastSampleB = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern TEMGraphViewForm* EMGraphViewForm;

// Only while the window's timer runs: the pair is kept and added to the chart (A red, B blue).
void AddEmgSamples(TEMGraphViewForm* window, int sampleA, int sampleB);
// Only while the window's timer runs: the gain labels show the two gains in percent.
void SetEmgGains(TEMGraphViewForm* window, int gainA, int gainB);
// Switches the timer on and shows the trace window and its print form.
void OpenEmgTraceWindows();
