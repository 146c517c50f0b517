// The EMG trace chart and its two windows: where samples land in the picture, how the chart scrolls, keeps
// its history through a resize and bounds a column, what the windows take while their timer is off, the
// print form's controls, and Print Page into a PDF file.
#include "engineering/EMGGraph.h"
#include "engineering/EMGGraphForm.h"
#include "engineering/PrintDataForm.h"
#include "platform/CSRC_VclTimer.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "support/FileDialogRecorder.h"
#include "support/MsgBoxRecorder.h"
#include "support/ScratchFolder.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The tests use the program's own trace colours, so a palette change carries over to them. TColor
// keeps red in the low byte, unlike a Qt colour, so pixels are compared only after
// QColorFromTColor.
constexpr int K_RED = K_EMG_TRACE_COLOR_A;
constexpr int K_BLUE = K_EMG_TRACE_COLOR_B;
constexpr int K_WHITE = 0xFFFFFF;

// A small chart without grid lines on white, past its first update (which sets the scale to 255).
struct Chart {
    TEMGGraph graph;
    explicit Chart(int kind, int width = 60, int height = 100) {
        graph.resize(width, height);
        graph.SetGridlines(false);
        graph.SetBackColor(K_WHITE);
        graph.SetGraphKind(kind);
        graph.emgGraphUpdate();
    }
    QColor At(int x, int y) { return graph.Picture().pixelColor(x, y); }
    // First pixel column of the strip that the latest update drew at the right edge: with a width
    // of 60 and a step of 6 this is x = 54.
    int StripLeft() { return graph.width() - graph.StepSize(); }
    // Rows of column x that show the colour.
    std::vector<int> RowsOf(int x, int tcolor) {
        // Rows are collected from the top down, so front() is the highest pixel of the colour and
        // back() the lowest. The list is empty when the colour is missing, so the tests assert on
        // that before using either end.
        std::vector<int> rows;
        for (int y = 0; y < graph.height(); ++y)
            if (At(x, y) == QColorFromTColor(tcolor)) rows.push_back(y);
        return rows;
    }
};

// Bar height is trunc(height x value / 255). 128 gives trunc(50.2) = 50 rows, so the bar starts at
// row 50. 255 and above would fill all 100 rows and start at row 0 if they were not held at 254.
TEST(EMGGraph, ValuesOf255AndMoreAreDrawnAt254) {
    const struct {
        int value;
        int top; // the bar's first row
    } cases[] = {{254, 1}, {255, 1}, {300, 1}, {1000, 1}, {128, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A new chart for each case keeps the bar of the previous value out of the picture.
        Chart chart(TEMGGraph::pgBarEMG);
        // The expected rows are worked out for a scale of 255, so any other scale makes the checks
        // below meaningless.
        ASSERT_EQ(chart.graph.Scale(), 255);
        chart.graph.DataPoint(K_RED, c.value, K_BLUE, 0);
        chart.graph.emgGraphUpdate();
        const auto rows = chart.RowsOf(chart.StripLeft(), K_RED);
        ASSERT_FALSE(rows.empty());
        // 100 rows: 254 reaches row 100 - trunc(100 x 254 / 255) = 1, never the top row.
        EXPECT_EQ(rows.front(), c.top);
        EXPECT_EQ(rows.back(), 99);
    }
}

// A line segment runs from the previous column's value to the new one, and the previous value is
// looked up by colour, not by trace position. The second case puts 128 in the same trace but in
// blue, and red must still rise from zero.
TEST(EMGGraph, ALineWhoseColourIsMissingInThePreviousColumnStartsAtZero) {
    const struct {
        const char* name;
        bool redBefore;
    } cases[] = {{"red in the column before", true}, {"only blue in the column before", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chart chart(TEMGGraph::pgLineEMG);
        chart.graph.DataPoint(c.redBefore ? K_RED : K_BLUE, 128, K_BLUE, 0);
        chart.graph.emgGraphUpdate();
        chart.graph.DataPoint(K_RED, 128, K_BLUE, 0);
        chart.graph.emgGraphUpdate();
        // The strip's left edge is where the new segment begins, so the lowest red row there shows
        // the starting height: about row 50 for 128, about row 99 for zero.
        const auto rows = chart.RowsOf(chart.StripLeft(), K_RED);
        ASSERT_FALSE(rows.empty());
        if (c.redBefore) {
            EXPECT_LT(rows.back(), 60); // level at the height of 128
        } else {
            EXPECT_GE(rows.back(), 98); // up from the bottom
        }
    }
}

// A column holds at most 16 samples per trace until the next update. DataPoint returns 1 for a
// stored pair and 0 for a refused one, and the refused pair must leave the stored ones untouched.
TEST(EMGGraph, SeventeenPairsBetweenTwoUpdatesKeepSixteenAndRaiseNothing) {
    Chart chart(TEMGGraph::pgLineEMG);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(chart.graph.DataPoint(K_RED, i + 1, K_BLUE, i + 2), 1);
    // Starts at a value DataPoint is not expected to return, so a call that throws cannot pass for
    // a refusal.
    int result = -1;
    EXPECT_NO_THROW(result = chart.graph.DataPoint(K_RED, 99, K_BLUE, 99));
    EXPECT_EQ(result, 0);
    for (int trace : {0, 1}) {
        // CurrentColumn is the index of the column still being filled. Its last slot holds the
        // 16th pair, 16 in trace 0 and 17 in trace 1, which proves that 99 did not overwrite it.
        const auto& column = chart.graph.History(trace)[size_t(chart.graph.CurrentColumn())];
        EXPECT_EQ(column.count, 16);
        EXPECT_EQ(column.values[15], 16 + trace);
    }
    // After the update the next column takes pairs again.
    EXPECT_NO_THROW(chart.graph.emgGraphUpdate());
    EXPECT_EQ(chart.graph.DataPoint(K_RED, 5, K_BLUE, 5), 1);
}

// Twenty updates go through 12 columns, so the ring has wrapped before the resize. The resize has
// to put the surviving columns in order of age, with the one being filled last.
TEST(EMGGraph, ResizingKeepsTheNewestColumnsInOrder) {
    Chart chart(TEMGGraph::pgBarEMG, 60); // 12 columns of 6 pixels
    for (int i = 1; i <= 20; ++i) {
        chart.graph.DataPoint(K_RED, i * 10, K_BLUE, i);
        chart.graph.emgGraphUpdate();
    }
    chart.graph.DataPoint(K_RED, 210, K_BLUE, 21); // the column being filled
    chart.graph.resize(30, 100);
    chart.graph.Picture(); // painting finds the new width
    // Width 30 leaves 30 / 6 + 2 = 7 columns. Index 6 holds the unfinished 210 and index 0 holds
    // 210 - 10 x 6 = 150; everything older is dropped.
    const auto& ring = chart.graph.History(0);
    ASSERT_EQ(ring.size(), 30u / 6 + 2);
    EXPECT_EQ(chart.graph.CurrentColumn(), int(ring.size()) - 1);
    for (size_t i = 0; i < ring.size(); ++i) {
        ASSERT_EQ(ring[i].count, 1) << i;
        EXPECT_EQ(ring[i].values[0], int(210 - 10 * (ring.size() - 1 - i))) << i;
    }
    // The newest complete column is the one at the right edge.
    EXPECT_FALSE(chart.RowsOf(chart.StripLeft(), K_RED).empty());
    // The pending 210 is not drawn yet, so the right edge shows 200: trunc(78.4) = 78 rows,
    // starting at row 22.
    EXPECT_EQ(chart.RowsOf(chart.StripLeft(), K_RED).front(), 100 - int(100.0 * 200 / 255));
}

TEST(EMGGraph, EachUpdateScrollsByTheStepSizeAndDrawsTheGridOnTheStrip) {
    TEMGGraph graph;
    graph.resize(90, 60);
    graph.SetBackColor(K_WHITE);
    graph.SetForeColor(0x000000);
    graph.SetGridSize(27);
    graph.SetStepSize(4);
    graph.emgGraphUpdate();
    graph.DataPoint(K_RED, 200, K_BLUE, 0);
    graph.emgGraphUpdate();
    // Searches from the right edge inwards and returns the rightmost column with any red in it, or
    // -1 if there is none.
    const auto redColumn = [&graph] {
        for (int x = graph.width() - 1; x >= 0; --x)
            for (int y = 0; y < graph.height(); ++y)
                if (graph.Picture().pixelColor(x, y) == QColorFromTColor(K_RED)) return x;
        return -1;
    };
    const int first = redColumn();
    ASSERT_GE(first, 0);
    // No sample is fed before this update, so the new strip has no red, and the rightmost red
    // pixel moves left by exactly one step of 4.
    graph.emgGraphUpdate();
    EXPECT_EQ(redColumn(), first - 4);
    // Horizontal grid lines every 27 rows reach the new strip.
    EXPECT_EQ(graph.Picture().pixelColor(graph.width() - 1, 27), QColor(Qt::black));
    // White just below the line shows that it is one pixel thick and that no vertical grid line
    // falls on the last column.
    EXPECT_EQ(graph.Picture().pixelColor(graph.width() - 1, 28), QColor(Qt::white));
}

// The two windows, made as the program makes them, with printing answered by the test.
class TraceWindows : public ::testing::Test {
protected:
    // The windows and the printing calls are globals shared by the whole program, so their old
    // values are saved before being replaced and are put back in TearDown.
    void SetUp() override {
        savedView_ = EMGraphViewForm;
        savedPrint_ = PrintDataForm1;
        savedCalls_ = GLBL_PrintPageCalls;
        EMGraphViewForm = new TEMGraphViewForm();
        PrintDataForm1 = new TPrintDataForm1();
        // An empty printer list sends Print Page down its no-printer path, whatever is installed
        // on the machine running the tests.
        GLBL_PrintPageCalls.PrinterNames = [] { return QStringList(); };
        // The lambda reads pdfPath when it is called, so it may be set further down. It holds
        // this, so it must be gone before the fixture is, which restoring the saved calls ensures.
        GLBL_PrintPageCalls.ChoosePdfFile = [this] { return pdfPath; };
        GLBL_PrintPageCalls.RunPrintDialog = [](QPrinter&) { return false; };
        pdfPath = QString::fromStdString(scratch.Str() + "/trace");
    }
    void TearDown() override {
        // Deletes whatever the globals point to now, so a test may replace the windows as long as
        // it leaves valid pointers or null behind.
        delete EMGraphViewForm;
        delete PrintDataForm1;
        EMGraphViewForm = savedView_;
        PrintDataForm1 = savedPrint_;
        GLBL_PrintPageCalls = savedCalls_;
    }
    TEMGraphViewForm* View() { return EMGraphViewForm; }
    TPrintDataForm1* Print() { return PrintDataForm1; }
    // Feeds both channels for `updates` timer ticks.
    void Feed(int updates) {
        for (int i = 0; i < updates; ++i) {
            // Values stay within 60 to 209 and 120 to 219, below the 254 limit, and jump from tick
            // to tick so that the traces are visibly uneven. Samples count only while the timer is
            // on, so OpenEmgTraceWindows must come first.
            AddEmgSamples(View(), 60 + (i * 37) % 150, 120 + (i * 23) % 100);
            // Calling the handler directly advances the chart without waiting 100 ms for each
            // tick.
            View()->Timer1Timer();
        }
    }
    static int PageCount(const QByteArray& pdf) {
        int pages = 0;
        // The search text also matches "/Type /Pages", the page tree node. The character after its
        // 11 characters tells the two apart, and an "s" is not counted.
        for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
            if (pdf.mid(at + 11, 1) != "s") ++pages;
        return pages;
    }

    ScratchFolder scratch{"kelvane-trace"};
    // Has no extension, so the tests can see ".pdf" being added.
    QString pdfPath;
    MessageBoxRecorder boxes;

private:
    TEMGraphViewForm* savedView_ = nullptr;
    TPrintDataForm1* savedPrint_ = nullptr;
    PRINT_PAGE_CALLS savedCalls_;
};

// The same two calls are made before and after the windows open, so the running timer is what
// makes the difference.
TEST_F(TraceWindows, WithTheTimerOffSamplesAndGainsChangeNothing) {
    ASSERT_FALSE(View()->Timer1->Enabled());
    AddEmgSamples(View(), 100, 150);
    SetEmgGains(View(), 120, 80);
    EXPECT_EQ(View()->EMGGraph1->History(0)[size_t(View()->EMGGraph1->CurrentColumn())].count, 0);
    EXPECT_EQ(View()->lastSampleA, 0);
    EXPECT_EQ(View()->GainALabel->text(), "Gain A:     XX%");
    EXPECT_EQ(View()->GainBLabel->text(), "Gain B:     XX%");

    OpenEmgTraceWindows();
    EXPECT_TRUE(View()->Timer1->Enabled());
    EXPECT_EQ(View()->Timer1->Interval(), 100u);
    EXPECT_TRUE(View()->isVisible() && Print()->isVisible());
    AddEmgSamples(View(), 100, 150);
    SetEmgGains(View(), 120, 80);
    EXPECT_EQ(View()->EMGGraph1->History(0)[size_t(View()->EMGGraph1->CurrentColumn())].count, 1);
    EXPECT_EQ(View()->lastSampleB, 150);
    // The gap before the number is three spaces for both 120 and 80; the value is not padded to a
    // fixed width.
    EXPECT_EQ(View()->GainALabel->text(), "Gain A:   120%");
    EXPECT_EQ(View()->GainBLabel->text(), "Gain B:   80%");
}

TEST_F(TraceWindows, TheLegendShowsTheColoursOfTheTraces) {
    OpenEmgTraceWindows();
    Feed(40);
    const QImage& picture = View()->EMGGraph1->Picture();
    for (const auto& [shape, trace] : {std::pair{View()->Shape1, K_RED}, std::pair{View()->Shape2, K_BLUE}}) {
        const QColor legend = shape->palette().color(QPalette::Window);
        EXPECT_EQ(legend, QColorFromTColor(trace));
        // Counts exact colour matches over the whole picture. The low threshold leaves room for
        // one trace covering part of the other.
        int seen = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                seen += picture.pixelColor(x, y) == legend;
        EXPECT_GT(seen, 50) << shape->objectName().toStdString();
    }
    EXPECT_EQ(View()->ChanALabel->geometry().center().y(), View()->Shape1->geometry().center().y());
}

// Step and duration balance out: at 100 ms a tick, 5 s is 50 steps of 12, 10 s is 100 steps of 6
// and 15 s is 150 steps of 4, each 600 pixels. Index 0 is already selected at the start, so the
// cases begin with 2 to make each one a real change.
TEST_F(TraceWindows, TheTraceDurationSetsTheStepAndTheTimeLabels) {
    const struct {
        int index;
        int step;
        const char* middle;
        const char* end;
    } cases[] = {{2, 4, "7.5 sec.", "15 sec."}, {0, 12, "2.5 sec.", "5 sec."}, {1, 6, "5 sec.", "10 sec."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        Print()->SetDurationIndex(c.index);
        EXPECT_EQ(View()->EMGGraph1->StepSize(), c.step);
        EXPECT_EQ(View()->MidSecondLabel->text(), c.middle);
        EXPECT_EQ(View()->EndSecondLabel->text(), c.end);
        EXPECT_EQ(View()->ZeroTimeLabel->text(), "0 sec.");
    }
}

TEST_F(TraceWindows, TheChartSpansTheSelectedFiveSecondsFromTheStartWhicheverWindowIsMadeFirst) {
    for (const bool viewFirst : {true, false}) {
        SCOPED_TRACE(viewFirst ? "trace window first" : "print form first");
        delete EMGraphViewForm;
        delete PrintDataForm1;
        // Both globals are cleared before either window is made again, so a constructor that looks
        // for its partner finds null and not a deleted window.
        EMGraphViewForm = nullptr;
        PrintDataForm1 = nullptr;
        if (viewFirst) EMGraphViewForm = new TEMGraphViewForm();
        PrintDataForm1 = new TPrintDataForm1();
        if (!viewFirst) EMGraphViewForm = new TEMGraphViewForm();
        EXPECT_EQ(Print()->DurationIndex(), 0);
        EXPECT_EQ(View()->EMGGraph1->StepSize(), 12);
        EXPECT_EQ(View()->MidSecondLabel->text(), "2.5 sec.");
        EXPECT_EQ(View()->EndSecondLabel->text(), "5 sec.");
    }
}

TEST_F(TraceWindows, FreezeScrollDoneAndClosingDoWhatTheySay) {
    OpenEmgTraceWindows();
    // The caption names what the next click will do, so it changes together with the timer.
    Print()->FreezeButton->click();
    EXPECT_FALSE(View()->Timer1->Enabled());
    EXPECT_EQ(Print()->FreezeButton->text(), "Scroll");
    Print()->FreezeButton->click();
    EXPECT_TRUE(View()->Timer1->Enabled());
    EXPECT_EQ(Print()->FreezeButton->text(), "Freeze");
    Print()->DoneButton->click();
    EXPECT_FALSE(View()->Timer1->Enabled());
    EXPECT_FALSE(View()->isVisible() || Print()->isVisible());

    // Done only hid the windows, so the same two objects can be opened again. Closing the trace
    // window must then take the print form with it.
    OpenEmgTraceWindows();
    View()->close();
    EXPECT_FALSE(Print()->isVisible());
}

// Each label follows its edit as the text changes, with no button to press and even while the
// windows are hidden and the timer is off.
TEST_F(TraceWindows, TheEditsFillThePatientBlock) {
    EXPECT_EQ(View()->DateDataLabel->text(), "Not Set");
    Print()->PatientEdit->setText("J. Doe");
    Print()->DateEdit->setText("2026-12-18");
    Print()->LocationEdit->setText("Clinic 4");
    Print()->NotesEdit->setText("Left forearm, sites 2 cm apart");
    EXPECT_EQ(View()->PatientDataLabel->text(), "J. Doe");
    EXPECT_EQ(View()->DateDataLabel->text(), "2026-12-18");
    EXPECT_EQ(View()->LocationDataLabel->text(), "Clinic 4");
    EXPECT_EQ(View()->NotesDataLabel->text(), "Left forearm, sites 2 cm apart");
}

// The ".pdf" goes on before the question, so an existing page is not replaced unasked.
TEST(TracePdfFile, ThePdfDialogAsksAboutTheFileWithItsExtension) {
    ScratchFolder scratch("kelvane-trace-file");
    Spill(scratch.Path("trace.pdf"), "an earlier page");
    const std::function<QString()> choose = GLBL_PrintPageCalls.ChoosePdfFile; // the program's own dialog
    // The refusal leaves the earlier file in place, and choosing a path writes nothing, so the
    // second round meets the same file and question.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "replaced" : "refused, then cancelled");
        FileDialogRecorder dialogs;
        MessageBoxRecorder boxes;
        boxes.answers = {answer};
        dialogs.Choose(scratch.Path("trace"));
        const QString path = choose();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text,
                  scratch.Path("trace.pdf") + " already exists.\nDo you want to replace it?");
        EXPECT_EQ(path.toStdString(), answer == IDYES ? scratch.Path("trace.pdf") : std::string());
        // After No the file dialog comes up again. Only one choice was queued, so the second
        // request counts as cancelled and the path comes back empty.
        EXPECT_EQ(dialogs.requests.size(), answer == IDYES ? 1u : 2u);
    }
}

TEST_F(TraceWindows, PrintPageWithoutAPrinterOffersAPdfFileAndSaysWhereItWent) {
    OpenEmgTraceWindows();
    Print()->PatientEdit->setText("J. Doe");
    // 130 ticks stand for 13 seconds, well over the 5 seconds the chart spans by default, so the
    // traces cross its full width.
    Feed(130);
    const struct {
        const char* name;
        int answer;
        bool saved;
    } cases[] = {{"declined", IDNO, false}, {"accepted", IDYES, true}};
    // Declined has to run first: the accepted case leaves a file behind, and the check that none
    // exists would then fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder keeps adding to its list, so it is emptied to let the counts below apply to
        // this click alone.
        boxes.boxes.clear();
        boxes.answers = {c.answer};
        Print()->PrintButton->click();
        ASSERT_GE(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find("No printer is installed"), std::string::npos);
        QFile file(pdfPath + ".pdf");
        EXPECT_EQ(file.exists(), c.saved);
        if (!c.saved) {
            // Declining ends the matter: no second box follows the question.
            EXPECT_EQ(boxes.boxes.size(), 1u);
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_NE(boxes.boxes[1].text.find((pdfPath + ".pdf").toStdString()), std::string::npos);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        EXPECT_TRUE(pdf.startsWith("%PDF"));
        EXPECT_EQ(PageCount(pdf), 1);
        EXPECT_GT(pdf.size(), 20000); // the window's picture, not an empty page
    }
}

TEST_F(TraceWindows, ThePrintedPageIsTheWindowWithBothTracesAndThePatientData) {
    OpenEmgTraceWindows();
    Print()->PatientEdit->setText("J. Doe");
    Feed(130);
    // What Print Page puts on the page: the window as shown.
    const QImage shot = View()->grab().toImage();
    int red = 0, blue = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            red += shot.pixelColor(x, y) == QColorFromTColor(K_RED);
            blue += shot.pixelColor(x, y) == QColorFromTColor(K_BLUE);
        }
    // Both thresholds are far below what full traces should give; they catch a trace that is
    // missing from the grabbed window, not a change in its shape.
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);
    EXPECT_TRUE(View()->PatientDataLabel->isVisible());
    EXPECT_EQ(View()->PatientDataLabel->text(), "J. Doe");
    ASSERT_EQ(PrintTraceWindowToPdf(pdfPath + "-direct.pdf"), 1);
    // Opened under exactly the name that was passed in, which already carries its extension.
    QFile file(pdfPath + "-direct.pdf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(PageCount(file.readAll()), 1);
}

} // namespace
